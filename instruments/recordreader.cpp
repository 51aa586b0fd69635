/*
 * Turns a text dialect's record into UTF-8 bytes; values is emptied first, so a failed readTexts
 * leaves it empty.
 */
#include "instruments/recordreader.h"

RecordReader::~RecordReader() = default;

bool TextRecordReader::readValues(const QDateTime &time, RecordBytes::Values &values)
{
    values.clear();
    m_texts.clear();
    if (!readTexts(time, m_texts))
        return false;
    for (const QString &text : qAsConst(m_texts)) {
        const QByteArray bytes = text.toUtf8();
        values.append(bytes.constData(), bytes.size());
    }
    return true;
}
