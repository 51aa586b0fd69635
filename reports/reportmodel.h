#pragma once

#include "store/records.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

// What a report writer receives: the content of one workbook or PDF report and
// the figures both writers print alike. The report run builds one model per
// report on its worker thread; the writer reads it there and never changes it.
//
// The report's channels are those chosen when the project was viewed; every
// per-channel list below (ids, units, values) holds them in channel order, so
// "channel k" always means the k-th report channel. The rows are the samples
// kept after thinning, in stored order.
//
// Numbers: a value that is not a number (an open sensor, an instrument's error
// text) is NaN among the values. It counts in no figure: statistics take only
// the numbers. A data cell shows its stored text instead (cellText). Every
// number a writer prints goes through number(): fixed-point with the
// report's decimals, and no minus sign on a figure that rounds to zero.

// The five sections a report may hold, in the order of ReportOptions::sections.
// Group 1 is unit group 0 below, group 2 unit group 1.
enum ReportSection {
    DataSection = 0,          // the samples, one line per row
    Group1HorizontalSection,  // per row: figures of group 1's values
    Group1VerticalSection,    // per channel of group 1: figures over a segment, with a group summary
    Group2HorizontalSection,
    Group2VerticalSection,
    ReportSectionCount
};

// The stored texts of the values of a report that are not numbers, by row and
// channel: a few bytes per value however long the recording (one copy of each
// distinct text).
class ReportTexts
{
public:
    // Cheapest with rows in increasing order for each channel.
    void set(int row, int channel, const QString &text);
    // "" when the value has no text (a number, or a value the sample lacks).
    QString at(int row, int channel) const;
    int size() const;

private:
    struct Cell {
        int row;
        int text; // into m_strings
    };
    QVector<QVector<Cell>> m_cells; // per channel, by row
    QStringList m_strings;
    QHash<QString, int> m_index;
};

// The thinned samples of a report, columns of numbers.
struct ReportSamples {
    QVector<qint64> times;            // per row: milliseconds since the epoch (local time when shown)
    QVector<QVector<double>> values;  // per report channel, one value per row; NaN: no number
    ReportTexts texts;                // the stored texts of the values that are NaN

    int size() const { return int(times.size()); }
    int channelCount() const { return int(values.size()); }
};

// What the report is made of, as the run hands it over (all by value).
struct ReportData {
    int decimals = 2;          // digits after the point of every printed number
    QList<bool> sections;      // ReportSection flags (five)
    // The viewed project with only the report's channels in channelIds and
    // channelUnits, and with the print interval as its interval. The cover
    // reads name, createTime, deviceModels, serialNumbers and channelConfigs.
    ProjectRecord project;
    ReportSamples samples;     // one value array per entry of project.channelIds
    QList<QDateTime> segmentStarts; // one entry per segment (at most six)
    QList<QDateTime> segmentEnds;
    QStringList segmentRemarks;
    QString version;           // the program's version ("V1.2.2")
    QImage chart;              // the report page's chart as shown when the report started
};

// One row of a report (built on demand; the model keeps columns).
struct ReportRow {
    QString timeText;            // "MM-dd hh:mm:ss.zzz"
    QList<double> values;        // every report channel
    QList<double> group1Values;  // the channels of unit group 0, in channel order
    QList<double> group2Values;  // the channels of unit group 1
};

// A unit group of the report's channels: group 0 holds the channels whose unit
// equals the first unit (a temperature unit when one of two is one), group 1
// every other channel.
struct ReportGroup {
    QString unit;          // the unit naming the group; "" when the report has no such group
    QString quantity;      // the translated quantity name of `unit` ("温度"; "其他" for "")
    QString quantityInPhrase; // the same inside a phrase ("temperature" in English)
    QStringList ids;       // the group's channel ids, in channel order
    QVector<int> channels; // their positions among the report channels
    bool isEmpty() const { return channels.isEmpty(); }
};

// One statistics segment. Its rows run from firstRow to lastRow inclusive: the
// first row at or after its start, to the first row at or after its end (so
// the end row is included, a segment that begins where the previous one ends
// shares that row, and a segment after the last sample covers the last row).
// Without rows: firstRow 0, lastRow -1.
struct ReportSegment {
    QDateTime start;
    QDateTime end;
    QString startText;   // "yyyy-MM-dd hh:mm:ss"
    QString endText;
    QString remark;
    int firstRow = 0;
    int lastRow = -1;
    int rowCount() const { return lastRow - firstRow + 1; }
};

