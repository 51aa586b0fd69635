/*
 * Builds the first wizard step's form in code and turns it into acquisition settings. The two
 * count boxes run from index 0 to 2, meaning one to three, and their index decides which name and
 * device rows are enabled and how many of them currentChoice reads. setSettings must come first:
 * it stores the record, fills the mode box and calls cb_Mode_clicked once to offer devices, and
 * pt_OK_clicked does nothing while the record is null. OK passes the gathered choice to
 * Acquisition::checkModeChoice, shows its message on failure, and otherwise writes the plan into
 * the record and accepts.
 */
#include "parametersmode.h"

#include "acquisitionplan.h"

#include "widgets/messages.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Creates a parentless-layout label under the dialog with the object name given, so setupUi can
// place it in the grid afterwards.
QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// The 150 pixel minimum fits device entries; the two count boxes lower it to 80 after their items
// are added.
QComboBox *comboBox(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setMinimumWidth(150);
    return c;
}

// Earliest accepted moment is midnight of 2020-01-01; a "now" earlier than that is raised to it by
// the edit.
QDateTimeEdit *dateTimeEdit(QWidget *parent, const char *name, const QDateTime &now)
{
    auto *e = new QDateTimeEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    e->setMinimumDateTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0, 0)));
    e->setDateTime(now);
    return e;
}

} // namespace

ParametersMode::ParametersMode(QWidget *parent, Acquisition::Edition edition)
    : QDialog(parent), m_edition(edition)
{
    setupUi();
    m_title = tr("警告");
    m_modes = QStringList{Acquisition::onlineMode(), Acquisition::importMode()};
}

