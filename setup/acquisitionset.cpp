/*
 * A dialog that connects to one acquisition instrument over a serial port or TCP, reads its
 * hardware settings into the right-hand form, writes edited settings back and searches for the
 * baud rate it answers at. The model box chooses a description (Mode_clicked), which fills the
 * rate and filter lists and enables fields. The driver is built only when a connect or test first
 * needs it. Each device action shows a busy box and runs on m_work through startWorker, and
 * therad_slots receives its result, fills the form and restores the buttons for that task.
 * m_driver, m_link and m_connecting carry the state between these steps, and the dialog refuses to
 * close while a worker runs or a link is open.
 */
#include "acquisitionset.h"

#include "instruments/collection.h"
#include "services/driversource.h"
#include "services/serialports.h"
#include "store/netaddress.h"
#include "store/timing.h"
#include "store/utilities.h"
#include "widgets/form.h"
#include "widgets/messages.h"
#include "widgets/qwaiting.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

AcquisitionSet::AcquisitionSet(QWidget *parent, QSize formSize)
    : QDialog(parent)
    , m_formSize(formSize)
{
    setupUi();
    // No driver yet: prepareDriver builds one for the chosen model on the first connect or baud
    // test.
    m_driver = nullptr;

    // Adding the first model moves the empty box from index -1 to 0 and emits currentIndexChanged.
    // The connection made in setupUi then runs Mode_clicked for that model, which sets the button
    // states from its description.
    comboBox_Mode->addItems(enabledModels());
    // With no model offered there is nothing to describe or drive, so every device action stays
    // off.
    if (comboBox_Mode->count() == 0) {
        pushButton_Com->setEnabled(false);
        pushButton_TCP->setEnabled(false);
        pushButton_Test->setEnabled(false);
        pushButton_Set->setEnabled(false);
    }

    // 254 addresses, 0 to 253, each as two lowercase hex digits: 10 gives "0a" and 253 gives "fd".
    for (int i = 0; i < 254; ++i)
        comboBox_Address->addItem(QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')));

    const QStringList ports = serialPortNames();
    comboBox_Com->addItems(ports);
    // The second listed port is preselected when there are at least two; with one port or none, no
    // port is current.
    comboBox_Com->setCurrentIndex(ports.size() >= 2 ? 1 : -1);
}

// The driver goes with m_work: closed first when its link is still open, or
// by a worker still running once that one ends.
AcquisitionSet::~AcquisitionSet() = default;

void AcquisitionSet::setupUi()
{
    setObjectName(QStringLiteral("AcquisitionSetClass"));
    // The caller's form size is the dialog's initial size.
    resize(m_formSize);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/AcquisitionDevices.png")));
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    horizontalLayout = Form::make<QHBoxLayout>(this, "horizontalLayout");
    horizontalLayout->setSpacing(15);
    horizontalLayout->setContentsMargins(15, 15, 15, 15);

    // A maxLength of 0 keeps QLineEdit's default limit, so the connection IP field is unlimited
    // while ports take at most 6 characters and the settings IP and mask take 15.
    auto edit = [](QWidget *parent, const char *name, const QString &text, int maxLength) {
        auto *e = Form::make<QLineEdit>(parent, name);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        e->setText(text);
        return e;
    };

    groupBox_Connect = Form::make<QGroupBox>(this, "groupBox_Connect");
    gridLayout = Form::make<QGridLayout>(groupBox_Connect, "gridLayout");
    QWidget *g = groupBox_Connect;
    label_Mode = Form::make<QLabel>(g, "label_Mode");
    comboBox_Mode = Form::make<QComboBox>(g, "comboBox_Mode");
    label_Com = Form::make<QLabel>(g, "label_Com");
    comboBox_Com = Form::make<QComboBox>(g, "comboBox_Com");
    label_BaudRate = Form::make<QLabel>(g, "label_BaudRate");
    comboBox_BaudRate = Form::make<QComboBox>(g, "comboBox_BaudRate");
    pushButton_Test = Form::make<QPushButton>(g, "pushButton_Test");
    pushButton_Com = Form::make<QPushButton>(g, "pushButton_Com");
    label_IP = Form::make<QLabel>(g, "label_IP");
    lineEdit_IP = edit(g, "lineEdit_IP", QStringLiteral("192.168.1.150"), 0);
    label_Port = Form::make<QLabel>(g, "label_Port");
    lineEdit_Port = edit(g, "lineEdit_Port", QStringLiteral("5000"), 6);
    pushButton_TCP = Form::make<QPushButton>(g, "pushButton_TCP");
    gridLayout->addWidget(label_Mode, 0, 0);
    gridLayout->addWidget(comboBox_Mode, 0, 1);
    gridLayout->addWidget(label_Com, 1, 0);
    gridLayout->addWidget(comboBox_Com, 1, 1);
    gridLayout->addWidget(label_BaudRate, 2, 0);
    gridLayout->addWidget(comboBox_BaudRate, 2, 1);
    gridLayout->addWidget(pushButton_Test, 3, 0);
    gridLayout->addWidget(pushButton_Com, 3, 1);
    gridLayout->addWidget(label_IP, 4, 0);
    gridLayout->addWidget(lineEdit_IP, 4, 1);
    gridLayout->addWidget(label_Port, 5, 0);
    gridLayout->addWidget(lineEdit_Port, 5, 1);
    gridLayout->addWidget(pushButton_TCP, 6, 1);
    horizontalLayout->addWidget(groupBox_Connect);

    groupBox_Set = Form::make<QGroupBox>(this, "groupBox_Set");
    gridLayout_2 = Form::make<QGridLayout>(groupBox_Set, "gridLayout_2");
    g = groupBox_Set;
    label_Serial = Form::make<QLabel>(g, "label_Serial");
    lineEdit_Serial = edit(g, "lineEdit_Serial", QString(), 300);
    lineEdit_Serial->setEnabled(false);
    label_Version = Form::make<QLabel>(g, "label_Version");
    lineEdit_Version = edit(g, "lineEdit_Version", QString(), 6);
    lineEdit_Version->setEnabled(false);
    label_Address = Form::make<QLabel>(g, "label_Address");
    comboBox_Address = Form::make<QComboBox>(g, "comboBox_Address");
    label_SetBaudRate = Form::make<QLabel>(g, "label_SetBaudRate");
    comboBox_SetBaudRate = Form::make<QComboBox>(g, "comboBox_SetBaudRate");
    label_SetIP = Form::make<QLabel>(g, "label_SetIP");
    lineEdit_SetIP = edit(g, "lineEdit_SetIP", QStringLiteral("192.168.1.150"), 15);
    label_SetMask = Form::make<QLabel>(g, "label_SetMask");
    lineEdit_SetMask = edit(g, "lineEdit_SetMask", QStringLiteral("255.255.255.0"), 15);
    label_SetPort = Form::make<QLabel>(g, "label_SetPort");
    lineEdit_SetPort = edit(g, "lineEdit_SetPort", QStringLiteral("5000"), 6);
    label_Filtering = Form::make<QLabel>(g, "label_Filtering");
    comboBox_Filtering = Form::make<QComboBox>(g, "comboBox_Filtering");
    pushButton_Set = Form::make<QPushButton>(g, "pushButton_Set");
    const QList<QPair<QLabel *, QWidget *>> rows{
        {label_Serial, lineEdit_Serial},       {label_Version, lineEdit_Version},
        {label_Address, comboBox_Address},     {label_SetBaudRate, comboBox_SetBaudRate},
        {label_SetIP, lineEdit_SetIP},         {label_SetMask, lineEdit_SetMask},
        {label_SetPort, lineEdit_SetPort},     {label_Filtering, comboBox_Filtering}};
    for (int r = 0; r < rows.size(); ++r) {
        gridLayout_2->addWidget(rows.at(r).first, r, 0);
        gridLayout_2->addWidget(rows.at(r).second, r, 1);
    }
    // The Set button goes below the eight label/field rows: rows.size() is 8, so it lands in row
    // 8, column 1.
    gridLayout_2->addWidget(pushButton_Set, rows.size(), 1);
    // Enter applies the settings (after their checks); it never reads the
    // device's settings over what was typed.
    pushButton_Set->setDefault(true);
    horizontalLayout->addWidget(groupBox_Set);

    retranslateUi();
    fitFields();

    // The slot gets the item text for the new index; a cleared box reports index -1, whose text is
    // empty, and Mode_clicked then skips the warning.
    connect(comboBox_Mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { Mode_clicked(comboBox_Mode->itemText(index)); });
    connect(pushButton_Test, &QPushButton::clicked, this, &AcquisitionSet::Test_clicked);
    connect(pushButton_Com, &QPushButton::clicked, this, &AcquisitionSet::Com_clicked);
    connect(pushButton_TCP, &QPushButton::clicked, this, &AcquisitionSet::Tcp_clicked);
    connect(pushButton_Set, &QPushButton::clicked, this, &AcquisitionSet::Set_clicked);
}

void AcquisitionSet::retranslateUi()
{
    setWindowTitle(tr("采集器设置"));
    groupBox_Connect->setTitle(tr("设备连接"));
    label_Mode->setText(tr("设备型号："));
    label_Com->setText(tr("串口号："));
    label_BaudRate->setText(tr("波特率："));
    pushButton_Test->setText(tr("波特率测试"));
    pushButton_Com->setText(tr("连接"));
    label_IP->setText(tr("IP地址："));
    label_Port->setText(tr("端口号："));
    pushButton_TCP->setText(tr("连接"));
    groupBox_Set->setTitle(tr("设备设置"));
    label_Serial->setText(tr("序列号："));
    label_Version->setText(tr("硬件版本："));
    label_Address->setText(tr("模块地址："));
    label_SetBaudRate->setText(tr("串口波特率："));
    label_SetIP->setText(tr("IP地址："));
    label_SetMask->setText(tr("子网掩码："));
    label_SetPort->setText(tr("端口地址："));
    label_Filtering->setText(tr("滤波次数："));
    pushButton_Set->setText(tr("设置"));
}

// Every field shows its longest content whole, in the dialog's font and in
// either language: addresses and masks, ports, and an instrument identity as
// long as a scanner's ("maker,model,serial,firmware").
void AcquisitionSet::fitFields()
{
    // The widest text an IPv4 address, mask or port can take sets each field's width.
    const QString address = QStringLiteral("255.255.255.255");
    const QString port = QStringLiteral("65535");
    for (QLineEdit *edit : {lineEdit_IP, lineEdit_SetIP, lineEdit_SetMask})
        Form::fitToText(edit, address);
    for (QLineEdit *edit : {lineEdit_Port, lineEdit_SetPort})
        Form::fitToText(edit, port);
    Form::fitToText(lineEdit_Serial, longestSerialNumber());
}

QString AcquisitionSet::longestSerialNumber()
{
    return QStringLiteral("FLUKE,1586A,3954012,1.00/1.10");
}

// --- Workers ---------------------------------------------------------------------

void AcquisitionSet::showWaitBox(const QString &text)
{
    // A new box replaces any earlier one; the unique_ptr deletes the previous box.
    m_waitBox = std::make_unique<QWaiting>(this);
    m_waitBox->setText(text);
    m_waitBox->show();
}

template <class Body>
void AcquisitionSet::startWorker(Task task, Body body)
{
    // The worker works on the driver that is current at start, so m_driver must already be set
    // (prepareDriver) before any task starts.
    Collection *driver = m_driver;
    // The worker's result reaches therad_slots together with the task that produced it, which
    // chooses the buttons to restore and the messages to show.
    m_work.start([driver, body] { return body(*driver); },
                 [this, task](const HardwareSettings::Result &result) { therad_slots(task, result); });
}

void AcquisitionSet::startConnect(Link link, const QString &address, const QString &param)
{
    // The link type, address and parameter are kept in members; m_connecting tells therad_slots
    // which button belongs to this attempt and which link to record on success.
    m_commType = link == Link::Network ? CommType::network() : CommType::serial();
    m_address = address;
    m_param = param;
    m_connecting = link;
    showWaitBox(tr("参数获取中，请稍等..."));
    // The lambda captures by value, so the member is copied into a local first.
    const QString commType = m_commType;
    startWorker(Task::Connect, [commType, address, param](Collection &d) {
        return HardwareSettings::connect(d, commType, address, param);
    });
}

void AcquisitionSet::startDisconnect()
{
    startWorker(Task::Disconnect, [](Collection &d) { return HardwareSettings::disconnect(d); });
}

QPushButton *AcquisitionSet::linkButton(Link link) const
{
    return link == Link::Network ? pushButton_TCP : pushButton_Com;
}

void AcquisitionSet::setConnectButtonsEnabled(bool enabled)
{
    pushButton_Com->setEnabled(enabled);
    pushButton_TCP->setEnabled(enabled);
    pushButton_Test->setEnabled(enabled);
    comboBox_Mode->setEnabled(enabled);
}

// --- Slots -----------------------------------------------------------------------

void AcquisitionSet::Mode_clicked(QString model)
{
    // A different model is not taken up while a task runs or the link is open, because changing
    // models disposes of the driver.
    if (workerRunning() || (m_driver && m_driver->isOpen()))
        return; // never replace a driver in use
    // The old driver is disposed of; the new model's driver is built later by prepareDriver.
    m_work.dispose(m_driver);
    m_driver = nullptr;
    m_description = DriverSource::describe(model);
    m_describedModel = model;
    comboBox_BaudRate->clear();
    comboBox_SetBaudRate->clear();
    comboBox_Filtering->clear();
    // Without a description the model has no driver, so the connect, test and set actions are all
    // turned off.
    const bool usable = m_description.has_value();
    pushButton_Com->setEnabled(usable);
    pushButton_TCP->setEnabled(usable);
    pushButton_Test->setEnabled(usable);
    pushButton_Set->setEnabled(usable);
    if (!usable) {
        // A cleared box calls with an empty model; the warning is shown only for a named model.
        if (!model.isEmpty())
            Messages::warn(this, tr("警告"), tr("设备型号没有可用的驱动：") + model);
        return;
    }
    const QStringList rates = m_description->baudRates;
    comboBox_BaudRate->addItems(rates);
    comboBox_SetBaudRate->addItems(rates);
    // 9600 is preselected for the connection when the model offers it; otherwise the first listed
    // rate stays current.
    if (rates.contains(QStringLiteral("9600")))
        comboBox_BaudRate->setCurrentText(QStringLiteral("9600"));
    comboBox_Filtering->addItems(m_description->filterCounts);
    const QList<bool> mask = m_description->hardwareMask;
    // The mask applies only with exactly six entries, in the order address, baud rate, IP, mask,
    // port, filter count. Any other size leaves each field's enabled state as it was.
    if (mask.size() == 6) {
        comboBox_Address->setEnabled(mask.at(0));
        comboBox_SetBaudRate->setEnabled(mask.at(1));
        lineEdit_SetIP->setEnabled(mask.at(2));
        lineEdit_SetMask->setEnabled(mask.at(3));
        lineEdit_SetPort->setEnabled(mask.at(4));
        comboBox_Filtering->setEnabled(mask.at(5));
    }
}

bool AcquisitionSet::prepareDriver()
{
    // At most one driver exists per chosen model; m_work takes ownership of it. When no driver
    // results, the user is warned and the caller stops.
    if (!m_driver && m_description)
        m_driver = m_work.adopt(DriverSource::create(m_describedModel));
    if (m_driver)
        return true;
    Messages::warn(this, tr("警告"), tr("设备型号没有可用的驱动：") + m_describedModel);
    return false;
}

void AcquisitionSet::Com_clicked()
{
    // The button toggles the serial link: it connects when closed and disconnects when serial. It
    // does nothing while a network link is open or a task runs.
    if (!m_description || workerRunning() || m_link == Link::Network)
        return;
    // A driver is needed only to open a link; a disconnect uses the existing one.
    if (m_link == Link::Closed && !prepareDriver())
        return;
    // The button stays off in both directions until therad_slots handles the result.
    pushButton_Com->setEnabled(false);
    if (m_link == Link::Closed) {
        pushButton_TCP->setEnabled(false);
        pushButton_Test->setEnabled(false);
        comboBox_Mode->setEnabled(false);
        // For a serial link the parameter is the chosen baud rate.
        startConnect(Link::Serial, comboBox_Com->currentText(), comboBox_BaudRate->currentText());
    } else {
        startDisconnect();
    }
}

void AcquisitionSet::Tcp_clicked()
{
    if (!m_description || workerRunning() || m_link == Link::Serial)
        return;
    if (m_link == Link::Closed && !prepareDriver())
        return;
    // Same toggle for the network link, with the port text as the parameter; nothing happens while
    // a serial link is open.
    if (m_link == Link::Closed) {
        pushButton_Com->setEnabled(false);
        pushButton_TCP->setEnabled(false);
        pushButton_Test->setEnabled(false);
        comboBox_Mode->setEnabled(false);
        startConnect(Link::Network, lineEdit_IP->text(), lineEdit_Port->text());
    } else {
        pushButton_TCP->setEnabled(false);
        startDisconnect();
    }
}

bool AcquisitionSet::checkSettings()
{
    QString error;
    // Only enabled fields are checked, since the model's mask decides which ones apply. The first
    // bad field is the one reported.
    if (lineEdit_SetIP->isEnabled() && !NetAddress::isIpv4(lineEdit_SetIP->text()))
        error = tr("IP地址格式错误！");
    else if (lineEdit_SetMask->isEnabled() && !NetAddress::isSubnetMask(lineEdit_SetMask->text()))
        error = tr("子网掩码格式错误！");
    else if (lineEdit_SetPort->isEnabled() && !NetAddress::isPort(lineEdit_SetPort->text()))
        error = tr("端口地址应为1-65535！");
    if (error.isEmpty())
        return true;
    Messages::inform(this, tr("提示"), error);
    return false;
}

void AcquisitionSet::Set_clicked()
{
    if (workerRunning())
        return;
    // Writing needs an open link, whether serial or network.
    if (!m_driver || !m_driver->isOpen()) {
        Messages::inform(this, tr("提示"), tr("请先连接设备！"));
        return;
    }
    if (!checkSettings())
        return;
    pushButton_Set->setEnabled(false);
    showWaitBox(tr("参数设置中，请稍等..."));
    // All six values are sent, including those in fields the mask disabled.
    HardwareParams values;
    values.address = comboBox_Address->currentText();
    values.baudRate = comboBox_SetBaudRate->currentText();
    values.ip = lineEdit_SetIP->text();
    values.mask = lineEdit_SetMask->text();
    values.port = lineEdit_SetPort->text();
    values.filterCount = comboBox_Filtering->currentText();
    startWorker(Task::Write, [values](Collection &d) { return HardwareSettings::write(d, values); });
}

void AcquisitionSet::Test_clicked()
{
    if (workerRunning())
        return;
    if (!m_description) {
        Messages::inform(this, tr("提示"), tr("请先连接设备！"));
        return;
    }
    if (!prepareDriver())
        return;
    // The baud search always uses the serial port in the port box. It records the serial link
    // details but does not change m_link.
    m_commType = CommType::serial();
    m_address = comboBox_Com->currentText();
    m_param = comboBox_BaudRate->currentText();
    pushButton_Test->setEnabled(false);
    showWaitBox(tr("测试中，请稍等..."));
    const QString port = m_address;
    // The pause between tries comes from Timing and is passed to the driver in milliseconds.
    const quint32 pause = quint32(Timing::ms(Timing::BaudSearchPause));
    startWorker(Task::BaudSearch,
                [port, pause](Collection &d) { return HardwareSettings::searchBaudRate(d, port, pause); });
}

void AcquisitionSet::therad_slots(Task task, const HardwareSettings::Result &result)
{
    using HardwareSettings::Outcome;
    // Any task whose result carries read settings fills the form before the busy box closes.
    if (result.settingsRead)
        theradGet_slots(result.settings);
    m_waitBox.reset();
    const QString title = tr("提示");
    switch (task) {
    case Task::Connect: {
        // The attempt's own button is always re-enabled. On success the link is recorded and the
        // button becomes a disconnect button; on failure the other connect buttons and the model
        // box are freed again.
        QPushButton *own = linkButton(m_connecting);
        if (result.outcome == Outcome::OpenFailed)
            Messages::inform(this, title, tr("设备连接失败,请退出重试！"));
        else if (!result.ok())
            Messages::inform(this, title, tr("数据获取失败,请退出重试!"));
        own->setEnabled(true);
        if (result.ok()) {
            m_link = m_connecting;
            own->setText(tr("断开"));
        } else {
            setConnectButtonsEnabled(true);
        }
        break;
    }
    case Task::Disconnect: {
        // m_link still names the open link, so its button is the one to restore.
        QPushButton *own = linkButton(m_link);
        if (result.ok()) {
            m_link = Link::Closed;
            setConnectButtonsEnabled(true);
            own->setText(tr("连接"));
        } else {
            // Still connected: the model stays locked until the link is really closed.
            own->setEnabled(true);
            Messages::inform(this, title, tr("断开设备失败，请重试！"));
        }
        break;
    }
    case Task::Write:
        pushButton_Set->setEnabled(true);
        // The driver's own text when it has one; a refused write never reads as success.
        if (!result.driverMessage.isEmpty())
            Messages::inform(this, title, result.driverMessage);
        else
            Messages::inform(this, title, result.ok() ? tr("设置成功！") : tr("设置失败！"));
        break;
    case Task::BaudSearch:
        pushButton_Test->setEnabled(true);
        if (result.ok()) {
            // The rate found is chosen in the device settings box, not in the connection rate box.
            comboBox_SetBaudRate->setCurrentText(result.baudRate);
            Messages::inform(this, title, tr("测试成功。"));
        } else {
            Messages::inform(this, title, tr("测试失败！"));
        }
        break;
    }
}

void AcquisitionSet::theradGet_slots(const HardwareParams &values)
{
    // Setting texts that a combo box does not list leaves its current choice unchanged.
    lineEdit_Serial->setText(values.serialNumber);
    lineEdit_Version->setText(values.version);
    comboBox_Address->setCurrentText(values.address);
    comboBox_SetBaudRate->setCurrentText(values.baudRate);
    lineEdit_SetIP->setText(values.ip);
    lineEdit_SetMask->setText(values.mask);
    lineEdit_SetPort->setText(values.port);
    comboBox_Filtering->setCurrentText(values.filterCount);
    // Show each text from its start: a serial number longer than its field
    // shows the maker and model rather than its tail.
    for (QLineEdit *edit : {lineEdit_Serial, lineEdit_Version, lineEdit_SetIP, lineEdit_SetMask, lineEdit_SetPort})
        edit->setCursorPosition(0);
}

// --- Closing ---------------------------------------------------------------------

bool AcquisitionSet::mayClose()
{
    // A running task and an open link each keep the dialog open, with a message saying which.
    if (workerRunning()) {
        Messages::inform(this, tr("提示"), tr("设备通信中，请稍候！"));
        return false;
    }
    if (m_driver && m_driver->isOpen()) {
        Messages::inform(this, tr("提示"), tr("请先关闭设备！"));
        return false;
    }
    return true;
}

void AcquisitionSet::closeEvent(QCloseEvent *event)
{
    // The window's close button is held to the same rules as Escape.
    if (mayClose())
        event->accept();
    else
        event->ignore();
}

void AcquisitionSet::reject()
{
    // Escape ends a dialog without a close event: the same rules apply, so no
    // link is left open behind a closed dialog.
    if (mayClose())
        QDialog::reject();
}
