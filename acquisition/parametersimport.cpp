/*
 * Imports recorded sample files, one per selected device, and stores them through RecordImport.
 * setSettings reads the device count, makes the import plan and replaces the per-device drivers;
 * the three choice buttons store one path per row. pt_OK_clicked checks the plan and the drivers,
 * then starts the import as background work with copies of the plan, the drivers and the files and
 * a shared progress counter, which a timer polls into a wait box. importDone tears that down and
 * reports the outcome. While isImporting() holds, setSettings, file choice, OK and reject do
 * nothing.
 */
#include "parametersimport.h"

#include "instruments/collection.h"
#include "services/driversource.h"
#include "store/settingsrecord.h"
#include "store/timing.h"
#include "widgets/form.h"
#include "widgets/messages.h"
#include "widgets/qwaiting.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
// Fixed width of the three choice buttons, so their rows line up.
constexpr int ChoiceButtonWidth = 80;
} // namespace

ParametersImport::ParametersImport(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    m_hintTitle = tr("提示");
    m_warningTitle = tr("警告");
    // The timer runs only between pt_OK_clicked and importDone and refreshes the wait box's
    // percentage.
    connect(&m_progressTimer, &QTimer::timeout, this, &ParametersImport::showProgress);
}

ParametersImport::~ParametersImport() = default;

void ParametersImport::setupUi()
{
    setObjectName(QStringLiteral("ParametersImport"));
    resize(480, 251);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/Parameters.png")));
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    verticalLayout = Form::make<QVBoxLayout>(this, "verticalLayout");
    verticalLayout->setSpacing(15);
    verticalLayout->setContentsMargins(15, 15, 15, 15);

    // Pointers to the member fields let one loop build the three alike rows and store each widget
    // in its own field.
    QHBoxLayout **rows[] = {&horizontalLayout_Name1, &horizontalLayout_Name2, &horizontalLayout_Name3};
    QLabel **labels[] = {&label_Name1, &label_Name2, &label_Name3};
    QLineEdit **edits[] = {&lineEdit_Name1, &lineEdit_Name2, &lineEdit_Name3};
    QPushButton **buttons[] = {&pushButton_Choice1, &pushButton_Choice2, &pushButton_Choice3};
    for (int n = 0; n < 3; ++n) {
        const QByteArray number = QByteArray::number(n + 1);
        auto *row = new QHBoxLayout();
        row->setObjectName(QLatin1String("horizontalLayout_Name" + number));
        row->setSpacing(5);
        *labels[n] = Form::make<QLabel>(this, ("label_Name" + number).constData());
        *edits[n] = Form::make<QLineEdit>(this, ("lineEdit_Name" + number).constData());
        (*edits[n])->setReadOnly(true); // shows the chosen file; never read back
        *buttons[n] = Form::make<QPushButton>(this, ("pushButton_Choice" + number).constData());
        (*buttons[n])->setFixedWidth(ChoiceButtonWidth);
        row->addWidget(*labels[n]);
        row->addWidget(*edits[n]);
        row->addWidget(*buttons[n]);
        verticalLayout->addLayout(row);
        *rows[n] = row;
    }
    // Rows 2 and 3 stay disabled until setSettings finds a second or third device.
    pushButton_Choice2->setEnabled(false);
    pushButton_Choice3->setEnabled(false);

    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setContentsMargins(4, 4, 4, 4);
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_OK = Form::make<QPushButton>(this, "pushButton_OK");
    horizontalLayout_4->addWidget(pushButton_OK);
    pushButton_OK->setDefault(true); // Enter accepts the form, after its checks
    verticalLayout->addLayout(horizontalLayout_4);

    retranslateUi();

    connect(pushButton_Choice1, &QPushButton::clicked, this, &ParametersImport::pt_Set1_clicked);
    connect(pushButton_Choice2, &QPushButton::clicked, this, &ParametersImport::pt_Set2_clicked);
    connect(pushButton_Choice3, &QPushButton::clicked, this, &ParametersImport::pt_Set3_clicked);
    connect(pushButton_OK, &QPushButton::clicked, this, &ParametersImport::pt_OK_clicked);
}

void ParametersImport::retranslateUi()
{
    setWindowTitle(tr("数据导入"));
    for (QLabel *label : {label_Name1, label_Name2, label_Name3})
        label->setText(tr("文件名："));
    for (QPushButton *button : {pushButton_Choice1, pushButton_Choice2, pushButton_Choice3})
        button->setText(tr("选择"));
    pushButton_OK->setText(tr("确定"));
}

void ParametersImport::setSettings(SettingsRecord *settings)
{
    // Ignored while an import runs, so the drivers handed to the running work are not disposed
    // under it.
    if (!settings || isImporting())
        return;
    m_settings = settings;
    m_deviceCount = settings->selectedDevices.size();
    m_projectCount = settings->projectNames.size();
    m_devices = settings->selectedDevices;
    m_plan = RecordImport::makePlan(*settings);

    // The previous drivers go back to the work object before new ones are made, one per device in
    // device order; a model with no driver leaves a null entry that pt_OK_clicked refuses.
    for (Collection *driver : qAsConst(m_drivers))
        m_work.dispose(driver);
    m_drivers.clear();
    for (const DeviceRecord &device : qAsConst(m_devices))
        m_drivers.append(m_work.adopt(DriverSource::create(device.model)));

    // Example: two devices enable the second choice button and leave the third disabled.
    pushButton_Choice2->setEnabled(m_deviceCount > 1);
    pushButton_Choice3->setEnabled(m_deviceCount > 2);
}

