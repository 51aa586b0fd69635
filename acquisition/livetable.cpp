/*
 * Holds the rows of a live table in a deque and shows them in a read-only QTableView. The model
 * keeps numbers and formats them only in cellText, which the display role and the view's width
 * fitting share. LiveTable hands setColumns and appendRow to the model, then fits the columns,
 * widens those the new row needs and scrolls to it. At the end of the scroll range it moves the
 * vertical header's offset so that rows start at the top edge.
 */
#include "livetable.h"

#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

LiveTableModel::LiveTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void LiveTableModel::setColumns(const QStringList &titles)
{
    // A reset, not row removals: the column count changes too, so every attached view must drop
    // all it knows.
    beginResetModel();
    m_titles = titles;
    m_rows.clear();
    endResetModel();
}

void LiveTableModel::appendRow(const QDateTime &time, QVector<Cell> cells)
{
    // The oldest row leaves as its own removal before the insert, so the model holds at most
    // MaxRows rows and the new row's index is the size after the removal.
    if (int(m_rows.size()) >= LiveView::MaxRows) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_rows.pop_front();
        endRemoveRows();
    }
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    // One cell per column after the time column: missing cells are added with a NaN value and
    // empty text, which shows as an empty cell, and extra ones are cut off.
    cells.resize(qMax(0, m_titles.size() - 1));
    m_rows.push_back({time, std::move(cells)});
    endInsertRows();
}

QString LiveTableModel::cellText(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= m_titles.size())
        return QString();
    const Row &r = m_rows[std::size_t(row)];
    if (column == 0)
        return r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const Cell &c = r.cells.at(column - 1);
    // A cell's own text wins; a cell without text and without a finite value (NaN or infinite)
    // shows its empty text.
    if (!c.text.isEmpty() || !std::isfinite(c.value))
        return c.text;
    QString text = QString::number(c.value, 'f', m_decimals);
    // A figure that rounds to zero shows no sign: the mean of equal values
    // can lie a rounding error above them, and "-0.00" would read as a fault.
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) == text.size() - (m_decimals > 0 ? 2 : 1))
        text.remove(0, 1);
    return text;
}

LiveTableModel::Ink LiveTableModel::cellInk(int row, int column) const
{
    // Column 0, the time, has no cell of its own and is always plain.
    if (row < 0 || row >= int(m_rows.size()) || column < 1 || column >= m_titles.size())
        return Ink::Plain;
    return m_rows[std::size_t(row)].cells.at(column - 1).ink;
}

int LiveTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LiveTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_titles.size();
}

QVariant LiveTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return index.column() == 0 ? QVariant() : QVariant(int(Qt::AlignCenter));
    case Qt::ForegroundRole:
        switch (cellInk(index.row(), index.column())) {
        case Ink::Red:
            return QColor(255, 0, 0);
        case Ink::Green:
            return QColor(0, 255, 0);
        case Ink::Plain:
            break;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant LiveTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags LiveTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

LiveTable::LiveTable(QWidget *parent)
    : QTableView(parent), m_model(new LiveTableModel(this))
{
    // Per-row scrolling makes the scroll bar count rows, which alignWholeRows relies on; in any
    // other mode it does nothing.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setModel(m_model);
    verticalHeader()->setVisible(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

void LiveTable::setColumns(const QStringList &titles, int decimals)
{
    // The decimals are set before the reset, so the first texts shown after it already use them.
    m_model->setDecimals(decimals);
    m_model->setColumns(titles);
    m_longest = QVector<int>(titles.size(), 0);
    resizeColumnsToContents();
}

void LiveTable::appendRow(const QDateTime &time, QVector<LiveTableModel::Cell> cells)
{
    // Taken before the append: only the first row after setColumns fits the columns to their
    // contents.
    const bool first = m_model->rowCount() == 0;
    m_model->appendRow(time, std::move(cells));
    const int row = m_model->rowCount() - 1;
    if (first)
        resizeColumnsToContents();
    widenFor(row);
    scrollToBottom();
}

// At the end of its range a table scrolled by rows lines its last row up with
// the bottom edge, which cuts the top row when the height holds no whole
// number of rows; lined up at the top instead, the last row still shows whole.
void LiveTable::alignWholeRows()
{
    const QScrollBar *bar = verticalScrollBar();
    if (verticalScrollMode() != QAbstractItemView::ScrollPerItem || bar->maximum() <= 0
        || bar->value() != bar->maximum())
        return;
    QHeaderView *rows = verticalHeader();
    // The bar's value is a visual row index here; logicalIndex maps it to the model's row and
    // sectionPosition gives that row's top in pixels, which becomes the header's offset.
    const int top = rows->sectionPosition(rows->logicalIndex(bar->value()));
    if (rows->offset() != top) {
        rows->setOffset(top);
        viewport()->update();
    }
}

void LiveTable::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Runs after the base class has placed the vertical header for the new scroll value, so the
    // alignment sets the offset last.
    alignWholeRows();
}

void LiveTable::updateGeometries()
{
    QTableView::updateGeometries();
    alignWholeRows();
}

void LiveTable::widenFor(int row)
{
    // Polished first, so the font measured is the one the style sets for painting.
    ensurePolished();
    const QFontMetrics metrics(font());
    // Digits of a proportional font differ in width: measure a text as if
    // every digit were the widest, so that any later value of the same length fits.
    QChar widest = QLatin1Char('0');
    for (char c = '1'; c <= '9'; ++c)
        if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(c);
    const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    for (int c = 0; c < m_longest.size(); ++c) {
        QString text = m_model->cellText(row, c);
        // Only a text longer, in characters, than any seen in its column is measured; one of equal
        // length is taken to fit the width already set, which counted every digit as the widest.
        if (text.size() <= m_longest[c])
            continue;
        m_longest[c] = text.size();
        for (QChar &ch : text)
            if (ch.isDigit())
                ch = widest;
        const int width = metrics.horizontalAdvance(text) + padding;
        // Widening only: a column the fit or the user already made wider is left as it is.
        if (width > columnWidth(c))
            setColumnWidth(c, width);
    }
}
