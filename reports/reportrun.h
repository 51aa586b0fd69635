#pragma once

#include "reportdata.h"
#include "reportmodel.h"
#include "reportoptions.h"
#include "reportwriter.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

// The report run without widgets: what the report page's worker does with its
// copies once the options dialog has been accepted. It thins the samples to the
// print interval, keeps the channels chosen at the view, reads the stored
// texts of the kept values that are not numbers, builds the ReportModel and
// drives one writer through its steps into a temporary file that replaces the
// chosen file only when the writer has finished it.
namespace ReportRun {

// An interval text in seconds as whole milliseconds, rounded (so that 4.02 s
// over 2.01 s is an exact multiple); 0 for a text that is not a positive
// decimal number.
qint64 intervalMs(const QString &seconds);

// One sample in `step` is kept: print / scan, when the scan interval is
// positive and the print interval a whole multiple of it (the multiple 1
// included); 0 when the two do not fit.
int thinningStep(const QString &scanSeconds, const QString &printSeconds);

// The samples 0, step, 2 step, ... of the channels whose selection entry is
// true, in one pass per kept column (step 1 shares the columns).
ReportSamples thinSamples(const SampleArrays &samples, const QList<bool> &selection, int step);

// What the worker receives: copies taken on the GUI thread when the run starts.
struct Job {
    ViewedProject viewed;   // the viewed project, its channel selection and its samples
    ReportOptions options;  // as the dialog accepted them
    QImage chart;           // the chart, grabbed on the GUI thread
    int decimals = 2;
    QString version;
};

// The report's content from a job, without the texts of non-numbers: the
// project with the chosen channels and the print interval, the thinned
// samples, the first segmentCount segments.
ReportData reportData(const Job &job);

// Reads the stored texts of the kept values that are not numbers into
// data.samples.texts: one pass over the project's stored rows, on a database
// connection of the calling thread's own, made only when there are such
// values. Rows are matched by position and time; when the stored project no
// longer matches the viewed samples (deleted since), the remaining values keep
// no text. False when the read fails or `stop` turned true.
bool readValueTexts(ReportData &data, const Job &job, const std::function<bool()> &stop = {});

enum class Result { Written, Failed, Stopped };

// The whole run, on the worker thread: texts read, model built, writer driven. `stop` is asked between the steps and handed
// to the writer.
Result run(const Job &job, const std::function<bool()> &stop = {});

// The writer of a format for the file at `path`; null when the program has
// none. The writers are listed in reportrun.cpp.
std::unique_ptr<ReportWriter> createReportWriter(ReportWriter::Format format, const QString &path);
// For tests: `factory` makes the writers of `format` until an empty one
// restores the program's writer.
void setWriterFactory(ReportWriter::Format format, ReportWriterFactory factory);

// The format named by ReportOptions::format ("PDF" or "Excel").
ReportWriter::Format formatOf(const QString &name);
// The file suffix of a format: ".pdf" or ".xlsx" (the workbook is an Office
// Open XML package).
QString suffixOf(ReportWriter::Format format);
// The file to write for a name the user chose: the format's suffix appended
// unless the name already ends so (in any case).
QString reportPath(const QString &chosen, ReportWriter::Format format);

} // namespace ReportRun
