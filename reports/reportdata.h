#pragma once

#include "chart/chartsamples.h"
#include "chart/chartstats.h"
#include "reportoptions.h"
#include "store/records.h"
#include "store/samplearrays.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// What the report pages compute without widgets: the project list, the
// information text, the figures and axis ranges of a viewed project, and the
// report options it seeds.

// The project a report page shows: its record (Start and End as corrected by the
// view), the channel selection taken at the view, and every sample as numbers.
// The three are replaced together, only by a view that found samples.
struct ViewedProject {
    ProjectRecord project;
    QList<bool> selection;  // one entry per channel id: true when the channel was not unchecked
    SampleArrays samples;   // one array per channel id
};

// The projects whose name contains `filter` ("%" and "_" in it act as
// wildcards; any other character, a quote included, stands for itself), the
// last stored first. False when the query fails.
bool loadProjects(QList<ProjectRecord> &out, const QString &filter);

// The lines of a project's information text. `channelCount` is the number of
// channels shown; the lite edition leaves out the channel-configuration line.
QStringList projectInfoLines(const ProjectRecord &project, int channelCount, bool withChannelConfigs = true);

// Sets Start and End to the first and the last sample's time
// ("yyyy-MM-dd hh:mm:ss") when the last sample's time differs from End; true
// when it did. Only End is compared. Needs at least one sample.
bool correctProjectTimes(ProjectRecord &project, const SampleArrays &samples);

// A project time text as a date-time; `fallback` when it is not one.
QDateTime projectTime(const QString &text, const QDateTime &fallback);

// Figures of one channel over all its samples; values that are not numbers
// count in none of them.
struct ChannelFigures {
    int numbers = 0;  // how many of its values are numbers
    ChartStats stats; // smallest, largest, mean and sum of the numbers (all 0 without numbers)
};
QVector<ChannelFigures> channelFigures(const SampleArrays &samples);

// A project read for viewing, on a worker: its samples, their figures and,
// ready for the chart, one series per channel with its block summary built,
// so that the GUI thread only hands them over.
struct ViewRead {
    ProjectRecord project; // the project viewed, its start and end as its samples have them
    // Start and End were corrected, and every stored row of the project's
    // name now holds them (written where they differed).
    bool timesCorrected = false;
    SampleRead outcome = SampleRead::Failed;
    SampleArrays samples;            // every sample, one array per channel id
    QVector<ChannelFigures> figures; // per channel
    QVector<ChartSamples> series;    // per channel: the times and its values
};

// Reads project `name` with `channelCount` values per sample for viewing, on
// read-only connections of its own (readSampleArraysOfFile), reporting to
// `progress`, asking `stopRequested` and running `beforeFill` before the
// arrays are made. A read that fails logs as selectSampleArrays does.
ViewRead readView(const QString &name, int channelCount, SampleReadProgress *progress,
                  const std::function<bool()> &stopRequested, const std::function<void()> &beforeFill = {});

// The value-axis ranges of the report chart: the smallest and largest number of
// the channels on each axis, widened by 1 on both sides; an axis without any
// number gets -1 to 1.
struct AxisRanges {
    double leftMin = -1, leftMax = 1;
    double rightMin = -1, rightMax = 1;
};
AxisRanges axisRanges(const QVector<ChannelFigures> &figures, const QList<bool> &onLeftAxis);

// The left-axis flag of every channel: its unit equals the first unit group.
QList<bool> leftAxisFlagsOf(const QStringList &units);

// The project as a report shows it: only the channels whose selection entry is
// true in its channel ids and units.
ProjectRecord reportProject(const ProjectRecord &project, const QList<bool> &selection);

// The fields of the report options that a view sets: scan interval, one
// segment, the acquisition span from the project's Start and End (the
// samples' first and last time where those are no times), and the unit groups
// with their channel counts, taken from the channels chosen for the report
// (the channels the writers group), units compared exactly.
void prepareReportOptions(ReportOptions &options, const ViewedProject &viewed);