// The figures of one channel over one segment, numbers only.
struct ChannelStats {
    int count = 0;                 // numbers of the channel in the segment; 0: no figures
    double maximum = 0;
    double minimum = 0;
    double mean = 0;
    double standardDeviation = 0;  // population: divided by count
};

class ReportModel
{
public:
    ReportModel() = default;
    // Groups the channels and finds the segments' rows.
    explicit ReportModel(ReportData data);

    const ReportData &data() const { return m_data; }
    const ProjectRecord &project() const { return m_data.project; }
    int decimals() const { return m_data.decimals; }
    bool hasSection(ReportSection section) const { return m_data.sections.value(section, false); }
    // A section the writers show: flagged, and with channels to show (the
    // data table when the report has channels, an analysis when its unit
    // group has).
    bool showsSection(ReportSection section) const;
    // The name of a unit group in section titles and the section list: its
    // quantity, with the unit added when both groups are of one quantity (mV
    // and V), so that the two sections are told apart.
    QString groupLabel(int g) const;
    // The same inside a phrase ("最大" + label: "Max temperature").
    QString groupLabelInPhrase(int g) const;
    const QImage &chart() const { return m_data.chart; }

    // Rows.
    int rowCount() const { return m_data.samples.size(); }
    int channelCount() const { return m_data.samples.channelCount(); }
    QDateTime time(int row) const;
    QString timeText(int row) const;               // "MM-dd hh:mm:ss.zzz"
    double value(int row, int channel) const;      // NaN: no number
    // A data cell: the number, or the stored text of a value that is no number
    // ("" when the sample holds no such value).
    QString cellText(int row, int channel) const;
    // The cells of a row for the given channels (every channel when omitted).
    QStringList cellTexts(int row, const QVector<int> &channels = {}) const;
    ReportRow row(int row) const;

    // Unit groups (0 and 1) and segments.
    const ReportGroup &group(int g) const { return m_groups.at(size_t(g == 1 ? 1 : 0)); }
    const QList<ReportSegment> &segments() const { return m_segments; }
    // The report channels of device `device` (counted from 1): ids that begin
    // with the device's number and "-".
    int deviceChannelCount(int device) const;

    // Per-channel ("vertical") figures of group g over segment s, one entry per
    // channel of the group.
    QList<ChannelStats> channelStatistics(int g, int s) const;
    // A channel's table line: maximum, minimum, mean, maximum - mean,
    // mean - minimum, maximum - minimum, standard deviation; seven empty texts
    // when it has no number.
    QStringList channelStatisticsTexts(const ChannelStats &stats) const;
    // Ten texts over the channels of group g that have numbers: lowest mean's
    // "id/mean", highest mean's, highest maximum's, lowest minimum's, the mean
    // of the channel means, highest maximum - overall mean, highest mean -
    // overall mean, overall mean - lowest minimum, overall mean - lowest mean,
    // and "". On ties the first channel in channel order wins. All empty when no
    // channel has a number.
    QStringList groupSummary(int g, const QList<ChannelStats> &stats) const;
    // Per-row ("horizontal") figures of group g's values in one row, nine
    // texts: maximum, its channel id, minimum, its channel id, mean,
    // maximum - mean, mean - minimum, maximum - minimum, population standard
    // deviation (first channel wins ties). All empty when the row has no number
    // in the group (an empty group included).
    QStringList rowStatistics(int row, int g) const;

    // A number as the report prints it.
    QString number(double value) const;
    QStringList numbers(const QList<double> &values) const;

    // The same texts as UTF-8 bytes written into `out` (at least CellCapacity
    // bytes, no terminator), for writers of millions of cells: a row's time
    // (timeText) and a number (number()). Return the length, or -1 where the
    // short way does not apply (the caller then takes the text).
    static constexpr int CellCapacity = 32;
    int timeBytes(int row, char *out) const;
    int numberBytes(double value, char *out) const;

private:
    // `name` (group g's quantity in one of its forms), with the unit added
    // when both groups are of one quantity.
    QString labelOf(int g, const QString &name) const;

    ReportData m_data;
    std::array<ReportGroup, 2> m_groups;
    QList<ReportSegment> m_segments;
};

// The unit groups of a list of channel units (see ReportGroup), the same for
// the options dialog and the writers.
std::array<ReportGroup, 2> reportGroups(const QStringList &ids, const QStringList &units);

// The segments' rows over the sample times (see ReportSegment).
QList<ReportSegment> reportSegments(const QVector<qint64> &times, const QList<QDateTime> &starts,
                                    const QList<QDateTime> &ends, const QStringList &remarks);
