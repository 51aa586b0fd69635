/*
 * Implements the audit-log page. queryEntries clears and refills the table from selectAuditLog
 * with the newest entry at the top, and mirrors each listed row in m_shown in the same order. The
 * delete, export and e-mail actions all work from m_shown, not from the table cells. The search
 * button copies the editors into the m_filter fields before querying, while the constructor and a
 * delete list every entry.
 */
#include "viewlog.h"

#include "auditlogpdf.h"
#include "viewlogset.h"

#include "widgets/messages.h"
#include "store/auditlog.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Text form of the filter bounds: used to parse the default range into the editors and to format
// the editors' values for the query.
const char *const kStoredFormat = "yyyy-MM-dd hh:mm:ss";
// The type column's width when its texts fit in it.
constexpr int TypeColumnWidth = 150;

// The new item is owned by the table once passed to setItem.
QTableWidgetItem *item(const QString &text)
{
    auto *i = new QTableWidgetItem(text);
    return i;
}

} // namespace

ViewLog::ViewLog(QWidget *parent)
    : QWidget(parent)
{
    // Order matters: setupTable configures widgets that setupUi creates, and the query needs the
    // configured table.
    setupUi();
    setupTable();
    // The editors show the default range, but this first listing is unfiltered.
    queryEntries(QString(), QString(), QString());
}

ViewLog::~ViewLog() = default;

void ViewLog::setupUi()
{
    setObjectName(QStringLiteral("ViewLog"));
    resize(1015, 637);
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout();
    row->setSpacing(10);
    label_Start = new QLabel(this);
    label_Start->setObjectName(QStringLiteral("label_Start"));
    row->addWidget(label_Start);
    dateTimeEdit_Start = new QDateTimeEdit(this);
    dateTimeEdit_Start->setObjectName(QStringLiteral("dateTimeEdit_Start"));
    dateTimeEdit_Start->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    row->addWidget(dateTimeEdit_Start);
    label_End = new QLabel(this);
    label_End->setObjectName(QStringLiteral("label_End"));
    row->addWidget(label_End);
    dateTimeEdit_End = new QDateTimeEdit(this);
    dateTimeEdit_End->setObjectName(QStringLiteral("dateTimeEdit_End"));
    dateTimeEdit_End->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    row->addWidget(dateTimeEdit_End);
    label_Type = new QLabel(this);
    label_Type->setObjectName(QStringLiteral("label_Type"));
    row->addWidget(label_Type);
    lineEdit_Type = new QLineEdit(this);
    lineEdit_Type->setObjectName(QStringLiteral("lineEdit_Type"));
    row->addWidget(lineEdit_Type);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Search = new QPushButton(this);
    pushButton_Search->setObjectName(QStringLiteral("pushButton_Search"));
    row->addWidget(pushButton_Search);
    layout->addLayout(row);

    tableWidget_List = new QTableWidget(this);
    tableWidget_List->setObjectName(QStringLiteral("tableWidget_List"));
    layout->addWidget(tableWidget_List);

    connect(pushButton_Search, &QPushButton::clicked, this, &ViewLog::pt_Search_clicked);
    retranslateUi();
}

void ViewLog::retranslateUi()
{
    setWindowTitle(QStringLiteral("ViewLog"));
    label_Start->setText(tr("起始日期："));
    label_End->setText(tr("结束日期："));
    label_Type->setText(tr("操作类型："));
    pushButton_Search->setText(tr("查询"));
}

void ViewLog::setupTable()
{
    tableWidget_List->setColumnCount(3);
    tableWidget_List->setHorizontalHeaderLabels({tr("操作时间"), tr("操作类型"), tr("详细信息")});
    tableWidget_List->verticalHeader()->setVisible(false);
    tableWidget_List->setColumnWidth(0, 250);
    tableWidget_List->setColumnWidth(1, TypeColumnWidth);
    tableWidget_List->setColumnWidth(2, 280);
    // Sorting stays off so row order keeps matching m_shown, which the actions rely on.
    tableWidget_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_List->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_List->setSortingEnabled(false);
    // Fixed row heights: the view never measures every row's contents.
    tableWidget_List->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // The default strings must match kStoredFormat, or fromString yields an invalid date-time.
    dateTimeEdit_Start->setDateTime(QDateTime::fromString(m_filterStart, QLatin1String(kStoredFormat)));
    dateTimeEdit_End->setDateTime(QDateTime::fromString(m_filterEnd, QLatin1String(kStoredFormat)));
}

