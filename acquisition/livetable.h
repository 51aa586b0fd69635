#pragma once

#include "chart/livevalues.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>
#include <QTableView>
#include <QVector>

#include <deque>

// The rows of a live table (the live view's data table, the statistics tab):
// the sample time in column 0, then one cell per column, at most
// LiveView::MaxRows rows, the oldest going first.
//
// A cell keeps its number and is written as text only when shown (fixed-point
// with the table's decimals), so a full table of a project with many channels
// costs a few bytes per cell, and adding a row costs the same at any length.
class LiveTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The colour of a cell's text.
    enum class Ink : quint8 { Plain, Red, Green };

    struct Cell {
        double value = std::numeric_limits<double>::quiet_NaN();
        QString text; // shown instead of the number when not empty, or when the value is no number
        Ink ink = Ink::Plain;
    };

    explicit LiveTableModel(QObject *parent = nullptr);

    // Column titles, the time column's first; clears the rows.
    void setColumns(const QStringList &titles);
    void setDecimals(int decimals) { m_decimals = decimals; }

    // Removes the oldest row when the table is full, then appends this one.
    void appendRow(const QDateTime &time, QVector<Cell> cells);

    // The text and the ink of a cell as shown (column 0: the time).
    QString cellText(int row, int column) const;
    Ink cellInk(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row {
        QDateTime time;
        QVector<Cell> cells;
    };

    QStringList m_titles;
    std::deque<Row> m_rows;
    int m_decimals = 0;
};

// The view of a live table: no editing, whole rows selected, no row numbers;
// the newest row kept in sight.
//
// The columns are fitted to their contents once, at the first row. A later
// text that needs more room (a time whose digits are wider, a value with one
// digit more) widens its column; a column never shrinks while the table runs,
// so nothing is cut off and the columns do not jump with every sample.
//
// Scrolled to its end, the table shows whole rows from the top, the newest
// last, and leaves what height is over empty below them: no row is cut in
// half under the header.
class LiveTable : public QTableView
{
    Q_OBJECT

public:
    explicit LiveTable(QWidget *parent = nullptr);

    LiveTableModel *liveModel() const { return m_model; }

    // Column titles (the time column's first) and the decimals of numbers.
    void setColumns(const QStringList &titles, int decimals);
    // Appends a row (the oldest going first when the table is full).
    void appendRow(const QDateTime &time, QVector<LiveTableModel::Cell> cells);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void widenFor(int row);
    void alignWholeRows();

    LiveTableModel *m_model = nullptr;
    QVector<int> m_longest; // per column: the longest text seen, in characters
};
