#pragma once

#include "recordimport.h"

#include "services/devicework.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QTimer>

#include <memory>

class Collection;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWaiting;
struct SettingsRecord;

// Last step of the acquisition wizard in import mode: the user chooses the
// record file each selected device exported and presses OK; the files' records
// over the planned span become the wizard's projects (recordimport.h).
//
// The import runs on a worker behind the busy box, which shows how far it
// got; the window stays responsive and cannot be closed meanwhile. A failed
// import leaves the dialog open with its files chosen and nothing of the
// projects stored, so the user may choose other files and try again; a
// successful one accepts the dialog. Both programs use this dialog.
class ParametersImport : public QDialog
{
    Q_OBJECT

public:
    explicit ParametersImport(QWidget *parent = nullptr);
    // The drivers go with the worker hand-off: deleted at once, or by a worker
    // still running once it ends.
    ~ParametersImport() override;

    // Takes the wizard's state from the record (not owned): builds the project
    // rows, creates one driver per selected device and enables one file row
    // per device.
    void setSettings(SettingsRecord *settings);

    // True while an import runs.
    bool isImporting() const { return m_work.isRunning(); }

public slots:
    void pt_Set1_clicked();
    void pt_Set2_clicked();
    void pt_Set3_clicked();
    void pt_OK_clicked();
    // Refused while an import runs.
    void reject() override;

private:
    void setupUi();
    void retranslateUi();
    void chooseFile(int position);
    void showProgress();
    void importDone(const RecordImport::Result &result);

    QString m_hintTitle;
    QString m_warningTitle;
    QString m_files[3];
    int m_deviceCount = 0;
    int m_projectCount = 0;
    SettingsRecord *m_settings = nullptr;
    QList<DeviceRecord> m_devices;
    RecordImport::Plan m_plan;
    QList<Collection *> m_drivers; // one per device; null for a model without a driver

    DeviceWork m_work{this};
    std::shared_ptr<RecordImport::Progress> m_progress;
    std::unique_ptr<QWaiting> m_waitBox;
    QTimer m_progressTimer;

    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout_Name1 = nullptr;
    QHBoxLayout *horizontalLayout_Name2 = nullptr;
    QHBoxLayout *horizontalLayout_Name3 = nullptr;
    QHBoxLayout *horizontalLayout_4 = nullptr;
    QLabel *label_Name1 = nullptr;
    QLabel *label_Name2 = nullptr;
    QLabel *label_Name3 = nullptr;
    QLineEdit *lineEdit_Name1 = nullptr;
    QLineEdit *lineEdit_Name2 = nullptr;
    QLineEdit *lineEdit_Name3 = nullptr;
    QPushButton *pushButton_Choice1 = nullptr;
    QPushButton *pushButton_Choice2 = nullptr;
    QPushButton *pushButton_Choice3 = nullptr;
    QPushButton *pushButton_OK = nullptr;
};
