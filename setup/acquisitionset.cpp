#include "acquisitionset.h"

#include "setupworker.h"

#include "instruments/collection.h"
#include "driversource.h"
#include "widgets/messages.h"
#include "widgets/qwaiting.h"
#include "store/delay.h"
#include "store/timing.h"
#include "store/utilities.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

const QString kSerial = QStringLiteral("串口");
const QString kNetwork = QStringLiteral("网络");

// Four decimal fields 0-255 separated by dots, and nothing after them (\z: not even
// the line end of a pasted line).
bool parseIpv4(const QString &text, quint32 *value)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\z"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    quint32 v = 0;
    for (int i = 1; i <= 4; ++i) {
        const int part = m.captured(i).toInt();
        if (part > 255)
            return false;
        v = (v << 8) | quint32(part);
    }
    if (value)
        *value = v;
    return true;
}

// A subnet mask: a valid address whose one bits are contiguous from the top.
bool isSubnetMask(const QString &text)
{
    quint32 v = 0;
    if (!parseIpv4(text, &v))
        return false;
    const quint32 inverted = ~v;
    return (inverted & (inverted + 1)) == 0;
}

bool isTcpPort(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\d{1,5}\\z"));
    if (!re.match(text).hasMatch())
        return false;
    const int port = text.toInt();
    return port >= 1 && port <= 65535;
}

// The instrument's eight settings, in the order of theradGet_signals.
bool readSettings(Collection *d, QStringList &values)
{
    QString v[8];
    if (!d->readHardwareParams(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]))
        return false;
    values = QStringList{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    return true;
}

} // namespace