void ParametersImport::pt_Set1_clicked() { chooseFile(0); }
void ParametersImport::pt_Set2_clicked() { chooseFile(1); }
void ParametersImport::pt_Set3_clicked() { chooseFile(2); }

void ParametersImport::chooseFile(int position)
{
    if (isImporting())
        return;
    Messages::FileRequest request;
    request.kind = Messages::FileKind::Open;
    request.caption = tr("选择文件");
    request.directory = QStringLiteral("./");
    request.filter = QStringLiteral("Text files (*.csv)");
    const QString path = Messages::chooseFile(this, request);
    if (path.isEmpty())
        return; // cancelled: the file chosen before stays
    // The path is kept per row position, the same index the device has in the run.
    m_files[position] = path;
    QLineEdit *edits[] = {lineEdit_Name1, lineEdit_Name2, lineEdit_Name3};
    edits[position]->setText(QFileInfo(path).fileName());
}

void ParametersImport::pt_OK_clicked()
{
    if (!m_settings || isImporting())
        return;
    // Refused before any file is opened: steps under a millisecond cannot be taken.
    if (m_plan.stepMs <= 0) {
        Messages::inform(this, m_warningTitle, tr("扫描间隔小于1毫秒，无法导入数据！"));
        return;
    }
    // Every device needs a driver; the first one without a driver stops the import before it
    // starts.
    for (int i = 0; i < m_deviceCount; ++i) {
        if (!m_drivers.value(i)) {
            Messages::inform(this, m_warningTitle, tr("设备型号没有可用的驱动：") + m_devices.at(i).model);
            return;
        }
    }

    QStringList files;
    // One file per device, in device order: the path last chosen on that row.
    for (int i = 0; i < m_deviceCount; ++i)
        files << m_files[i];
    // The work gets copies, so it never reads the dialog's members while it runs.
    const RecordImport::Plan plan = m_plan;
    const QList<Collection *> drivers = m_drivers;
    m_progress = std::make_shared<RecordImport::Progress>();
    // The worker holds its own reference to the counter, so it stays alive after importDone drops
    // the dialog's reference.
    auto progress = m_progress;

    m_waitBox = std::make_unique<QWaiting>(this);
    // Shows 0% at once, before the timer's first tick.
    showProgress();
    m_waitBox->show();
    m_progressTimer.start(int(Timing::ms(Timing::ImportProgressPeriod)));

    m_work.start(
        [plan, drivers, files, progress](const DeviceWork::Token &token) {
            // The stop check lets the running import end early when the work is asked to stop;
            // that ends in Outcome::Stopped.
            return RecordImport::run(plan, drivers, files, progress.get(),
                                     [&token] { return token.stopRequested(); });
        },
        [this](const RecordImport::Result &result) { importDone(result); });
}

void ParametersImport::showProgress()
{
    if (!m_waitBox || !m_progress)
        return;
    const qint64 done = m_progress->steps.load(std::memory_order_relaxed);
    // Example: 250 of 1000 steps done shows 25%; the result is bounded to 0–100, and a plan of
    // zero steps shows 0 instead of dividing by zero.
    const int percent = m_plan.steps > 0 ? int(qBound<qint64>(0, done * 100 / m_plan.steps, 100)) : 0;
    m_waitBox->setText(tr("数据导入中...%1%").arg(percent));
}

void ParametersImport::importDone(const RecordImport::Result &result)
{
    // The progress display is removed before any message box is shown.
    m_progressTimer.stop();
    if (m_waitBox)
        m_waitBox->close();
    m_waitBox.reset();
    m_progress.reset();

    using RecordImport::Outcome;
    switch (result.outcome) {
    case Outcome::Stored:
        Messages::inform(this, m_hintTitle, tr("数据保存成功！"));
        accept();
        return;
    case Outcome::FileRefused:
        Messages::inform(this, m_warningTitle, tr("未检测到通道！"));
        return;
    case Outcome::LineTooLong:
        Messages::inform(this, m_warningTitle,
                         tr("文件“%1”中有一行过长，不是记录文件，未导入任何数据。")
                             .arg(QFileInfo(m_files[qBound(0, result.device, 2)]).fileName()));
        return;
    case Outcome::NotRegularFile:
        Messages::inform(this, m_warningTitle,
                         tr("“%1”不是普通文件（可能是管道、设备或文件夹），不是记录文件，未导入任何数据。")
                             .arg(QFileInfo(m_files[qBound(0, result.device, 2)]).fileName()));
        return;
    case Outcome::RecordMissing:
        Messages::inform(this, m_warningTitle, tr("采集数据不匹配，未能保存数据！"));
        return;
    case Outcome::SampleRefused:
        Messages::inform(this, m_warningTitle, tr("采集数据保存失败！"));
        return;
    case Outcome::ProjectRefused:
        Messages::inform(this, m_warningTitle, tr("数据保存失败！"));
        return;
    case Outcome::DatabaseUnavailable:
        Messages::inform(this, m_warningTitle, tr("打开数据库失败！"));
        return;
    // A stopped import ends without a message and leaves the dialog open.
    case Outcome::Stopped:
        return;
    }
}

void ParametersImport::reject()
{
    if (isImporting())
        return; // the import ends first; it cannot be left half done
    QDialog::reject();
}
