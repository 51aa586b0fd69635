#pragma once

#include "instruments/channelrecord.h"
#include "instruments/m320/recordfile.h"

#include <QList>
#include <QString>
#include <QStringList>

// The M420's record files (read with RecordFile, recordfile.h):
//
//   M420 ...                                  line 1 begins with "M420"
//   (any text)                                line 2, not read
//   时间,...,...                              exactly three fields
//   2024-05-06 12:00:00,21.5012,-0.0031       time, channel 101, channel 102
//
// Values are handed on as the file holds them: a field that is not a number
// stays text and never becomes a reading of 0.
namespace M420Import {

// Lines 1 and 3 (line ends removed) make an M420 record file.
bool headerMatches(const QString &line1, const QString &line3);

// Every line of the file splits into exactly three fields.
constexpr int FieldCount = 3;
inline bool rowComplete(const QStringList &fields) { return fields.size() == FieldCount; }

// The field of each channel of a table, in table order: 1 for "101", 2 for
// "102". False for an empty table, a channel the file has no column for, or a
// channel named twice.
bool columnsFor(const QList<ChannelRecord> &channels, QList<int> &columns);

// The values of a row in table order.
QStringList rowValues(const QStringList &fields, const QList<int> &columns);

// The reader of the M420's record files.
class FileReader : public AlignedRecordReader
{
protected:
    bool tableFits(const QList<ChannelRecord> &channels) override;
    bool readHeader(RecordFile &file, const QList<ChannelRecord> &channels) override;
    bool rowComplete(const QStringList &fields) const override;
    QStringList rowValues(const QStringList &fields) const override;

private:
    QList<int> m_columns; // per channel of the table: its field
};

} // namespace M420Import
