/*
 * Computes what the report pages need apart from widgets. loadProjects reads the project list;
 * readView reads a project's samples and builds their figures and chart series; axisRanges,
 * leftAxisFlagsOf, reportProject and prepareReportOptions turn a viewed project into chart ranges
 * and report options. Per-channel work is split over std::async threads, each taking every
 * threads-th channel and writing only its own pre-sized slots, so the jobs share no written data;
 * the caller waits on every future before returning.
 */
#include "reportdata.h"

#include "reportmodel.h"

#include "store/database.h"
#include "store/projectstore.h"
#include "store/utilities.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <vector>

namespace {

const QString ProjectTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The information text is the report page's: its lines are translated in the page's context.
struct PageTexts {
    // Gives tr() the VerificationReport context, so these lines use the page's translations.
    Q_DECLARE_TR_FUNCTIONS(VerificationReport)
};

// Minimum and maximum start at the far ends of the double range and NaN values are skipped; {1,
// NaN, 3} gives numbers 2, min 1, max 3, sum 4, average 2. Without numbers the figures keep their
// defaults.
ChannelFigures figuresOf(const QVector<double> &values)
{
    ChannelFigures f;
    double lo = std::numeric_limits<double>::max();
    double hi = -lo;
    double sum = 0;
    int numbers = 0;
    for (const double v : values) {
        if (std::isnan(v))
            continue;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
        sum += v;
        ++numbers;
    }
    if (numbers > 0) {
        f.numbers = numbers;
        f.stats.min = lo;
        f.stats.max = hi;
        f.stats.sum = sum;
        f.stats.average = sum / numbers;
    }
    return f;
}

} // namespace

bool loadProjects(QList<ProjectRecord> &out, const QString &filter)
{
    QList<ProjectRecord> rows;
    // The filter is bound, not pasted into the text, so quotes in it stay data. A null QString
    // would bind as SQL NULL, and the concatenation with NULL would match no row.
    if (!queryProjects(rows, QStringLiteral("select *, rowid as ProjectRowId from Parameters where Name like '%' || ? || '%' order by rowid"),
                       {filter.isNull() ? QString(QLatin1String("")) : filter}))
        return false;
    out.clear();
    out.reserve(rows.size());
    // The query returns oldest first by rowid; copying backwards puts the last stored project
    // first.
    for (int i = rows.size() - 1; i >= 0; --i)
        out.append(rows.at(i));
    return true;
}

QStringList projectInfoLines(const ProjectRecord &p, int channelCount, bool withChannelConfigs)
{
    const QString comma = QStringLiteral(",");
    QStringList lines;
    // The empty QString entries become blank lines that separate the sections of the text.
    lines << PageTexts::tr("项目名称:") + p.name << PageTexts::tr("创建时间:") + p.createTime << QString() << PageTexts::tr("使用的采集设备")
          << PageTexts::tr("型号：") + p.deviceModels.join(comma) << PageTexts::tr("序列号：") + p.serialNumbers.join(QStringLiteral(";"))
          << PageTexts::tr("通讯方式：") + toDisplayList(p.signalModes).join(comma) << PageTexts::tr("IP/COM：") + p.ipComs.join(comma)
          << PageTexts::tr("Port/BaudRate：") + p.portBaudRates.join(comma) << PageTexts::tr("扫描间隔：") + p.interval + QStringLiteral("s")
          << PageTexts::tr("扫描速率：") + toDisplay(p.rate);
    if (withChannelConfigs)
        lines << PageTexts::tr("通道文件名：") + p.channelConfigs.join(comma);
    lines << PageTexts::tr("通道数量：") + QString::number(channelCount) << QString() << PageTexts::tr("相关参数")
          << PageTexts::tr("数据采集开始时间：") + p.start << PageTexts::tr("数据采集终止时间：") + p.end
          << PageTexts::tr("通道编号：") + p.channelIds.join(comma) << PageTexts::tr("通道单位：") + p.channelUnits.join(comma);
    return lines;
}

bool correctProjectTimes(ProjectRecord &project, const SampleArrays &samples)
{
    if (samples.isEmpty())
        return false;
    // Times are written in local time to whole seconds, so two sample times within the same second
    // compare equal.
    const auto text = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString(ProjectTimeFormat); };
    const QString last = text(samples.times.constLast());
    // Only End is compared: when it already matches, Start is left as it is even if it differs.
    if (last == project.end)
        return false;
    project.start = text(samples.times.constFirst());
    project.end = last;
    return true;
}

QDateTime projectTime(const QString &text, const QDateTime &fallback)
{
    const QDateTime t = QDateTime::fromString(text, ProjectTimeFormat);
    return t.isValid() ? t : fallback;
}

QVector<ChannelFigures> channelFigures(const SampleArrays &samples)
{
    // One pass per channel, the channels spread over the cores.
    const int channels = samples.channelCount();
    QVector<ChannelFigures> figures(channels);
    ChannelFigures *out = figures.data();
    // Between 1 and the channel count of threads: 8 cores and 3 channels give 3 threads; 0
    // channels give one thread that does nothing.
    const int threads = qBound(1, QThread::idealThreadCount(), qMax(1, channels));
    std::vector<std::future<void>> jobs;
    for (int k = 0; k < threads; ++k)
        jobs.push_back(std::async(std::launch::async, [&samples, out, channels, k, threads] {
            // Channels are dealt out round-robin: with 3 threads, thread 1 takes channels 1, 4, 7
            // and so on.
            for (int j = k; j < channels; j += threads)
                out[j] = figuresOf(samples.values.at(j));
        }));
    for (auto &job : jobs)
        job.get();
    return figures;
}

