/*
 * Builds the system-settings page in code and handles its five buttons. Handlers check their
 * input, save values through writeSystemSetting or writeSystemFlag, and copy them into the
 * SettingsRecord given to setSettings only when saving succeeds. Without a record, the auto-backup
 * switch does nothing and the set button reports failure. Backup and restore go through the Backup
 * helpers, and restore is wrapped in signals that ask for the database connection to be closed and
 * reopened. A language change is only announced by signal.
 */
#include "systemsetpage.h"

#include "widgets/messages.h"
#include "store/backup.h"
#include "store/settingsrecord.h"
#include "store/systemset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

SystemSet::SystemSet(QWidget *parent)
    : QWidget(parent)
{
    // setupUi comes first because the lines below fill widgets it creates.
    setupUi();
    comboBox_Language->clear();
    // Item order follows m_languages, so index 0 is "中文" and index 1 is "English"; setSettings
    // selects by that index.
    comboBox_Language->addItems(m_languages);
    comboBox_DataNumber->clear();
    // Index n shows the digit n, so the stored accuracy doubles as the index.
    comboBox_DataNumber->addItems(m_accuracies);
    // Only digits pass. Empty text is still allowed while typing and reads as 0, which the
    // auto-backup handler refuses. The validator is a child of the field.
    lineEdit_BackupsCycle->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), lineEdit_BackupsCycle));
}

SystemSet::~SystemSet() = default;

void SystemSet::setupUi()
{
    setObjectName(QStringLiteral("SystemSet"));
    resize(839, 542);
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    // Spacers on all four sides of cell (1,1) keep the content centred at its preferred size.
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("widget"));
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    grid->addWidget(content, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);

    auto *stack = new QVBoxLayout(content);

    // Backup group: switch and cycle; directory; backup and restore.
    groupBox_Backups = new QGroupBox(content);
    groupBox_Backups->setObjectName(QStringLiteral("groupBox_Backups"));
    auto *backupLayout = new QVBoxLayout(groupBox_Backups);

    auto *row1 = new QHBoxLayout();
    checkBox_AutoBackup = new QCheckBox(groupBox_Backups);
    checkBox_AutoBackup->setObjectName(QStringLiteral("checkBox_AutoBackup"));
    row1->addWidget(checkBox_AutoBackup);
    row1->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label_BackupsCycle = new QLabel(groupBox_Backups);
    label_BackupsCycle->setObjectName(QStringLiteral("label_BackupsCycle"));
    row1->addWidget(label_BackupsCycle);
    lineEdit_BackupsCycle = new QLineEdit(groupBox_Backups);
    lineEdit_BackupsCycle->setObjectName(QStringLiteral("lineEdit_BackupsCycle"));
    lineEdit_BackupsCycle->setMaximumWidth(80);
    row1->addWidget(lineEdit_BackupsCycle);
    labelBackupsCycle1 = new QLabel(groupBox_Backups);
    labelBackupsCycle1->setObjectName(QStringLiteral("labelBackupsCycle1"));
    row1->addWidget(labelBackupsCycle1);
    backupLayout->addLayout(row1);

    auto *row2 = new QHBoxLayout();
    label_BackupPath = new QLabel(groupBox_Backups);
    label_BackupPath->setObjectName(QStringLiteral("label_BackupPath"));
    row2->addWidget(label_BackupPath);
    lineEdit_BackupPath = new QLineEdit(groupBox_Backups);
    lineEdit_BackupPath->setObjectName(QStringLiteral("lineEdit_BackupPath"));
    // Stretch 1 gives the path field the row's spare width.
    row2->addWidget(lineEdit_BackupPath, 1);
    pushButton_Select1 = new QPushButton(groupBox_Backups);
    pushButton_Select1->setObjectName(QStringLiteral("pushButton_Select1"));
    pushButton_Select1->setStyleSheet(QStringLiteral("font-size:10pt;"));
    pushButton_Select1->setMinimumSize(50, 23);
    pushButton_Select1->setMaximumWidth(80);
    row2->addWidget(pushButton_Select1);
    backupLayout->addLayout(row2);

    auto *row3 = new QHBoxLayout();
    pushButton_Backups = new QPushButton(groupBox_Backups);
    pushButton_Backups->setObjectName(QStringLiteral("pushButton_Backups"));
    pushButton_Backups->setMinimumWidth(100);
    row3->addWidget(pushButton_Backups);
    row3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Recovery = new QPushButton(groupBox_Backups);
    pushButton_Recovery->setObjectName(QStringLiteral("pushButton_Recovery"));
    pushButton_Recovery->setMinimumWidth(100);
    row3->addWidget(pushButton_Recovery);
    backupLayout->addLayout(row3);
    stack->addWidget(groupBox_Backups, 0);

    // System group: language; data accuracy and the set button.
    groupBox_System = new QGroupBox(content);
    groupBox_System->setObjectName(QStringLiteral("groupBox_System"));
    auto *systemLayout = new QVBoxLayout(groupBox_System);

    auto *row4 = new QHBoxLayout();
    label_Language = new QLabel(groupBox_System);
    label_Language->setObjectName(QStringLiteral("label_Language"));
    label_Language->setMinimumWidth(105);
    row4->addWidget(label_Language);
    comboBox_Language = new QComboBox(groupBox_System);
    comboBox_Language->setObjectName(QStringLiteral("comboBox_Language"));
    comboBox_Language->setFixedWidth(110);
    row4->addWidget(comboBox_Language);
    row4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    systemLayout->addLayout(row4);

    auto *row5 = new QHBoxLayout();
    label_DataNumber = new QLabel(groupBox_System);
    label_DataNumber->setObjectName(QStringLiteral("label_DataNumber"));
    row5->addWidget(label_DataNumber);
    comboBox_DataNumber = new QComboBox(groupBox_System);
    comboBox_DataNumber->setObjectName(QStringLiteral("comboBox_DataNumber"));
    comboBox_DataNumber->setMinimumWidth(60);
    comboBox_DataNumber->setMaximumWidth(80);
    row5->addWidget(comboBox_DataNumber);
    row5->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Set = new QPushButton(groupBox_System);
    pushButton_Set->setObjectName(QStringLiteral("pushButton_Set"));
    pushButton_Set->setMinimumWidth(100);
    row5->addWidget(pushButton_Set);
    systemLayout->addLayout(row5);
    // Stretch 4 against 0 for the backup group gives the system group the spare height.
    stack->addWidget(groupBox_System, 4);

    // clicked fires only on user clicks, not on setChecked, so the handler's own reverts and
    // setSettings do not re-enter it.
    connect(checkBox_AutoBackup, &QCheckBox::clicked, this, &SystemSet::pt_AutoBackup_clicked);
    connect(pushButton_Select1, &QPushButton::clicked, this, &SystemSet::pt_Select1_clicked);
    connect(pushButton_Backups, &QPushButton::clicked, this, &SystemSet::pt_Backups_clicked);
    connect(pushButton_Recovery, &QPushButton::clicked, this, &SystemSet::pt_Recovery_clicked);
    connect(pushButton_Set, &QPushButton::clicked, this, &SystemSet::pt_Set_clicked);

    // Runs last, after every widget it sets exists.
    retranslateUi();
}