void ViewLog::setSettings(SettingsRecord *settings) { m_settings = settings; }

void ViewLog::queryEntries(const QString &start, const QString &end, const QString &type)
{
    // Clearing first means a failed query leaves an empty table and an empty m_shown, so the
    // actions then act on nothing.
    tableWidget_List->setRowCount(0);
    m_shown.clear();
    QList<AuditLogRecord> entries;
    if (!selectAuditLog(entries, start, end, type))
        return;

    // Newest first: the entries come in the order they were written.
    // The rows are announced once; the cells are then set without a change
    // signal each (the view reads them when it paints).
    const int n = entries.size();
    // Painting is held off while the rows are filled.
    tableWidget_List->setUpdatesEnabled(false);
    tableWidget_List->setRowCount(n);
    m_shown.reserve(n);
    {
        QSignalBlocker quiet(tableWidget_List->model());
        for (int row = 0; row < n; ++row) {
            // Example: with three entries, row 0 gets entries[2] and row 2 gets entries[0].
            const AuditLogRecord &e = entries.at(n - 1 - row);
            tableWidget_List->setItem(row, 0, item(e.time));
            tableWidget_List->setItem(row, 1, item(e.type));
            tableWidget_List->setItem(row, 2, item(e.content));
            m_shown << e;
        }
    }
    tableWidget_List->setUpdatesEnabled(true);
    // The type column widens for a type longer than its width (as written in
    // the other language, for one), so a type always shows whole.
    const QAbstractItemView *view = tableWidget_List;
    // Takes the wider of the cells' and the header's size hints.
    const int typeWidth = qMax(view->sizeHintForColumn(1),
                               tableWidget_List->horizontalHeader()->sectionSizeHint(1));
    // Never narrower than 150: a hint of 210 gives 210, and one of 90 gives 150.
    tableWidget_List->setColumnWidth(1, qMax(TypeColumnWidth, typeWidth));
    // Repaints explicitly, since the model's change signals were blocked.
    tableWidget_List->viewport()->update();
    // Switching the stretch off and on makes the header lay out the last column again after column
    // 1's width changed.
    tableWidget_List->horizontalHeader()->setStretchLastSection(false);
    tableWidget_List->horizontalHeader()->setStretchLastSection(true);
}

void ViewLog::pt_Search_clicked()
{
    // Seconds come from the editor's value, though the editors show only minutes.
    m_filterStart = dateTimeEdit_Start->dateTime().toString(QLatin1String(kStoredFormat));
    m_filterEnd = dateTimeEdit_End->dateTime().toString(QLatin1String(kStoredFormat));
    m_filterType = lineEdit_Type->text();
    queryEntries(m_filterStart, m_filterEnd, m_filterType);
}

QList<AuditLogRecord> ViewLog::shownEntries() const
{
    return m_shown;
}

void ViewLog::deleteShownEntries()
{
    if (!Messages::askYesNo(this, tr("删除"), tr("确认删除通知？")))
        return;
    // Deletes by the row id of each listed entry, so rows hidden by the filter are kept.
    QList<qint64> rowIds;
    rowIds.reserve(m_shown.size());
    for (const AuditLogRecord &e : qAsConst(m_shown))
        rowIds << e.rowId;
    // A failed delete is only logged; the list is reloaded either way.
    if (!deleteAuditLogEntries(rowIds))
        qDebug() << "删除AuditLog失败！";
    // Lists every entry afterwards; the m_filter fields are left as they were.
    queryEntries(QString(), QString(), QString());
}

void ViewLog::exportShownEntriesToPdf()
{
    Messages::FileRequest request;
    request.kind = Messages::FileKind::Save;
    request.caption = tr("下载通知");
    request.filter = tr("PDF 文档 (*.pdf)");
    const QString path = Messages::chooseFile(this, request);
    if (path.isEmpty())
        return;
    QString why;
    // Writes the listed rows in table order, top to bottom.
    if (!AuditLogPdf::write(path, shownEntries(), &why)) {
        Messages::inform(this, tr("提示"), tr("保存失败：%1").arg(why));
        return;
    }
    Messages::inform(this, tr("提示"), tr("保存成功！"));
}

void ViewLog::openEmailSettings()
{
    // A local dialog: exec blocks until it closes, and the dialog is destroyed on return.
    ViewLogSet dialog;
    // m_settings may still be null if setSettings was never called.
    dialog.setSettings(m_settings, shownEntries());
    dialog.open();
    dialog.exec();
}
