#pragma once

#include "records.h"

#include <QList>
#include <QString>
#include <QVariantList>

// Tables Parameters (one row per acquisition project) and ParametersData (one
// row per sample of a project). Rows come back in the order they were written.
//
// Writers refuse a record whose list entries contain the list's separator
// ("," or ";" for serial numbers and nothing else), or whose parallel lists
// differ in length; readers skip such a row with a line in the log.

bool insertProject(ProjectRecord project);
bool updateProjectTimes(QString name, QString start, QString end);
bool deleteProject(QString name);
bool selectProjects(QList<ProjectRecord> &out, QString name);
// Runs a caller's complete SELECT whose result has the 15 columns of Parameters,
// in their order. Values must be bound: `values` fill the statement's "?" in order.
bool queryProjects(QList<ProjectRecord> &out, QString statement, QVariantList values = {});

// Writes one sample; `connection` empty means the default connection, any
// other name that connection (opened when it is closed).
bool insertSample(SampleRecord sample, QString connection);
bool deleteProjectSamples(QString name);
bool selectSamples(QList<SampleRecord> &out, QString name);

// Deletes a project's row and all its samples in one transaction: both go or
// neither does.
bool deleteProjectWithSamples(QString name);

// Row checks the readers and writers apply, for callers that build records.
bool isConsistent(const ProjectRecord &project);

// Lets the C library read the system's time-zone file once instead of at every
// local-time conversion (sets TZ to that file when TZ is unset). Call first in
// main, before any thread starts: it changes the process environment. A change
// of the system's zone while the program runs is then seen after a restart.
void pinLocalTimeZone();
