#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct SettingsRecord;

// The system-settings page: automatic backup (switch, cycle, directory), manual
// backup and restore of the database file, language and data accuracy.
//
// The page never opens or closes the database itself: around a restore it asks
// the main window to close and reopen the default connection
// (SQListClose_signals / SQListOpen_signals), and a language change is carried
// out by the main window (Language_signals).
class SystemSet : public QWidget
{
    Q_OBJECT

public:
    explicit SystemSet(QWidget *parent = nullptr);
    ~SystemSet() override;

    // Shows the record's values; the page keeps the pointer (owned by the main window).
    void setSettings(SettingsRecord *settings);
    // Re-applies the translated widget texts after a language switch.
    void retranslate();

    // The language the interface runs in for a stored language word: "中文"
    // only for "中文", "English" for any other word (an empty one included,
    // as on a fresh database). The language box shows this one.
    static QString languageInUse(const QString &stored);

    // The backup directory chooser's caption "选择目录": shown as it stands
    // (daqstation) or in the interface language (daqstation-lite).
    void setDirectoryCaptionTranslated(bool translated) { m_translatedCaption = translated; }

    // Form.
    QGroupBox *groupBox_Backups = nullptr;
    QCheckBox *checkBox_AutoBackup = nullptr;
    QLabel *label_BackupsCycle = nullptr;
    QLineEdit *lineEdit_BackupsCycle = nullptr;
    QLabel *labelBackupsCycle1 = nullptr;
    QLabel *label_BackupPath = nullptr;
    QLineEdit *lineEdit_BackupPath = nullptr;
    QPushButton *pushButton_Select1 = nullptr;
    QPushButton *pushButton_Backups = nullptr;
    QPushButton *pushButton_Recovery = nullptr;
    QGroupBox *groupBox_System = nullptr;
    QLabel *label_Language = nullptr;
    QComboBox *comboBox_Language = nullptr;
    QLabel *label_DataNumber = nullptr;
    QComboBox *comboBox_DataNumber = nullptr;
    QPushButton *pushButton_Set = nullptr;

signals:
    void SQListClose_signals();
    void SQListOpen_signals();
    void Language_signals(QString language);

public slots:
    void pt_AutoBackup_clicked();
    void pt_Select1_clicked();
    void pt_Backups_clicked();
    void pt_Recovery_clicked();
    void pt_Set_clicked();

private:
    void setupUi();
    void retranslateUi();

    // Box titles, translated when the box is shown: a language switch made on
    // this page changes titles and texts together.
    static QString infoTitle() { return tr("提示"); }
    static QString warningTitle() { return tr("警告"); }
    const QStringList m_languages{QStringLiteral("中文"), QStringLiteral("English")};
    const QStringList m_accuracies{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                   QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
    SettingsRecord *m_settings = nullptr;
    bool m_translatedCaption = false;
};
