#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct ReportOptions;

// The report's export options: format and file, the sections (data table
// always; horizontal and vertical analysis per unit group), the print interval
// and up to six time segments with remarks. The dialog reads the page's
// ReportOptions when given them and writes them back only when OK passes every
// check; a cancelled dialog changes nothing.
class VerificationReportExport : public QDialog
{
    Q_OBJECT

public:
    explicit VerificationReportExport(QWidget *parent = nullptr);
    ~VerificationReportExport() override;

    // Keeps the record (not owned), fills the form from it and sets up the
    // section boxes of the two unit groups.
    void setOptions(ReportOptions *options);

    QGroupBox *groupBox_Export = nullptr;
    QLabel *label_Function = nullptr;
    QCheckBox *checkBox_Data = nullptr;
    // Horizontal analysis of unit group 1 and 2 (their object names say "Vertically").
    QCheckBox *checkBox_Vertically1 = nullptr;
    QCheckBox *checkBox_Vertically2 = nullptr;
    // Vertical analysis of unit group 1 and 2.
    QCheckBox *checkBox_Horizontally1 = nullptr;
    QCheckBox *checkBox_Horizontally2 = nullptr;
    QLabel *label_Format = nullptr;
    QComboBox *comboBox_Format = nullptr;
    QGroupBox *groupBox_Time = nullptr;
    QLabel *label_Segment = nullptr;
    QComboBox *comboBox_Segment = nullptr;
    QLabel *label_Interval = nullptr;
    QLineEdit *lineEdit_Interval = nullptr;
    QList<QLabel *> timeLabels;          // label_Time1 .. 6
    QList<QDateTimeEdit *> startEdits;   // dateTimeEdit_StartTime1 .. 6
    QList<QLabel *> dashLabels;          // label_TimeL1 .. 6
    QList<QDateTimeEdit *> endEdits;     // dateTimeEdit_EndTime1 .. 6
    QList<QLabel *> remarkLabels;        // label_TimeRemarks1 .. 6
    QList<QLineEdit *> remarkEdits;      // lineEdit_TimeRemarks1 .. 6
    QLabel *label_Route = nullptr;
    QLineEdit *lineEdit_Route = nullptr;
    QPushButton *pushButton_Route = nullptr;
    QPushButton *pushButton_OK = nullptr;

public slots:
    void pt_OK_clicked();
    void pt_Route_clicked();
    void pt_Segment_clicked(int index);
    void dateTimeChanged1_clicked(const QDateTime &t);
    void dateTimeChanged2_clicked(const QDateTime &t);
    void dateTimeChanged3_clicked(const QDateTime &t);
    void dateTimeChanged4_clicked(const QDateTime &t);
    void dateTimeChanged5_clicked(const QDateTime &t);
    void dateTimeChanged6_clicked(const QDateTime &t);

private:
    void setupUi();
    void retranslateUi();
    void loadOptions();
    void setupUnitBoxes();
    void enableRows(int rows);
    // Row `row`'s end moved to t: the next row starts there.
    void chainSegment(int row, const QDateTime &t);
    // The first failed check's message; empty when every check passes.
    QString checkForm() const;

    bool m_loaded = false;
    ReportOptions *m_options = nullptr;
};
