#include "instruments/m320/recordfile.h"

#include <QTextCodec>

namespace {

constexpr qint64 kSniffBytes = 64 * 1024;
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool validUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0;
}

} // namespace

RecordFile::RecordFile() = default;
RecordFile::~RecordFile() = default;

bool RecordFile::open(const QString &path)
{
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    QByteArray head = m_file.peek(kSniffBytes);
    if (head.isEmpty()) {
        m_file.close();
        return false;
    }
    const char *name = "GB18030";
    if (head.startsWith(kUtf8Bom)) {
        name = "UTF-8";
        m_file.read(kUtf8Bom.size());
    } else {
        // Judge whole lines only: a sequence cut at the end of the sample is no fault.
        if (head.size() == kSniffBytes) {
            const int lastLine = head.lastIndexOf('\n');
            if (lastLine > 0)
                head.truncate(lastLine);
        }
        if (validUtf8(head))
            name = "UTF-8";
    }
    m_codec = QTextCodec::codecForName(name);
    return true;
}

void RecordFile::close()
{
    if (m_file.isOpen())
        m_file.close();
    m_codec = nullptr;
}

bool RecordFile::isOpen() const
{
    return m_file.isOpen();
}

bool RecordFile::atEnd() const
{
    return !m_file.isOpen() || m_file.atEnd();
}

bool RecordFile::readLine(QString &line)
{
    if (atEnd())
        return false;
    QByteArray bytes = m_file.readLine();
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    line = m_codec->toUnicode(bytes);
    return true;
}

bool RecordFile::readFields(QStringList &fields)
{
    QString line;
    if (!readLine(line))
        return false;
    fields = line.split(QLatin1Char(','));
    return true;
}

QByteArray RecordFile::encoding() const
{
    return m_codec ? m_codec->name() : QByteArray();
}

// --- alignment -----------------------------------------------------------------------

void RecordAlignment::start()
{
    m_searching = true;
    m_target = QDateTime();
    m_lastRequest = QDateTime();
}

void RecordAlignment::stop()
{
    m_searching = false;
}

void RecordAlignment::request(const QDateTime &time)
{
    if (!m_target.isValid() || !m_lastRequest.isValid())
        m_target = time;
    else
        m_target = m_target.addSecs(m_lastRequest.secsTo(time));
    m_lastRequest = time;
}

bool RecordAlignment::take(const QDateTime &rowTime)
{
    if (m_searching) {
        if (qAbs(rowTime.msecsTo(m_target)) > ToleranceMs)
            return false;
        m_searching = false;
    }
    m_target = rowTime;
    return true;
}

QDateTime recordTime(const QString &field)
{
    return QDateTime::fromString(field, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool readAlignedRow(RecordFile &file, RecordAlignment &alignment, const QDateTime &time,
                    const std::function<bool(const QStringList &)> &fieldsOk, QStringList &fields)
{
    alignment.request(time);
    for (;;) {
        QStringList line;
        if (!file.readFields(line) || !fieldsOk(line))
            return false;
        const QDateTime rowTime = recordTime(line.value(0));
        if (!rowTime.isValid())
            return false;
        if (alignment.take(rowTime)) {
            fields = line;
            return true;
        }
    }
}