void ParametersMode::setupUi()
{
    setObjectName(QStringLiteral("ParametersMode"));
    resize(800, 408);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/Parameters.png")));
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(15);
    verticalLayout->setContentsMargins(15, 15, 15, 15);
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(10);
    gridLayout->setVerticalSpacing(15);

    // The mode box stays empty here; setSettings fills it from m_modes.
    label_Mode = label(this, "label_Mode");
    comboBox_Mode = comboBox(this, "comboBox_Mode");
    label_Project = label(this, "label_Project");
    comboBox_Project = comboBox(this, "comboBox_Project");
    label_Device = label(this, "label_Device");
    comboBox_Device = comboBox(this, "comboBox_Device");
    // The lite program names the counts through its translation; the full one
    // puts the digits in as they are.
    for (QComboBox *count : {comboBox_Project, comboBox_Device}) {
        // Index n-1 stands for n, so index 0 is one project or one device; the enable slots and
        // currentChoice rely on this mapping.
        for (int n = 1; n <= 3; ++n)
            count->addItem(m_edition == Acquisition::Edition::Lite ? QString() : QString::number(n));
        count->setMinimumWidth(80);
    }
    gridLayout->addWidget(label_Mode, 0, 0);
    gridLayout->addWidget(comboBox_Mode, 0, 1);
    gridLayout->addWidget(label_Project, 0, 2);
    gridLayout->addWidget(comboBox_Project, 0, 3);
    gridLayout->addWidget(label_Device, 0, 4);
    gridLayout->addWidget(comboBox_Device, 0, 5);

    label_Project1 = label(this, "label_Project1");
    label_Name1 = label(this, "label_Name1");
    lineEdit_Name1 = new QLineEdit(this);
    lineEdit_Name1->setObjectName(QStringLiteral("lineEdit_Name1"));
    label_Device1 = label(this, "label_Device1");
    comboBox_Device1 = comboBox(this, "comboBox_Device1");
    label_Project2 = label(this, "label_Project2");
    label_Name2 = label(this, "label_Name2");
    lineEdit_Name2 = new QLineEdit(this);
    lineEdit_Name2->setObjectName(QStringLiteral("lineEdit_Name2"));
    label_Device2 = label(this, "label_Device2");
    comboBox_Device2 = comboBox(this, "comboBox_Device2");
    label_Project3 = label(this, "label_Project3");
    label_Name3 = label(this, "label_Name3");
    lineEdit_Name3 = new QLineEdit(this);
    lineEdit_Name3->setObjectName(QStringLiteral("lineEdit_Name3"));
    label_Device3 = label(this, "label_Device3");
    comboBox_Device3 = comboBox(this, "comboBox_Device3");
    // Each row lists its widgets in column order: project label, name label, name edit spanning
    // two columns, device label, device box.
    const QList<QList<QWidget *>> rows = {
        {label_Project1, label_Name1, lineEdit_Name1, label_Device1, comboBox_Device1},
        {label_Project2, label_Name2, lineEdit_Name2, label_Device2, comboBox_Device2},
        {label_Project3, label_Name3, lineEdit_Name3, label_Device3, comboBox_Device3},
    };
    for (int r = 0; r < rows.size(); ++r) {
        gridLayout->addWidget(rows[r][0], r + 1, 0);
        gridLayout->addWidget(rows[r][1], r + 1, 1, Qt::AlignRight);
        gridLayout->addWidget(rows[r][2], r + 1, 2, 1, 2);
        gridLayout->addWidget(rows[r][3], r + 1, 4);
        gridLayout->addWidget(rows[r][4], r + 1, 5);
    }
    // Only the first row starts enabled, matching index 0 of both count boxes; the count signals
    // are connected after the items are added, so nothing else sets this initial state.
    for (QWidget *w : {static_cast<QWidget *>(lineEdit_Name2), static_cast<QWidget *>(comboBox_Device2),
                       static_cast<QWidget *>(lineEdit_Name3), static_cast<QWidget *>(comboBox_Device3)})
        w->setEnabled(false);

    // Both edits start at the same second, so an untouched import span is empty.
    QDateTime now = QDateTime::currentDateTime();
    // Zeroing the milliseconds keeps the stored value equal to what the seconds-only display
    // format shows.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    label_Start = label(this, "label_Start");
    dateTimeEdit_Start = dateTimeEdit(this, "dateTimeEdit_Start", now);
    label_End = label(this, "label_End");
    dateTimeEdit_End = dateTimeEdit(this, "dateTimeEdit_End", now);
    gridLayout->addWidget(label_Start, 4, 0);
    gridLayout->addWidget(dateTimeEdit_Start, 4, 1, 1, 2);
    gridLayout->addWidget(label_End, 4, 3);
    gridLayout->addWidget(dateTimeEdit_End, 4, 4, 1, 2);
    verticalLayout->addLayout(gridLayout);
    verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_OK"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_OK = new QPushButton(this);
    pushButton_OK->setObjectName(QStringLiteral("pushButton_OK"));
    pushButton_OK->setMinimumWidth(120);
    buttons->addWidget(pushButton_OK);
    pushButton_OK->setDefault(true); // Enter accepts the form, after its checks
    verticalLayout->addLayout(buttons);

    // In the Lite edition this also gives the empty count items their translated text, so it must
    // run after the items exist.
    retranslateUi();

    // Connected last so that building and translating the boxes triggers none of the slots.
    connect(comboBox_Mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ParametersMode::cb_Mode_clicked);
    connect(comboBox_Device, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ParametersMode::cb_Device_clicked);
    connect(comboBox_Project, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ParametersMode::cb_Project_clicked);
    connect(pushButton_OK, &QPushButton::clicked, this, &ParametersMode::pt_OK_clicked);
}

void ParametersMode::retranslateUi()
{
    setWindowTitle(tr("采集参数"));
    label_Mode->setText(tr("采集方式："));
    label_Project->setText(tr("项目个数："));
    label_Device->setText(tr("采集器个数："));
    label_Project1->setText(tr("项目信息1："));
    label_Project2->setText(tr("项目信息2："));
    label_Project3->setText(tr("项目信息3："));
    for (QLabel *name : {label_Name1, label_Name2, label_Name3})
        name->setText(tr("项目名称："));
    label_Device1->setText(tr("采集器1："));
    label_Device2->setText(tr("采集器2："));
    label_Device3->setText(tr("采集器3："));
    label_Start->setText(tr("采集开始时间："));
    label_End->setText(tr("采集结束时间："));
    pushButton_OK->setText(tr("下一步"));
    // Only the Lite edition replaces the texts; the full edition keeps the digits set in setupUi.
    if (m_edition == Acquisition::Edition::Lite) {
        const QStringList counts = {tr("1"), tr("2"), tr("3")};
        for (QComboBox *count : {comboBox_Project, comboBox_Device})
            for (int i = 0; i < counts.size(); ++i)
                count->setItemText(i, counts.at(i));
    }
}