AcquisitionSet::AcquisitionSet(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    m_waitBox = nullptr;
    m_driver = nullptr;

    connect(this, &AcquisitionSet::therad_signals, this, &AcquisitionSet::therad_slots);
    connect(this, &AcquisitionSet::theradGet_signals, this, &AcquisitionSet::theradGet_slots);

    comboBox_Mode->addItems(enabledModels());
    if (comboBox_Mode->count() == 0) {
        pushButton_Com->setEnabled(false);
        pushButton_TCP->setEnabled(false);
        pushButton_Test->setEnabled(false);
        pushButton_Set->setEnabled(false);
    }

    for (int i = 0; i < 254; ++i)
        comboBox_Address->addItem(QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')));

    const QStringList ports = serialPortNames();
    comboBox_Com->addItems(ports);
    comboBox_Com->setCurrentIndex(ports.size() >= 2 ? 1 : -1);
}

AcquisitionSet::~AcquisitionSet()
{
    delete m_waitBox;
    m_waitBox = nullptr;
    if (SetupWorker::release(m_worker)) {
        if (m_driver && m_driver->isOpen())
            m_driver->closeNow();
        delete m_driver;
    }
    m_driver = nullptr;
}

void AcquisitionSet::setupUi()
{
    setObjectName(QStringLiteral("AcquisitionSetClass"));
    resize(717, 395);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/AcquisitionDevices.png")));
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(15);
    horizontalLayout->setContentsMargins(15, 15, 15, 15);

    auto label = [](QWidget *parent, const char *name) {
        auto *l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto combo = [](QWidget *parent, const char *name) {
        auto *c = new QComboBox(parent);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto edit = [](QWidget *parent, const char *name, const QString &text, int maxLength) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        e->setText(text);
        return e;
    };
    auto button = [](QWidget *parent, const char *name) {
        auto *b = new QPushButton(parent);
        b->setObjectName(QLatin1String(name));
        return b;
    };

    groupBox_Connect = new QGroupBox(this);
    groupBox_Connect->setObjectName(QStringLiteral("groupBox_Connect"));
    gridLayout = new QGridLayout(groupBox_Connect);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    QWidget *g = groupBox_Connect;
    label_Mode = label(g, "label_Mode");
    comboBox_Mode = combo(g, "comboBox_Mode");
    label_Com = label(g, "label_Com");
    comboBox_Com = combo(g, "comboBox_Com");
    label_BaudRate = label(g, "label_BaudRate");
    comboBox_BaudRate = combo(g, "comboBox_BaudRate");
    pushButton_Test = button(g, "pushButton_Test");
    pushButton_Com = button(g, "pushButton_Com");
    label_IP = label(g, "label_IP");
    lineEdit_IP = edit(g, "lineEdit_IP", QStringLiteral("192.168.1.150"), 0);
    label_Port = label(g, "label_Port");
    lineEdit_Port = edit(g, "lineEdit_Port", QStringLiteral("5000"), 6);
    pushButton_TCP = button(g, "pushButton_TCP");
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

    groupBox_Set = new QGroupBox(this);
    groupBox_Set->setObjectName(QStringLiteral("groupBox_Set"));
    gridLayout_2 = new QGridLayout(groupBox_Set);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    g = groupBox_Set;
    label_Serial = label(g, "label_Serial");
    lineEdit_Serial = edit(g, "lineEdit_Serial", QString(), 300);
    lineEdit_Serial->setEnabled(false);
    label_Version = label(g, "label_Version");
    lineEdit_Version = edit(g, "lineEdit_Version", QString(), 6);
    lineEdit_Version->setEnabled(false);
    label_Address = label(g, "label_Address");
    comboBox_Address = combo(g, "comboBox_Address");
    label_SetBaudRate = label(g, "label_SetBaudRate");
    comboBox_SetBaudRate = combo(g, "comboBox_SetBaudRate");
    label_SetIP = label(g, "label_SetIP");
    lineEdit_SetIP = edit(g, "lineEdit_SetIP", QStringLiteral("192.168.1.150"), 15);
    label_SetMask = label(g, "label_SetMask");
    lineEdit_SetMask = edit(g, "lineEdit_SetMask", QStringLiteral("255.255.255.0"), 15);
    label_SetPort = label(g, "label_SetPort");
    lineEdit_SetPort = edit(g, "lineEdit_SetPort", QStringLiteral("5000"), 6);
    label_Filtering = label(g, "label_Filtering");
    comboBox_Filtering = combo(g, "comboBox_Filtering");
    pushButton_Set = button(g, "pushButton_Set");
    const QList<QPair<QLabel *, QWidget *>> rows{
        {label_Serial, lineEdit_Serial},       {label_Version, lineEdit_Version},
        {label_Address, comboBox_Address},     {label_SetBaudRate, comboBox_SetBaudRate},
        {label_SetIP, lineEdit_SetIP},         {label_SetMask, lineEdit_SetMask},
        {label_SetPort, lineEdit_SetPort},     {label_Filtering, comboBox_Filtering}};
    for (int r = 0; r < rows.size(); ++r) {
        gridLayout_2->addWidget(rows.at(r).first, r, 0);
        gridLayout_2->addWidget(rows.at(r).second, r, 1);
    }
    gridLayout_2->addWidget(pushButton_Set, rows.size(), 1);
    horizontalLayout->addWidget(groupBox_Set);

    retranslateUi();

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

// --- Workers ---------------------------------------------------------------------

void AcquisitionSet::showWaitBox(const QString &text)
{
    m_waitBox = new QWaiting(this);
    m_waitBox->setText(text);
    m_waitBox->show();
}

void AcquisitionSet::finishWaitBox()
{
    if (m_waitBox) {
        m_waitBox->close();
        delete m_waitBox;
        m_waitBox = nullptr;
    }
}

void AcquisitionSet::startWorker(std::function<Result()> body)
{
    auto shared = std::make_shared<SetupWorker::Shared>();
    m_worker = shared;
    Collection *driver = m_driver;
    SetupWorker::start([this, shared, driver, body] {
        const Result r = body();
        SetupWorker::finish(shared, driver, [&] {
            if (!r.values.isEmpty())
                emit theradGet_signals(r.values);
            emit therad_signals(r.kind, r.ok, r.message);
        });
    });
}

void AcquisitionSet::startConnect(const QString &commType, const QString &address, const QString &param)
{
    m_commType = commType;
    m_address = address;
    m_param = param;
    showWaitBox(tr("参数获取中，请稍等..."));
    Collection *d = m_driver;
    const QString failOpen = tr("设备连接失败,请退出重试！");
    const QString failRead = tr("数据获取失败,请退出重试!");
    startWorker([d, commType, address, param, failOpen, failRead] {
        Result r;
        r.kind = Connect;
        r.ok = d->open(commType, address, param);
        if (!r.ok) {
            r.message = failOpen;
            d->close();
            return r;
        }
        r.ok = readSettings(d, r.values);
        if (!r.ok) {
            r.message = failRead;
            d->close();
        }
        return r;
    });
}

void AcquisitionSet::startDisconnect()
{
    Collection *d = m_driver;
    startWorker([d] {
        Result r;
        r.kind = Disconnect;
        // Closed is what the transport reports, not what close() hoped for.
        r.ok = d->close() || !d->isOpen();
        return r;
    });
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
    if (workerRunning() || (m_driver && m_driver->isOpen()))
        return; // never replace a driver in use
    delete m_driver;
    m_driver = DriverSource::create(model);
    comboBox_BaudRate->clear();
    comboBox_SetBaudRate->clear();
    comboBox_Filtering->clear();
    const bool usable = m_driver != nullptr;
    pushButton_Com->setEnabled(usable);
    pushButton_TCP->setEnabled(usable);
    pushButton_Test->setEnabled(usable);
    pushButton_Set->setEnabled(usable);
    if (!usable) {
        if (!model.isEmpty())
            Messages::warn(this, tr("警告"), tr("设备型号没有可用的驱动：") + model);
        return;
    }
    const QStringList rates = m_driver->baudRateList();
    comboBox_BaudRate->addItems(rates);
    comboBox_SetBaudRate->addItems(rates);
    if (rates.contains(QStringLiteral("9600")))
        comboBox_BaudRate->setCurrentText(QStringLiteral("9600"));
    comboBox_Filtering->addItems(m_driver->filterCountList());
    const QList<bool> mask = m_driver->hardwareParamsMask();
    if (mask.size() == 6) {
        comboBox_Address->setEnabled(mask.at(0));
        comboBox_SetBaudRate->setEnabled(mask.at(1));
        lineEdit_SetIP->setEnabled(mask.at(2));
        lineEdit_SetMask->setEnabled(mask.at(3));
        lineEdit_SetPort->setEnabled(mask.at(4));
        comboBox_Filtering->setEnabled(mask.at(5));
    }
}

void AcquisitionSet::Com_clicked()
{
    if (!m_driver || workerRunning())
        return;
    pushButton_Com->setEnabled(false);
    if (pushButton_Com->text() == tr("连接")) {
        pushButton_TCP->setEnabled(false);
        pushButton_Test->setEnabled(false);
        comboBox_Mode->setEnabled(false);
        startConnect(kSerial, comboBox_Com->currentText(), comboBox_BaudRate->currentText());
    } else {
        startDisconnect();
    }
}

void AcquisitionSet::Tcp_clicked()
{
    if (!m_driver || workerRunning())
        return;
    if (pushButton_TCP->text() == tr("连接")) {
        pushButton_Com->setEnabled(false);
        pushButton_TCP->setEnabled(false);
        pushButton_Test->setEnabled(false);
        comboBox_Mode->setEnabled(false);
        startConnect(kNetwork, lineEdit_IP->text(), lineEdit_Port->text());
    } else {
        pushButton_TCP->setEnabled(false);
        startDisconnect();
    }
}

bool AcquisitionSet::checkSettings()
{
    QString error;
    if (lineEdit_SetIP->isEnabled() && !parseIpv4(lineEdit_SetIP->text(), nullptr))
        error = tr("IP地址格式错误！");
    else if (lineEdit_SetMask->isEnabled() && !isSubnetMask(lineEdit_SetMask->text()))
        error = tr("子网掩码格式错误！");
    else if (lineEdit_SetPort->isEnabled() && !isTcpPort(lineEdit_SetPort->text()))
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
    if (!m_driver || !m_driver->isOpen()) {
        Messages::inform(this, tr("提示"), tr("请先连接设备！"));
        return;
    }
    if (!checkSettings())
        return;
    pushButton_Set->setEnabled(false);
    showWaitBox(tr("参数设置中，请稍等..."));
    const QString address = comboBox_Address->currentText();
    const QString baud = comboBox_SetBaudRate->currentText();
    const QString ip = lineEdit_SetIP->text();
    const QString mask = lineEdit_SetMask->text();
    const QString port = lineEdit_SetPort->text();
    const QString filter = comboBox_Filtering->currentText();
    const QString success = tr("设置成功！");
    const QString failure = tr("设置失败！");
    Collection *d = m_driver;
    startWorker([=] {
        Result r;
        r.kind = Write;
        r.message = success;
        r.ok = d->writeHardwareParams(address, baud, ip, mask, port, filter, r.message);
        // A refused write never reads as success.
        if (!r.ok && (r.message.isEmpty() || r.message == success))
            r.message = failure;
        return r;
    });
}

void AcquisitionSet::Test_clicked()
{
    if (workerRunning())
        return;
    if (!m_driver) {
        Messages::inform(this, tr("提示"), tr("请先连接设备！"));
        return;
    }
    m_commType = kSerial;
    m_address = comboBox_Com->currentText();
    m_param = comboBox_BaudRate->currentText();
    pushButton_Test->setEnabled(false);
    showWaitBox(tr("测试中，请稍等..."));
    Collection *d = m_driver;
    const QString address = m_address;
    const QString failed = tr("测试失败！");
    const quint32 pause = quint32(Timing::ms(Timing::BaudSearchPause));
    startWorker([d, address, failed, pause] {
        Result r;
        r.kind = BaudSearch;
        r.message = failed;
        const QStringList rates = d->baudRateList();
        for (const QString &rate : rates) {
            r.ok = d->open(kSerial, address, rate);
            if (r.ok) {
                r.ok = readSettings(d, r.values);
                if (r.ok) {
                    d->close();
                    r.message = rate;
                    break;
                }
            }
            d->close();
            delayMs(pause);
        }
        return r;
    });
}

void AcquisitionSet::therad_slots(int kind, bool ok, QString message)
{
    finishWaitBox();
    m_worker.reset();
    switch (kind) {
    case Connect: {
        QPushButton *own = m_commType == kNetwork ? pushButton_TCP : pushButton_Com;
        if (!ok)
            Messages::inform(this, tr("提示"), message);
        own->setEnabled(true);
        if (ok)
            own->setText(tr("断开"));
        else
            setConnectButtonsEnabled(true);
        break;
    }
    case Disconnect: {
        QPushButton *own = m_commType == kNetwork ? pushButton_TCP : pushButton_Com;
        if (ok) {
            setConnectButtonsEnabled(true);
            own->setText(tr("连接"));
        } else {
            // Still connected: the model stays locked until the link is really closed.
            own->setEnabled(true);
            Messages::inform(this, tr("提示"), tr("断开设备失败，请重试！"));
        }
        break;
    }
    case Write:
        pushButton_Set->setEnabled(true);
        Messages::inform(this, tr("提示"), message);
        break;
    case BaudSearch:
        pushButton_Test->setEnabled(true);
        if (ok) {
            comboBox_SetBaudRate->setCurrentText(message);
            message = tr("测试成功。");
        }
        Messages::inform(this, tr("提示"), message);
        break;
    default:
        break;
    }
}

void AcquisitionSet::theradGet_slots(QStringList values)
{
    if (values.size() < 8)
        return;
    lineEdit_Serial->setText(values.at(0));
    lineEdit_Version->setText(values.at(1));
    comboBox_Address->setCurrentText(values.at(2));
    comboBox_SetBaudRate->setCurrentText(values.at(3));
    lineEdit_SetIP->setText(values.at(4));
    lineEdit_SetMask->setText(values.at(5));
    lineEdit_SetPort->setText(values.at(6));
    comboBox_Filtering->setCurrentText(values.at(7));
}

// --- Closing ---------------------------------------------------------------------

bool AcquisitionSet::mayClose()
{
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
