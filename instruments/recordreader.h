#pragma once

#include "instruments/channelrecord.h"
#include "instruments/recordbytes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Reads the record files of one dialect: the files an instrument stores on
// its own and the user copies to the computer. Reading them needs no link, so
// a reader is no part of a driver: the model's description names the reader
// of its files (ModelDescription::recordReader), and Collection's import calls
// go through it. A reader is used by one thread at a time.
class RecordReader
{
public:
    virtual ~RecordReader();

    // Opens the file at `path` and matches its header against the channels of
    // the table: true when the file is a record file of this dialect that holds
    // every channel. Only a regular file is opened (RecordBytes::openRegularFile):
    // a pipe, a device, a socket or a folder is refused without waiting for it.
    // Clears lineTooLong() and notRegularFile() first. What happens to a file
    // still open from an earlier open is the dialect's (most close it first).
    virtual bool open(const QString &path, const QList<ChannelRecord> &channels) = 0;
    // The record for the planned sample time `time`, read forward from the last
    // record read: its values in table order as UTF-8 bytes (`values` emptied
    // first). False when the file holds no such record, has ended, or was
    // never opened. Once the file has ended for the reader (its end, a line
    // too long: lineTooLong(), the dialect's end of the data), every later
    // read is false until the next open: nothing behind that is a record.
    virtual bool readValues(const QDateTime &time, RecordBytes::Values &values) = 0;
    // Closes the file; the reader can open another.
    virtual void close() = 0;

    // True when the file last opened was refused or stopped being read because
    // a line of it is longer than a record line can be
    // (RecordBytes::MaxLineBytes). Cleared by open; close keeps it.
    bool lineTooLong() const { return m_tooLong; }
    // True when the path last opened was refused because it names no regular
    // file (a pipe, a device, a socket, a folder). Cleared by open.
    bool notRegularFile() const { return m_notRegular; }

protected:
    bool m_tooLong = false;
    bool m_notRegular = false;
};

// A reader whose dialect hands over a record's values as texts: readValues
// turns them into bytes.
class TextRecordReader : public RecordReader
{
public:
    bool readValues(const QDateTime &time, RecordBytes::Values &values) final;

protected:
    // The record for `time` as texts in table order (`texts` arrives empty).
    virtual bool readTexts(const QDateTime &time, QStringList &texts) = 0;

private:
    QStringList m_texts;
};

// The reader of a model that keeps no record files but lets an import run go
// through: every call succeeds and no record holds a value.
class EmptyRecordReader : public RecordReader
{
public:
    bool open(const QString &, const QList<ChannelRecord> &) override
    {
        m_tooLong = false;
        m_notRegular = false;
        return true;
    }
    bool readValues(const QDateTime &, RecordBytes::Values &values) override
    {
        values.clear();
        return true;
    }
    void close() override {}
};
