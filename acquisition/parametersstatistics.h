#pragma once

#include "livetable.h"
#include "chart/livevalues.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The statistics tab of one project during an online run: one row per
// displayed sample (the newest LiveView::MaxRows) with, for each unit group,
// the largest and smallest value and their channels, the mean, the three
// differences and the population standard deviation. Readings that are not
// numbers count in no figure; a group without a number in a sample has empty
// cells in that row.
class ParametersStatistics : public QWidget
{
    Q_OBJECT

public:
    // The nine figures of a group, in column order.
    static constexpr int GroupColumns = 9;

    explicit ParametersStatistics(QWidget *parent = nullptr);

    // Once after construction: the decimals shown and the project's channel
    // names and units in channel order.
    void setChannels(int decimals, QStringList names, QStringList units);

    // One displayed sample, right after the live view's: one value per
    // channel, NaN for a reading that is not a number.
    void addSample(QDateTime time, QList<double> values);

    // Read access for tests.
    const LiveTableModel *model() const { return tableWidget_Statistics->liveModel(); }
    LiveTable *table() const { return tableWidget_Statistics; }
    QStringList groupUnits() const { return unitGroups; }

private:
    void setupUi();
    void setHeader(const QStringList &groups);
    void addRow(const QDateTime &time, const QList<double> &values);

    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout_StatisticsData = nullptr;
    QLabel *label_Statistics = nullptr;
    QHBoxLayout *horizontalLayout_Statistics = nullptr;
    LiveTable *tableWidget_Statistics = nullptr;

    int decimals = 0;
    int channelCount = 0;
    QStringList unitGroups; // one or two
    QStringList names;
    LiveView::UnitGrouping m_grouping;
};