void SystemSet::retranslateUi()
{
    setWindowTitle(QStringLiteral("SystemSet"));
    groupBox_Backups->setTitle(tr("备份设置"));
    checkBox_AutoBackup->setText(tr("自动备份"));
    label_BackupsCycle->setText(tr("备份周期："));
    labelBackupsCycle1->setText(tr("天"));
    label_BackupPath->setText(tr("备份路径："));
    pushButton_Select1->setText(tr("选择"));
    pushButton_Backups->setText(tr("备份"));
    pushButton_Recovery->setText(tr("恢复"));
    groupBox_System->setTitle(tr("系统参数"));
    label_Language->setText(tr("语言："));
    label_DataNumber->setText(tr("数据精度："));
    pushButton_Set->setText(tr("设置"));
}

void SystemSet::retranslate()
{
    // The cycle field keeps what it shows: a language switch changes no setting.
    retranslateUi();
}

QString SystemSet::languageInUse(const QString &stored)
{
    // Example: "中文" gives "中文"; "English", "" or any other word gives "English".
    return stored == QStringLiteral("中文") ? QStringLiteral("中文") : QStringLiteral("English");
}

void SystemSet::setSettings(SettingsRecord *settings)
{
    m_settings = settings;
    if (!m_settings)
        return;
    checkBox_AutoBackup->setChecked(m_settings->autoBackup);
    lineEdit_BackupsCycle->setText(QString::number(m_settings->backupCycle));
    lineEdit_BackupPath->setText(m_settings->backupPath);
    // The mapped word is always in m_languages, so indexOf yields 0 or 1, never -1.
    comboBox_Language->setCurrentIndex(m_languages.indexOf(languageInUse(m_settings->systemLanguage)));
    // Clamps a stored accuracy to 0..6: 9 shows as 6, and -1 as 0.
    comboBox_DataNumber->setCurrentIndex(qBound(0, m_settings->dataAccuracy, m_accuracies.size() - 1));
    // The path field is editable only while automatic backup is on.
    lineEdit_BackupPath->setEnabled(m_settings->autoBackup);
}

