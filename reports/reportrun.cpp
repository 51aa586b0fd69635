/*
 * Turns one report job into a file. reportData copies the options and chosen channels, thins the
 * samples to the print interval and keeps the first segmentCount segments. readValueTexts then
 * makes one pass over the stored rows to fetch the texts of kept values that are not numbers. run
 * builds the ReportModel from that data, drives a writer into a temporary target and moves the
 * result over the chosen path. Writers come from a table of factories that is guarded by a mutex
 * and tried before the built-in PDF and workbook writers.
 */
#include "reportrun.h"

#include "reportfiles.h"
#include "verificationreportexcel.h"
#include "verificationreportpdf.h"

#include "store/database.h"
#include "store/decimaltext.h"
#include "store/samplearrays.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <limits>
#include <map>

namespace ReportRun {

namespace {

// Longer intervals than this are not intervals (and would overflow).
constexpr double MaxIntervalSeconds = 1e9;

// Guards both registration and lookup, which may happen on different threads.
QMutex factoryLock;
std::map<ReportWriter::Format, ReportWriterFactory> &factories()
{
    static std::map<ReportWriter::Format, ReportWriterFactory> map;
    return map;
}

// Keeps indices 0, step, 2·step, and so on. For example, 10 values at step 3 reserve (10+2)/3 = 4
// slots and keep 0, 3, 6 and 9. A step of 1 or less returns the input unchanged.
template <class V>
V everyNth(const V &values, int step)
{
    if (step <= 1)
        return values;
    V out;
    out.reserve((values.size() + step - 1) / step);
    for (int i = 0; i < values.size(); i += step)
        out.append(values.at(i));
    return out;
}

// The kept values that are not numbers: by stored row (ascending), the report
// channels whose text is wanted.
struct WantedTexts {
    QVector<int> storedRows;          // row positions among the viewed samples
    QVector<QVector<int>> channels;   // per entry: report channels
};

// Any non-finite value is wanted. Its thinned row r maps back to viewed row r·step, so with step 3
// the thinned row 2 becomes viewed row 6. The stored rows come out ascending because r only grows.
WantedTexts wantedTexts(const ReportSamples &samples, int step)
{
    WantedTexts wanted;
    for (int r = 0; r < samples.size(); ++r) {
        QVector<int> channels;
        for (int k = 0; k < samples.channelCount(); ++k)
            if (!std::isfinite(samples.values.at(k).at(r)))
                channels << k;
        if (!channels.isEmpty()) {
            wanted.storedRows << r * step;
            wanted.channels << channels;
        }
    }
    return wanted;
}

bool stopped(const std::function<bool()> &stop) { return stop && stop(); }

// Each step runs only after the earlier ones succeeded. finish is called whatever they returned,
// receives their outcome, and the run succeeds only if both finish and the steps did.
bool runSteps(ReportWriter &writer, ReportWriter::Format format)
{
    // The workbook takes the chart on its cover, before the sections; the PDF
    // document on a last page of its own.
    bool ok = writer.writeCover();
    if (format == ReportWriter::Format::Workbook) {
        ok = ok && writer.writeChart();
        ok = ok && writer.writeSheets();
    } else {
        ok = ok && writer.writeSheets();
        ok = ok && writer.writeChart();
    }
    return writer.finish(ok) && ok;
}

} // namespace

// !(v > 0) also rejects NaN. The 1e9 s cap keeps v·1000 far inside qint64. For example, "4.02"
// gives 4020.
qint64 intervalMs(const QString &seconds)
{
    double v = 0;
    if (!DecimalText::parse(seconds, &v) || !(v > 0) || v > MaxIntervalSeconds)
        return 0;
    return qRound64(v * 1000.0);
}

// Scan "2.01" and print "4.02" give 2010 and 4020 ms, so the step is 2. Print "3" over scan "2"
// gives 3000 % 2000 ≠ 0, so the result is 0. A print interval shorter than the scan also gives 0.
int thinningStep(const QString &scanSeconds, const QString &printSeconds)
{
    const qint64 scan = intervalMs(scanSeconds);
    const qint64 print = intervalMs(printSeconds);
    if (scan <= 0 || print < scan || print % scan != 0 || print / scan > std::numeric_limits<int>::max())
        return 0;
    return int(print / scan);
}

// Selection entries missing past its end count as unselected, so only listed channels become
// report channels.
ReportSamples thinSamples(const SampleArrays &samples, const QList<bool> &selection, int step)
{
    ReportSamples out;
    out.times = everyNth(samples.times, step);
    for (int j = 0; j < samples.channelCount(); ++j)
        if (selection.value(j, false))
            out.values << everyNth(samples.values.at(j), step);
    return out;
}

ReportData reportData(const Job &job)
{
    const ReportOptions &o = job.options;
    ReportData data;
    data.decimals = job.decimals;
    data.sections = o.sections;
    data.project = reportProject(job.viewed.project, job.viewed.selection);
    data.project.interval = o.printInterval;
    // The dialog accepted the intervals; a job that did not pass it keeps every sample.
    const int step = qMax(1, thinningStep(o.scanInterval, o.printInterval));
    data.samples = thinSamples(job.viewed.samples, job.viewed.selection, step);
    // "7" with six starts clamps to 6, and a text that is not a number gives 0 segments.
    const int segments = qBound(0, o.segmentCount.toInt(), int(o.segmentStarts.size()));
    data.segmentStarts = o.segmentStarts.mid(0, segments);
    data.segmentEnds = o.segmentEnds.mid(0, segments);
    data.segmentRemarks = o.segmentRemarks.mid(0, segments);
    data.version = job.version;
    data.chart = job.chart;
    return data;
}

bool readValueTexts(ReportData &data, const Job &job, const std::function<bool()> &stop)
{
    // Must equal the step reportData used, or the stored row positions would not map back to the
    // thinned rows.
    const int step = qMax(1, thinningStep(job.options.scanInterval, job.options.printInterval));
    const WantedTexts wanted = wantedTexts(data.samples, step);
    // No database connection is opened when every kept value is a number.
    if (wanted.storedRows.isEmpty())
        return true;
    const Database::ScopedConnection connection(Database::uniqueName(QStringLiteral("ReportTexts")));
    if (!connection.isOpen())
        return false;
    // Report channel k is stored channel storedChannel[k].
    QVector<int> storedChannel;
    for (int j = 0; j < job.viewed.samples.channelCount(); ++j)
        if (job.viewed.selection.value(j, false))
            storedChannel << j;
    const QVector<qint64> &viewedTimes = job.viewed.samples.times;

    // The viewed samples left out the rows whose time could not be read; the
    // stored rows are counted the same way.
    int position = 0; // among rows with a readable time
    int next = 0;     // into wanted
    bool matches = true;
    bool cancelled = false;
    QByteArray text;
    const bool read = readSampleBlocks(
        job.viewed.project.name, job.viewed.samples.channelCount(),
        [&](const SampleBlock &block) {
            if (stopped(stop)) {
                cancelled = true;
                return false;
            }
            for (int r = 0; r < block.size() && next < wanted.storedRows.size(); ++r) {
                if (block.times().at(r) == SampleBlock::NoTime)
                    continue;
                // Counts only rows with a readable time, as the viewed samples do, so positions
                // line up.
                const int at = position++;
                if (at != wanted.storedRows.at(next))
                    continue;
                // A time that differs, or a position past the viewed rows, means the stored data
                // is not what was viewed. The pass ends there.
                if (at >= viewedTimes.size() || viewedTimes.at(at) != block.times().at(r)) {
                    matches = false;
                    return false;
                }
                // at is a multiple of step, so this division is exact.
                const int row = at / step;
                for (const int k : wanted.channels.at(next)) {
                    // When the stored value has no text, the cell keeps none and shows "".
                    if (block.valueText(r, storedChannel.at(k), text))
                        data.samples.texts.set(row, k, QString::fromUtf8(text));
                }
                ++next;
            }
            // Once every text is there, the read ends.
            return next < wanted.storedRows.size();
        },
        connection.name());
    // A stop is a failure here; run then reports it as Stopped.
    if (cancelled)
        return false;
    if (next == wanted.storedRows.size())
        return true;
    // When rows mismatched, or the read completed with rows still unmatched, the report goes on
    // with those texts empty. Any other failure of the read fails the run.
    if (!matches || read) {
        // The project was deleted or changed since it was viewed.
        qWarning() << "报表：项目的存储数据已改变，部分非数值的原文未能读取：" << job.viewed.project.name;
        return true;
    }
    return false;
}

Result run(const Job &job, const std::function<bool()> &stop)
{
    const ReportWriter::Format format = formatOf(job.options.format);
    ReportData data = reportData(job);
    if (!readValueTexts(data, job, stop))
        return stopped(stop) ? Result::Stopped : Result::Failed;
    if (stopped(stop))
        return Result::Stopped;
    const ReportModel model(std::move(data));

    const QString path = job.options.path;
    TemporaryTarget temp(path);
    if (!temp.isValid()) {
        qWarning() << "报表：目标目录不存在：" << path;
        return Result::Failed;
    }
    std::unique_ptr<ReportWriter> writer = createReportWriter(format, temp.path());
    if (!writer) {
        qWarning() << "报表：没有此格式的报表写入器：" << job.options.format;
        return Result::Failed;
    }
    writer->setStopCheck(stop);
    writer->setData(model);
    const bool written = runSteps(*writer, format);
    writer.reset();
    // A stop during writing wins over success, and the temporary file is never moved over `path`.
    if (stopped(stop))
        return Result::Stopped;
    if (!written)
        return Result::Failed;
    if (!temp.moveTo(path)) {
        qWarning() << "报表：文件无法写到目标位置：" << path;
        return Result::Failed;
    }
    return Result::Written;
}

// A registered factory replaces the built-in writer. The lock is released before falling back to
// the built-in writers.
std::unique_ptr<ReportWriter> createReportWriter(ReportWriter::Format format, const QString &path)
{
    {
        QMutexLocker lock(&factoryLock);
        const auto it = factories().find(format);
        if (it != factories().end())
            return it->second(path);
    }
    switch (format) {
    case ReportWriter::Format::Pdf:
        return std::make_unique<VerificationReportPDF>(path);

    case ReportWriter::Format::Workbook:
        // The workbook report writer.
        return std::make_unique<VerificationReportExcel>(path);
    }
    // Reached only for a value outside the two enumerators.
    return nullptr;
}

void setWriterFactory(ReportWriter::Format format, ReportWriterFactory factory)
{
    QMutexLocker lock(&factoryLock);
    // An empty factory removes the entry, so the built-in writer applies again.
    if (factory)
        factories()[format] = std::move(factory);
    else
        factories().erase(format);
}

QString suffixOf(ReportWriter::Format format)
{
    // Every format other than Pdf gets ".xlsx".
    return format == ReportWriter::Format::Pdf ? QStringLiteral(".pdf") : QStringLiteral(".xlsx");
}

QString reportPath(const QString &chosen, ReportWriter::Format format)
{
    return withSuffix(chosen, suffixOf(format));
}

ReportWriter::Format formatOf(const QString &name)
{
    // Only the exact text "PDF" selects PDF. "pdf", "Excel" and any other text give the workbook.
    return name == QLatin1String("PDF") ? ReportWriter::Format::Pdf : ReportWriter::Format::Workbook;
}

} // namespace ReportRun
