#pragma once

#include "services/devicework.h"
#include "store/records.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWaiting;
struct SettingsRecord;

// The alarm e-mail settings dialog "通知设置": up to three recipients, the
// minimum interval between automatic alarm e-mails and whether alarms are
// mailed automatically. Stores its settings when it is destroyed. "发送" mails
// the entries the audit-log page listed to the entered recipients at once, on
// a worker behind a busy box.
class ViewLogSet : public QDialog
{
    Q_OBJECT

public:
    explicit ViewLogSet(QWidget *parent = nullptr);
    ~ViewLogSet() override;

    // Keeps the pointer and a copy of the entries; shows the record's values.
    void setSettings(SettingsRecord *settings, const QList<AuditLogRecord> &entries);
    // Writes EmailInterval, EmailAutoTrigger and EmailAddress from the fields;
    // stops at the first failed write. True when all three were written.
    bool saveSettings();
    // One line per held entry: time;type;content. False when none is held.
    bool buildAlarmText(QString &text) const;

    // The address pattern (whole-text match).
    static bool isValidAddress(const QString &address);
    // True while a send runs.
    bool sending() const { return m_work.isRunning(); }

    // Form.
    QLabel *label_Email1 = nullptr;
    QLabel *label_Email2 = nullptr;
    QLabel *label_Email3 = nullptr;
    QLineEdit *lineEdit_Email1 = nullptr;
    QLineEdit *lineEdit_Email2 = nullptr;
    QLineEdit *lineEdit_Email3 = nullptr;
    QLabel *label_Trigger = nullptr;
    QLineEdit *lineEdit_Trigger = nullptr;
    QLabel *label_Unit = nullptr;
    QCheckBox *checkBox_Trigger = nullptr;
    QPushButton *pushButton_Send = nullptr;

public slots:
    void pt_Send_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Enter closes the dialog as its close button does: after the address
    // check, keeping what was typed (stored when the dialog goes).
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupUi();
    void retranslateUi();
    // The first non-empty field that is not an address, or null.
    QLineEdit *firstInvalidField() const;

    QList<QLineEdit *> m_addressFields;
    SettingsRecord *m_settings = nullptr;
    QList<AuditLogRecord> m_entries;
    std::unique_ptr<QWaiting> m_waitBox;
    DeviceWork m_work{this};
};