void SystemSet::pt_AutoBackup_clicked()
{
    if (!m_settings)
        return;
    // By the time clicked arrives, the box already shows its new state.
    const bool checked = checkBox_AutoBackup->isChecked();
    const int cycle = lineEdit_BackupsCycle->text().toInt();
    // A zero cycle, which includes empty or non-numeric text, rejects the click in either
    // direction by restoring the earlier state.
    if (cycle == 0) {
        checkBox_AutoBackup->setChecked(!checked);
        Messages::inform(this, warningTitle(), tr("备份周期不能为0！"));
        return;
    }
    // Only switching on needs a directory, and this checks the stored path, not the field's text.
    if (checked && (m_settings->backupPath.isEmpty() || !QDir(m_settings->backupPath).exists())) {
        checkBox_AutoBackup->setChecked(false);
        Messages::inform(this, infoTitle(), tr("备份路径不存在！"));
        return;
    }
    lineEdit_BackupPath->setEnabled(checked);
    // The record changes only after both writes succeed; the first failed write skips the rest.
    if (!writeSystemFlag(QStringLiteral("AutoBackup"), checked))
        return;
    if (!writeSystemSetting(QStringLiteral("BackupCycle"), QString::number(cycle)))
        return;
    m_settings->autoBackup = checked;
    m_settings->backupCycle = cycle;
}

void SystemSet::pt_Select1_clicked()
{
    Messages::FileRequest request;
    request.kind = Messages::FileKind::Directory;
    // The literal caption is used unless setDirectoryCaptionTranslated(true) was called.
    request.caption = m_translatedCaption ? tr("选择目录") : QStringLiteral("选择目录");
    request.directory = QStringLiteral("./");
    const QString directory = Messages::chooseFile(this, request);
    // An empty result means the chooser was cancelled; nothing changes.
    if (directory.isEmpty())
        return;
    // The field shows the choice even when saving it fails; the record follows only on success.
    lineEdit_BackupPath->setText(directory);
    if (writeSystemSetting(QStringLiteral("BackupPath"), directory) && m_settings)
        m_settings->backupPath = directory;
}

void SystemSet::pt_Backups_clicked()
{
    // Uses the field's text, not the stored path.
    const QString directory = lineEdit_BackupPath->text();
    if (directory.isEmpty()) {
        Messages::inform(this, warningTitle(), tr("请选择备份路径！"));
        return;
    }
    if (!QDir(directory).exists()) {
        Messages::inform(this, infoTitle(), tr("备份失败：路径不存在！"));
        return;
    }
    // Backup::targetPath derives the file name from the directory and the current time.
    const QString target = Backup::targetPath(directory, QDateTime::currentDateTime());
    qDebug() << target;
    QString why;
    if (!Backup::copyDatabase(target, &why)) {
        qDebug() << "备份失败！" << why;
        Messages::inform(this, infoTitle(), tr("备份失败！"));
        return;
    }
    // The recorded backup time is read after the copy finishes. It is stored as text in yyyy-MM-dd
    // hh:mm:ss form and kept as a QDateTime in the record.
    const QDateTime now = QDateTime::currentDateTime();
    if (writeSystemSetting(QStringLiteral("BackupTime"), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        && m_settings)
        m_settings->backupTime = now;
    // The success box depends only on the copy, not on saving the time.
    Messages::inform(this, infoTitle(), tr("备份成功！"));
}

void SystemSet::pt_Recovery_clicked()
{
    Messages::FileRequest request;
    request.kind = Messages::FileKind::Open;
    request.caption = tr("选择文件");
    request.directory = QStringLiteral("/");
    // Only .db3 files are offered, starting at the filesystem root.
    request.filter = QStringLiteral("Config Files (*.db3)");
    QString file = Messages::chooseFile(this, request);
    if (file.isEmpty())
        return;
    // The connection is closed before the file is replaced, and SQListOpen_signals below is
    // emitted on both outcomes so it is always reopened.
    emit SQListClose_signals();
    // Backslashes become forward slashes before the path reaches Backup::restoreDatabase.
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString why;
    if (Backup::restoreDatabase(file, &why)) {
        Messages::inform(this, infoTitle(), tr("恢复成功！"));
    } else {
        qDebug() << "恢复失败！" << why;
        Messages::inform(this, infoTitle(), tr("恢复失败！") + QLatin1Char('\n') + why);
    }
    emit SQListOpen_signals();
}

void SystemSet::pt_Set_clicked()
{
    const QString language = comboBox_Language->currentText();
    // The box holds only "0" to "6", so toInt gives 0..6.
    const int accuracy = comboBox_DataNumber->currentText().toInt();
    // The language signal goes out before any write and whatever the writes return; without a
    // record, nothing is emitted and the failure box shows.
    if (m_settings && language != m_settings->systemLanguage)
        emit Language_signals(language);
    // DataAccuracy is written first. If that fails, SystemLanguage is not written; if only the
    // second write fails, the record keeps its old values.
    if (m_settings && writeSystemSetting(QStringLiteral("DataAccuracy"), QString::number(accuracy))
        && writeSystemSetting(QStringLiteral("SystemLanguage"), language)) {
        m_settings->systemLanguage = language;
        m_settings->dataAccuracy = accuracy;
        Messages::inform(this, warningTitle(), tr("设置成功！"));
    } else {
        Messages::inform(this, warningTitle(), tr("设置失败！"));
    }
}
