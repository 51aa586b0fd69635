#pragma once

#include "store/records.h"

#include <QList>
#include <QString>
#include <QWidget>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct SettingsRecord;

// The audit-log page: lists the entries of table AuditLog (newest first),
// narrowed by a time range and a type text. The main window's tool buttons act
// on every listed row: delete them, export them as a PDF document, or open the
// alarm e-mail settings with them.
class ViewLog : public QWidget
{
    Q_OBJECT

public:
    explicit ViewLog(QWidget *parent = nullptr);
    ~ViewLog() override;

    void setSettings(SettingsRecord *settings);

    // Refills the table: every entry when `start` is empty, otherwise those
    // between start and end (both included) whose type contains `type`.
    void queryEntries(const QString &start, const QString &end, const QString &type);
    // After a Yes to the question, deletes exactly the listed entries and then
    // lists every remaining entry.
    void deleteShownEntries();
    // Asks for a file and writes the listed rows into it as a PDF document.
    void exportShownEntriesToPdf();
    // Opens the alarm e-mail settings dialog with the listed rows.
    void openEmailSettings();

    // The listed rows, top to bottom.
    QList<AuditLogRecord> shownEntries() const;

    // Form.
    QLabel *label_Start = nullptr;
    QDateTimeEdit *dateTimeEdit_Start = nullptr;
    QLabel *label_End = nullptr;
    QDateTimeEdit *dateTimeEdit_End = nullptr;
    QLabel *label_Type = nullptr;
    QLineEdit *lineEdit_Type = nullptr;
    QPushButton *pushButton_Search = nullptr;
    QTableWidget *tableWidget_List = nullptr;

public slots:
    void pt_Search_clicked();

private:
    void setupUi();
    void retranslateUi();
    void setupTable();

    QString m_filterStart = QStringLiteral("2020-01-01 01:01:00");
    QString m_filterEnd = QStringLiteral("2040-01-01 01:01:59");
    QString m_filterType;
    SettingsRecord *m_settings = nullptr;
    // The listed entries, in table order (top to bottom).
    QList<AuditLogRecord> m_shown;
};