void ParametersMode::setSettings(SettingsRecord *settings)
{
    m_settings = settings;
    // Clearing and refilling would emit currentIndexChanged with -1 and then 0; the blocker
    // suppresses both, and the slot is called once explicitly with the final index.
    const QSignalBlocker block(comboBox_Mode);
    comboBox_Mode->clear();
    for (const QString &mode : m_modes)
        comboBox_Mode->addItem(Acquisition::modeDisplay(mode));
    comboBox_Mode->setCurrentIndex(0);
    cb_Mode_clicked(0);
}

// Rebuilds the three device boxes from scratch, so a mode change discards any earlier device
// selection.
void ParametersMode::cb_Mode_clicked(int index)
{
    for (QComboBox *box : {comboBox_Device1, comboBox_Device2, comboBox_Device3})
        box->clear();
    m_offered.clear();
    // m_modes.value returns an empty string for an index out of range such as -1, which falls
    // through to the online branch.
    if (m_modes.value(index) == Acquisition::importMode()) {
        // An import reads the files of any registered device.
        if (!selectAcquisitionDevices(m_offered, QString())) {
            // A failed selection leaves the offered list and all three device boxes empty.
            m_offered.clear();
            return;
        }
    } else if (m_settings) {
        // Without a record the online mode offers nothing.
        m_offered = m_settings->connectedDevices;
    }
    // Every device box receives the same entries in the order of m_offered, so a box index is also
    // an index into that list.
    for (const DeviceRecord &device : m_offered)
        for (QComboBox *box : {comboBox_Device1, comboBox_Device2, comboBox_Device3})
            box->addItem(Acquisition::deviceEntry(device));
}

// Index 0 leaves only the first box enabled, 1 enables the second, 2 enables all three; values
// outside 0..2 change nothing.
void ParametersMode::cb_Device_clicked(int index)
{
    if (index < 0 || index > 2)
        return;
    comboBox_Device2->setEnabled(index >= 1);
    comboBox_Device3->setEnabled(index >= 2);
}

// Same mapping as cb_Device_clicked, applied to the second and third name edits.
void ParametersMode::cb_Project_clicked(int index)
{
    if (index < 0 || index > 2)
        return;
    lineEdit_Name2->setEnabled(index >= 1);
    lineEdit_Name3->setEnabled(index >= 2);
}

Acquisition::ModeChoice ParametersMode::currentChoice() const
{
    Acquisition::ModeChoice choice;
    choice.mode = m_modes.value(comboBox_Mode->currentIndex());
    choice.start = dateTimeEdit_Start->dateTime();
    choice.end = dateTimeEdit_End->dateTime();
    const QList<QLineEdit *> names = {lineEdit_Name1, lineEdit_Name2, lineEdit_Name3};
    // Reads only the names the project count covers: with index 1, two names are taken, whatever
    // the third edit holds.
    for (int k = 0; k <= comboBox_Project->currentIndex() && k < names.size(); ++k)
        choice.names << names.at(k)->text();
    // Passed along so the checker can resolve the device indices below against the same list the
    // boxes show.
    choice.offered = m_offered;
    const QList<QComboBox *> devices = {comboBox_Device1, comboBox_Device2, comboBox_Device3};
    // Stores box indices, not records: device count index 2 with boxes at 0, 3 and 1 gives {0, 3,
    // 1}; an empty box contributes -1.
    for (int i = 0; i <= comboBox_Device->currentIndex() && i < devices.size(); ++i)
        choice.devices << devices.at(i)->currentIndex();
    return choice;
}

void ParametersMode::pt_OK_clicked()
{
    if (!m_settings)
        return;
    const Acquisition::ModeChoice choice = currentChoice();
    Acquisition::ModePlan plan;
    QString message;
    // On failure the dialog stays open with the input unchanged and the record untouched.
    if (!Acquisition::checkModeChoice(choice, plan, message)) {
        Messages::inform(this, m_title, message);
        return;
    }
    // Any device count other than one adds a notice before the record is written; the notice does
    // not stop the accept.
    if (plan.devices.size() != 1)
        Messages::inform(this, m_title, tr("采集设备参数将以第一台设备为准！"));
    Acquisition::applyModePlan(plan, *m_settings);
    accept();
}
