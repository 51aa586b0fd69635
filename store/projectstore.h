#pragma once

#include "records.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

// Tables Parameters (one row per acquisition project) and ParametersData (one
// row per sample of a project). Rows come back in the order they were written.
//
// Writers refuse a record whose list entries contain the list's separator
// ("," or ";" for serial numbers and nothing else), or whose parallel lists
// differ in length; readers skip such a row with a line in the log.

// `connection` empty means the default connection, any other name that
// connection (which must have been added on the calling thread).
bool insertProject(ProjectRecord project, QString connection = QString());
// `connection` as for insertProject.
bool updateProjectTimes(QString name, QString start, QString end, QString connection = QString());
// The same, but only when a row named `name` holds another Start or End: a
// record that has both already is left alone, without a write. False when the
// read or the write fails.
bool updateDifferingProjectTimes(QString name, QString start, QString end, QString connection = QString());
bool deleteProject(QString name);
bool selectProjects(QList<ProjectRecord> &out, QString name);
// Runs a caller's complete SELECT whose result has the 15 columns of Parameters,
// in their order; a 16th column named ProjectRowId ("select *, rowid as
// ProjectRowId ...") fills ProjectRecord::rowId. Values must be bound: `values`
// fill the statement's "?" in order.
bool queryProjects(QList<ProjectRecord> &out, QString statement, QVariantList values = {});

// Writes one sample; `connection` empty means the default connection, any
// other name that connection (opened when it is closed).
bool insertSample(SampleRecord sample, QString connection);
bool deleteProjectSamples(QString name);

// One value as UTF-8 bytes, not owned (SampleWriter).
struct SampleBytes {
    const char *data = nullptr;
    int size = 0;
};

// Writes the samples of a long series one after another on one connection
// through one prepared statement, for writers of many thousand rows per second
// (the record import). It writes what insertSample writes and refuses what
// insertSample refuses (a value containing ",", a text that is not valid
// UTF-16). Use it inside a transaction on the same connection
// (Sql::Transaction, which also holds the process's write turn), and destroy
// it before that transaction ends. Belongs to the thread that made it.
class SampleWriter {
public:
    // `connection` empty means the default connection.
    explicit SampleWriter(const QString &connection);
    ~SampleWriter();
    SampleWriter(const SampleWriter &) = delete;
    SampleWriter &operator=(const SampleWriter &) = delete;

    // False when the connection is not open or the statement did not build.
    bool isReady() const;
    bool write(const QString &name, const QDateTime &time, const QStringList &values);
    // The same with the values as UTF-8 bytes (a record file's own bytes):
    // what it stores is what the texts QString::fromUtf8 makes of them would
    // store, so bytes that are not UTF-8 are never stored as they stand.
    bool write(const QString &name, const QDateTime &time, const SampleBytes *values, int count);

private:
    bool insert(const QString &name, const QDateTime &time);
    struct Private;
    std::unique_ptr<Private> d;
};
bool selectSamples(QList<SampleRecord> &out, QString name);

// Deletes a project's row and all its samples in one transaction: both go or
// neither does. False also when no project row matched: nothing deleted is no
// success.
bool deleteProjectWithSamples(QString name);
// The same for the project row `rowId` (ProjectRecord::rowId): its samples are
// those stored under exactly the bytes of its name, so a name that is not
// valid UTF-8 is deleted too.
bool deleteProjectRowWithSamples(qint64 rowId);

// Row checks the readers and writers apply, for callers that build records.
bool isConsistent(const ProjectRecord &project);

// Lets the C library read the system's time-zone file once instead of at every
// local-time conversion (sets TZ to that file when TZ is unset). Call first in
// main, before any thread starts: it changes the process environment. A change
// of the system's zone while the program runs is then seen after a restart.
void pinLocalTimeZone();
