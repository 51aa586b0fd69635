/*
 * Builds the statistics tab's widgets and turns each displayed sample into one table row.
 * setChannels stores the decimals and channel names, groups the channels by unit, keeps at most
 * the first two groups and writes the column titles from them. addSample hands the sample to
 * addRow, which gets each kept group's figures from LiveView::groupFigures and fills nine cells
 * per group in the header's order. A sample added before setChannels has no group, so its row gets
 * no figure cells.
 */
#include "parametersstatistics.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ParametersStatistics::ParametersStatistics(QWidget *parent)
    : QWidget(parent)
{
    setupUi();
}

void ParametersStatistics::setupUi()
{
    setObjectName(QStringLiteral("ParametersStatistics"));
    resize(799, 600);
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));
    setWindowTitle(QStringLiteral("ParametersStatistics"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(5, 5, 5, 5);

    horizontalLayout_StatisticsData = new QHBoxLayout();
    horizontalLayout_StatisticsData->setObjectName(QStringLiteral("horizontalLayout_StatisticsData"));
    horizontalLayout_StatisticsData->setSpacing(6);
    horizontalLayout_StatisticsData->setContentsMargins(3, 3, 3, 3);
    label_Statistics = new QLabel(this);
    label_Statistics->setObjectName(QStringLiteral("label_Statistics"));
    label_Statistics->setText(tr("统计"));
    horizontalLayout_StatisticsData->addWidget(label_Statistics);
    verticalLayout->addLayout(horizontalLayout_StatisticsData);

    horizontalLayout_Statistics = new QHBoxLayout();
    horizontalLayout_Statistics->setObjectName(QStringLiteral("horizontalLayout_Statistics"));
    horizontalLayout_Statistics->setSpacing(6);
    horizontalLayout_Statistics->setContentsMargins(3, 3, 3, 3);
    tableWidget_Statistics = new LiveTable(this);
    tableWidget_Statistics->setObjectName(QStringLiteral("tableWidget_Statistics"));
    tableWidget_Statistics->setStyleSheet(QStringLiteral("font: 11pt \"宋体\";"));
    horizontalLayout_Statistics->addWidget(tableWidget_Statistics);
    // Stretch factor 1 gives the table all the height the label row does not take.
    verticalLayout->addLayout(horizontalLayout_Statistics, 1);
}

void ParametersStatistics::setChannels(int decimalCount, QStringList channelNames, QStringList units)
{
    decimals = decimalCount;
    names = channelNames;
    channelCount = names.size();
    m_grouping = LiveView::UnitGrouping::of(units);
    // addRow fills only as many groups as are kept here, so figures of a third or later unit group
    // are never shown.
    unitGroups = m_grouping.groups.mid(0, 2);
    setHeader(unitGroups);
}

void ParametersStatistics::setHeader(const QStringList &groups)
{
    const QStringList figures{tr("最大值"), tr("最大值通道"), tr("最小值"), tr("最小值通道"), tr("平均值"),
                              tr("最大-最小"), tr("最大-平均"), tr("平均-最小"), tr("标准差")};
    // One time title first, then the nine figure titles of each group with its unit in brackets:
    // groups "V" and "℃" give 1 + 2 × 9 = 19 titles, the second being "最大值(V)".
    QStringList titles{tr("采集时间")};
    for (const QString &unit : groups)
        for (const QString &f : figures)
            titles << f + QLatin1Char('(') + unit + QLatin1Char(')');
    tableWidget_Statistics->setColumns(titles, decimals);
}

void ParametersStatistics::addSample(QDateTime time, QList<double> values)
{
    addRow(time, values);
}

void ParametersStatistics::addRow(const QDateTime &time, const QList<double> &values)
{
    const auto figures = LiveView::groupFigures(values, m_grouping);
    // Every cell starts empty, and group g owns the cells from GroupColumns * g on, so the second
    // group starts at cell 9, as in the header.
    QVector<LiveTableModel::Cell> cells(GroupColumns * unitGroups.size());
    for (int g = 0; g < unitGroups.size(); ++g) {
        const LiveView::GroupFigures &f = figures[std::size_t(g)];
        if (f.count == 0)
            continue; // no number in this group: empty cells
        LiveTableModel::Cell *c = cells.data() + GroupColumns * g;
        c[0].value = f.max;
        // QList::value gives an empty name when the channel index lies outside the names list.
        c[1].text = names.value(f.maxChannel);
        c[2].value = f.min;
        c[3].text = names.value(f.minChannel);
        c[4].value = f.mean;
        // The three differences come from the same figures: max 5, min 1 and mean 2 give 4, 3 and
        // 1.
        c[5].value = f.max - f.min;
        c[6].value = f.max - f.mean;
        c[7].value = f.mean - f.min;
        c[8].value = f.deviation;
    }
    tableWidget_Statistics->appendRow(time, std::move(cells));
}
