#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The options of one report: what the report page fills in when it views a
// project and the export-options dialog completes. One record per report page,
// handed to the report writers as plain values.
struct ReportOptions {
    // [0] data table, [1] horizontal and [2] vertical analysis of unit group 1,
    // [3] horizontal and [4] vertical analysis of unit group 2.
    QList<bool> sections{false, false, false, false, false};
    QString scanInterval;   // the viewed project's Interval, seconds as stored
    QString printInterval;  // seconds, as typed in the dialog
    // The unit groups of the channels chosen for the report, as the writers
    // group them (ReportGroup): the unit of each ("" for no such group) and
    // how many chosen channels each holds.
    QString unitGroup1;
    QString unitGroup2;
    int unitGroup1Count = 0;
    int unitGroup2Count = 0;
    QString format;         // "PDF" or "Excel"
    QString path;           // the output file
    QString segmentCount;   // "1" to "6"
    QDateTime acquisitionStart; // the viewed project's Start, or the page's time range
    QDateTime acquisitionEnd;
    QList<QDateTime> segmentStarts;
    QList<QDateTime> segmentEnds;
    QList<QString> segmentRemarks;
};