ViewRead readView(const QString &name, int channelCount, SampleReadProgress *progress,
                  const std::function<bool()> &stopRequested, const std::function<void()> &beforeFill)
{
    ViewRead view;
    view.outcome =
        readSampleArraysOfFile(view.samples, name, channelCount, Database::path(), 0, progress, stopRequested, beforeFill);
    // Any outcome but Read returns with empty figures and series.
    if (view.outcome != SampleRead::Read)
        return view;
    // Per channel, the channels spread over the cores: its figures, and its
    // chart series with the block summary, one after the other while the
    // channel's values are at hand. The shared times are looked through once.
    const int channels = view.samples.channelCount();
    view.figures.resize(channels);
    view.series.resize(channels);
    ChannelFigures *figures = view.figures.data();
    ChartSamples *series = view.series.data();
    const SampleArrays &samples = view.samples;
    // Whether the shared times are sorted is found once here and handed to every channel's series,
    // not worked out by each job.
    const ChartSamples::Order order = std::is_sorted(samples.times.cbegin(), samples.times.cend())
                                          ? ChartSamples::Order::Sorted
                                          : ChartSamples::Order::Unknown;
    const int threads = qBound(1, QThread::idealThreadCount(), qMax(1, channels));
    std::vector<std::future<void>> jobs;
    for (int k = 0; k < threads; ++k)
        jobs.push_back(std::async(std::launch::async, [&samples, figures, series, channels, order, k, threads] {
            for (int j = k; j < channels; j += threads) {
                figures[j] = figuresOf(samples.values.at(j));
                series[j].assign(samples.times, samples.values.at(j), order);
                series[j].summary();
            }
        }));
    for (auto &job : jobs)
        job.get();
    return view;
}

AxisRanges axisRanges(const QVector<ChannelFigures> &figures, const QList<bool> &onLeftAxis)
{
    // extremes[axis][0] is the minimum and [1] the maximum; axis 0 is the left one.
    double extremes[2][2] = {{std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()},
                             {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}};
    bool any[2] = {false, false};
    // Channels beyond the shorter of the two lists are ignored.
    for (int j = 0; j < figures.size() && j < onLeftAxis.size(); ++j) {
        const ChannelFigures &f = figures.at(j);
        if (f.numbers == 0)
            continue;
        const int axis = onLeftAxis.at(j) ? 0 : 1;
        any[axis] = true;
        extremes[axis][0] = qMin(extremes[axis][0], f.stats.min);
        extremes[axis][1] = qMax(extremes[axis][1], f.stats.max);
    }
    for (int axis = 0; axis < 2; ++axis)
        if (!any[axis])
            extremes[axis][0] = extremes[axis][1] = 0;
    // A left minimum of 20.5 and maximum of 30 give a left axis from 19.5 to 31.
    return {extremes[0][0] - 1, extremes[0][1] + 1, extremes[1][0] - 1, extremes[1][1] + 1};
}

QList<bool> leftAxisFlagsOf(const QStringList &units)
{
    // value(0) gives a null string when the units form no group, as for an empty list.
    const QString first = unitGroups(units).value(0);
    QList<bool> flags;
    for (const QString &unit : units)
        flags << (unit == first);
    return flags;
}

ProjectRecord reportProject(const ProjectRecord &project, const QList<bool> &selection)
{
    ProjectRecord p = project;
    p.channelIds.clear();
    p.channelUnits.clear();
    for (int k = 0; k < project.channelIds.size(); ++k) {
        // A missing selection entry counts as not selected, so a short selection drops the
        // trailing channels.
        if (!selection.value(k, false))
            continue;
        p.channelIds << project.channelIds.at(k);
        // value(k) gives an empty unit when the units list is shorter than the ids.
        p.channelUnits << project.channelUnits.value(k);
    }
    return p;
}

void prepareReportOptions(ReportOptions &options, const ViewedProject &viewed)
{
    const ProjectRecord chosen = reportProject(viewed.project, viewed.selection);
    // The groups come from the chosen channels only, so their counts match what the writers group.
    const std::array<ReportGroup, 2> groups = reportGroups(chosen.channelIds, chosen.channelUnits);
    options.unitGroup1 = groups[0].unit;
    options.unitGroup2 = groups[1].unit;
    options.unitGroup1Count = groups[0].channels.size();
    options.unitGroup2Count = groups[1].channels.size();
    options.scanInterval = viewed.project.interval;
    options.segmentCount = QStringLiteral("1");
    const SampleArrays &samples = viewed.samples;
    // Without samples the fallbacks are invalid date-times.
    const QDateTime first = samples.isEmpty() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(samples.times.constFirst());
    const QDateTime last = samples.isEmpty() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(samples.times.constLast());
    options.acquisitionStart = projectTime(viewed.project.start, first);
    options.acquisitionEnd = projectTime(viewed.project.end, last);
}
