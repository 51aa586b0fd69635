#pragma once

#include "chart/chartview.h"
#include "chart/nlineseries.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>
#include <QtCharts/QChart>

#include <memory>

namespace ChartTest {

// A chart shown at a fixed size, laid out and painted.
inline std::unique_ptr<ChartView> shownChart(int width = 900, int height = 500)
{
    auto view = std::make_unique<ChartView>();
    view->resize(width, height);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    QApplication::processEvents();
    return view;
}

// The report set-up of one project, as the report page makes it.
inline void setUpReport(ChartView &view, const QStringList &names, const QList<bool> &onLeft,
                        const QString &rightUnit = QStringLiteral("%RH"))
{
    view.initReportChart(2);
    view.clearSeries();
    view.setupReportSeries(QStringLiteral("项目A"), names, QStringLiteral("℃"), rightUnit, onLeft);
}

// Lays the chart out again after a change of axes or series.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// A point of the chart in the view's coordinates.
inline QPoint toView(ChartView &view, const QPointF &chartPoint)
{
    return view.mapFromScene(view.chart()->mapToScene(chartPoint));
}

inline const QDateTime &t0()
{
    static const QDateTime t(QDate(2026, 3, 2), QTime(8, 0));
    return t;
}

} // namespace ChartTest
