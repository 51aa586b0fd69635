#include "acquisitiondevice.h"

#include "acquisitionset.h"
#include "bluetoothnames.h"
#include "parameterstemp.h"
#include "setupworker.h"

#include "instruments/channelrecord.h"
#include "instruments/collection.h"
#include "driversource.h"
#include "widgets/messages.h"
#include "widgets/qwaiting.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/utilities.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const char *const kRed = "background-color:rgb(255, 0, 0)";
const char *const kGreen = "background-color:rgb(0, 255, 0)";
const QString kSerial = QStringLiteral("串口");
const QString kNetwork = QStringLiteral("网络");
const QString kBluetooth = QStringLiteral("蓝牙");

// Everything the device test needs, taken on the GUI thread before it starts.
struct TestJob {
    Collection *driver = nullptr;
    QString commType, address, param, rate;
    double interval = 0;
    QList<ChannelRecord> records;
    bool hasChannels = false;
    QString okText;
    QString failOpen, failSerial, failTime, failChannels, failData, failInterval;
};

// The device test: connect, identify, set the clock, program the channels,
// measure once, program the scan interval, disconnect. The first step that
// fails ends it. Runs on a worker thread and touches no widget.
void deviceTestWorker(const TestJob &job, QString &message, QString &serial, QStringList &values)
{
    Collection *d = job.driver;
    message = job.okText;
    auto fail = [&](const QString &text) {
        message = text;
        d->close();
    };
    if (!d->open(job.commType, job.address, job.param))
        return fail(job.failOpen);
    if (!d->readSerialNumber(serial))
        return fail(job.failSerial);
    if (!d->syncTime(QDateTime::currentDateTime()))
        return fail(job.failTime);
    if (job.hasChannels) {
        if (!d->configureChannels(job.rate, job.records))
            return fail(job.failChannels);
        if (!d->readChannelData(values)) {
            values.clear();
            return fail(job.failData);
        }
        if (!d->setScanInterval(job.interval, 0))
            return fail(job.failInterval);
    }
    d->close();
}

QRegularExpressionValidator *validator(const QString &pattern, QObject *parent)
{
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

} // namespace

AcquisitionDevice::AcquisitionDevice(QWidget *parent)
    : QWidget(parent)
{
    m_stateTexts << tr("已连接") << tr("未连接");
    m_baudRates << QStringLiteral("1200") << QStringLiteral("2400") << QStringLiteral("4800") << QStringLiteral("9600")
                << QStringLiteral("19200") << QStringLiteral("38400") << QStringLiteral("57600")
                << QStringLiteral("115200");
    m_hintTitle = tr("提示");
    m_warningTitle = tr("警告");
    m_testOkText = tr("设备测试成功！");

    setupUi();
    m_driver = nullptr;
    setupTables();

    comboBox_Mode->addItems(enabledModels());
    if (comboBox_Mode->count() == 0)
        setActionsEnabled(false);

    comboBox_BaudRate->addItems(m_baudRates);
    comboBox_BaudRate->setCurrentText(QStringLiteral("9600"));
    lineEdit_Interval->setValidator(validator(QStringLiteral("[0-9.]+$"), this));
    lineEdit_Com->setValidator(validator(
        QStringLiteral("^((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)$"), this));
    // A TCP port: 1 to 65535.
    lineEdit_BaudRate->setValidator(validator(
        QStringLiteral("^([1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])$"),
        this));

    connect(this, &AcquisitionDevice::SetDialog_signals, this, &AcquisitionDevice::SetDialog_slots);

    // A changed connection setting or configuration makes the tested state void.
    auto changed = [this] { connectionChanged(); };
    for (QComboBox *box : {comboBox_Mode, comboBox_Rate, comboBox_Communication, comboBox_Com, comboBox_BaudRate})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    for (QLineEdit *edit : {lineEdit_SerialNumber, lineEdit_Com, lineEdit_BaudRate})
        connect(edit, &QLineEdit::textChanged, this, changed);
    connect(tableWidget_ChannelList, &QTableWidget::itemSelectionChanged, this, changed);
}

AcquisitionDevice::~AcquisitionDevice()
{
    if (m_waitBox) {
        delete m_waitBox;
        m_waitBox = nullptr;
    }
    if (SetupWorker::release(m_worker))
        delete m_driver; // never connected outside a test
    m_driver = nullptr;
}

void AcquisitionDevice::setupUi()
{
    setObjectName(QStringLiteral("AcquisitionDevice"));
    resize(974, 618);
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    m_pageLayout = new QVBoxLayout(this);
    m_pageLayout->setObjectName(QStringLiteral("verticalLayout"));
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    m_groupLayout = new QGridLayout(groupBox);
    m_groupLayout->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    auto label = [this](const char *name, int row) {
        auto *l = new QLabel(groupBox);
        l->setObjectName(QLatin1String(name));
        gridLayout->addWidget(l, row, 0);
        return l;
    };
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(groupBox);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(groupBox);
        e->setObjectName(QLatin1String(name));
        return e;
    };

    label_Mode = label("label_Mode", 0);
    comboBox_Mode = combo("comboBox_Mode");
    gridLayout->addWidget(comboBox_Mode, 0, 1, 1, 2);

    label_SerialNumber = label("label_SerialNumber", 1);
    lineEdit_SerialNumber = edit("lineEdit_SerialNumber");
    lineEdit_SerialNumber->setMinimumWidth(120);
    gridLayout->addWidget(lineEdit_SerialNumber, 1, 1, 1, 2);

    label_Interval = label("label_Interval", 2);
    lineEdit_Interval = edit("lineEdit_Interval");
    lineEdit_Interval->setMaxLength(32);
    lineEdit_Interval->setText(QStringLiteral("1"));
    gridLayout->addWidget(lineEdit_Interval, 2, 1);
    label_Interval1 = new QLabel(groupBox);
    label_Interval1->setObjectName(QStringLiteral("label_Interval1"));
    gridLayout->addWidget(label_Interval1, 2, 2);

    label_Rate = label("label_Rate", 3);
    comboBox_Rate = combo("comboBox_Rate");
    gridLayout->addWidget(comboBox_Rate, 3, 1, 1, 2);

    label_Communication = label("label_Communication", 4);
    comboBox_Communication = combo("comboBox_Communication");
    gridLayout->addWidget(comboBox_Communication, 4, 1);
    pushButton_Connect = new QPushButton(groupBox);
    pushButton_Connect->setObjectName(QStringLiteral("pushButton_Connect"));
    pushButton_Connect->setStyleSheet(QStringLiteral("background-color:Red"));
    gridLayout->addWidget(pushButton_Connect, 4, 2);

    label_Com = label("label_Com", 5);
    lineEdit_Com = edit("lineEdit_Com");
    lineEdit_Com->setText(QStringLiteral("192.168.1.150"));
    comboBox_Com = combo("comboBox_Com");
    gridLayout->addWidget(lineEdit_Com, 5, 1, 1, 2);
    gridLayout->addWidget(comboBox_Com, 5, 1, 1, 2);

    label_BaudRate = label("label_BaudRate", 6);
    lineEdit_BaudRate = edit("lineEdit_BaudRate");
    lineEdit_BaudRate->setText(QStringLiteral("5000"));
    lineEdit_BaudRate->setMaxLength(6);
    comboBox_BaudRate = combo("comboBox_BaudRate");
    gridLayout->addWidget(lineEdit_BaudRate, 6, 1, 1, 2);
    gridLayout->addWidget(comboBox_BaudRate, 6, 1, 1, 2);

    m_buttonLayout = new QHBoxLayout();
    m_buttonLayout->setObjectName(QStringLiteral("horizontalLayout"));
    auto button = [this](const char *name) {
        auto *b = new QPushButton(groupBox);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    pushButton_Set = button("pushButton_Set");
    m_buttonLayout->addWidget(pushButton_Set);
    m_buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Test = button("pushButton_Test");
    m_buttonLayout->addWidget(pushButton_Test);
    pushButton_Delete = button("pushButton_Delete");
    m_buttonLayout->addWidget(pushButton_Delete);
    pushButton_Save = button("pushButton_Save");
    m_buttonLayout->addWidget(pushButton_Save);
    gridLayout->addLayout(m_buttonLayout, 7, 0, 1, 3);

    tableWidget_ChannelList = new QTableWidget(groupBox);
    tableWidget_ChannelList->setObjectName(QStringLiteral("tableWidget_ChannelList"));
    tableWidget_ChannelList->setMinimumWidth(400);
    tableWidget_ChannelList->setStyleSheet(
        QStringLiteral("QTableWidget::item:selected { background-color: rgb(0, 255, 0) }"));
    tableWidget_AcquisitionList = new QTableWidget(groupBox);
    tableWidget_AcquisitionList->setObjectName(QStringLiteral("tableWidget_AcquisitionList"));
    tableWidget_AcquisitionList->setMinimumHeight(150);

    m_groupLayout->addLayout(gridLayout, 0, 0);
    m_groupLayout->addWidget(tableWidget_ChannelList, 0, 1);
    m_groupLayout->addWidget(tableWidget_AcquisitionList, 1, 0, 1, 2);
    m_pageLayout->addWidget(groupBox);

    retranslateUi();

    connect(comboBox_Mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { cb_Mode_clicked(comboBox_Mode->itemText(index)); });
    connect(comboBox_Communication, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { cb_Communication_clicked(comboBox_Communication->itemText(index)); });
    connect(tableWidget_AcquisitionList, &QTableWidget::cellDoubleClicked, this,
            &AcquisitionDevice::tw_Acquisition_doubleClicked);
    connect(pushButton_Save, &QPushButton::clicked, this, &AcquisitionDevice::pt_Save_clicked);
    connect(pushButton_Test, &QPushButton::clicked, this, &AcquisitionDevice::pt_Test_clicked);
    connect(pushButton_Delete, &QPushButton::clicked, this, &AcquisitionDevice::pt_Delete_clicked);
    connect(pushButton_Set, &QPushButton::clicked, this, &AcquisitionDevice::pt_Set_clicked);
}

void AcquisitionDevice::retranslateUi()
{
    setWindowTitle(tr("采集设备"));
    groupBox->setTitle(tr("采集设备设置"));
    label_Mode->setText(tr("设备型号："));
    label_SerialNumber->setText(tr("序列号："));
    label_Interval->setText(tr("扫描间隔："));
    label_Interval1->setText(tr("秒"));
    label_Rate->setText(tr("采集速率："));
    label_Communication->setText(tr("通讯方式："));
    pushButton_Connect->setText(tr("未连接"));
    label_Com->setText(tr("端口号："));
    label_BaudRate->setText(tr("波特率："));
    pushButton_Set->setText(tr("设备设置"));
    pushButton_Test->setText(tr("测试"));
    pushButton_Delete->setText(tr("删除"));
    pushButton_Save->setText(tr("保存"));
}

void AcquisitionDevice::setupTables()
{
    QTableWidget *configs = tableWidget_ChannelList;
    configs->setColumnCount(2);
    configs->setHorizontalHeaderLabels({tr("名称"), tr("时间")});
    configs->verticalHeader()->setVisible(false);
    configs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    configs->setSelectionBehavior(QAbstractItemView::SelectRows);
    configs->setSelectionMode(QAbstractItemView::SingleSelection);
    configs->horizontalHeader()->setStretchLastSection(true);

    QTableWidget *devices = tableWidget_AcquisitionList;
    devices->setColumnCount(10);
    devices->setHorizontalHeaderLabels({tr("序号"), tr("连接状态"), tr("设备型号"), tr("序列号"), tr("扫描间隔"),
                                        tr("采集速率"), tr("配置文件"), tr("通讯类型"), QStringLiteral("IP/Com"),
                                        QStringLiteral("Baud/Port")});
    devices->verticalHeader()->setVisible(false);
    devices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    devices->setSelectionBehavior(QAbstractItemView::SelectRows);
    devices->setSelectionMode(QAbstractItemView::SingleSelection);
}

void AcquisitionDevice::setSettings(SettingsRecord *settings)
{
    m_settings = settings;
    refreshDeviceTable();
}

bool AcquisitionDevice::workerRunning() const
{
    return m_worker != nullptr;
}

bool AcquisitionDevice::mayClose()
{
    if (!workerRunning())
        return true;
    Messages::inform(this, m_hintTitle, tr("设备测试中，请稍候！"));
    return false;
}

void AcquisitionDevice::closeEvent(QCloseEvent *event)
{
    if (mayClose())
        event->accept();
    else
        event->ignore();
}

// --- Indicator -------------------------------------------------------------------

void AcquisitionDevice::setIndicator(bool connected)
{
    m_connected = connected;
    pushButton_Connect->setText(m_stateTexts.at(connected ? 0 : 1));
    pushButton_Connect->setStyleSheet(QLatin1String(connected ? kGreen : kRed));
}

bool AcquisitionDevice::indicatorConnected() const
{
    return m_connected && editorSettings() == m_tested;
}

void AcquisitionDevice::connectionChanged()
{
    if (m_connected && !m_loading && !(editorSettings() == m_tested))
        setIndicator(false);
}

AcquisitionDevice::Tested AcquisitionDevice::editorSettings() const
{
    Tested t;
    t.model = comboBox_Mode->currentText();
    t.serial = lineEdit_SerialNumber->text();
    t.rate = toCanonical(comboBox_Rate->currentText());
    t.commType = toCanonical(comboBox_Communication->currentText());
    if (t.commType == kNetwork) {
        t.address = lineEdit_Com->text();
        t.param = lineEdit_BaudRate->text();
    } else {
        t.address = comboBox_Com->currentText();
        t.param = comboBox_BaudRate->currentText();
    }
    t.config = selectedConfigName();
    return t;
}

// --- Editor ----------------------------------------------------------------------

void AcquisitionDevice::setActionsEnabled(bool enabled)
{
    pushButton_Test->setEnabled(enabled);
    pushButton_Save->setEnabled(enabled);
}

void AcquisitionDevice::cb_Mode_clicked(QString model)
{
    if (workerRunning())
        return; // the busy box holds the user off; the driver is in use
    delete m_driver;
    m_driver = nullptr;
    refreshConfigTable(model);
    if (model.isEmpty())
        return;
    m_driver = DriverSource::create(model);
    comboBox_Rate->clear();
    if (!m_driver) {
        comboBox_Communication->clear();
        setActionsEnabled(false);
        Messages::warn(this, m_warningTitle, tr("设备型号没有可用的驱动：") + model);
        return;
    }
    setActionsEnabled(true);
    for (const QString &rate : m_driver->rateList())
        comboBox_Rate->addItem(toDisplay(rate));
    comboBox_Communication->clear();
    for (const QString &type : m_driver->commTypeList())
        comboBox_Communication->addItem(toDisplay(type));
}

void AcquisitionDevice::showLayoutFor(const QString &type)
{
    const bool network = type == kNetwork;
    if (type == kSerial) {
        label_Com->setText(tr("串口号："));
        label_BaudRate->setText(tr("波特率："));
    } else if (network) {
        label_Com->setText(tr("IP地址："));
        label_BaudRate->setText(tr("端口号："));
    } else {
        label_Com->setText(tr("设备名："));
        label_BaudRate->setText(tr("无效："));
    }
    lineEdit_Com->setVisible(network);
    lineEdit_BaudRate->setVisible(network);
    comboBox_Com->setVisible(!network);
    comboBox_BaudRate->setVisible(!network);
}

void AcquisitionDevice::fillPortNames(const QString &type)
{
    comboBox_Com->clear();
    if (type == kSerial)
        comboBox_Com->addItems(serialPortNames());
    else if (type == kBluetooth)
        comboBox_Com->addItems(bluetoothDeviceNames(this));
}

void AcquisitionDevice::cb_Communication_clicked(QString text)
{
    const QString type = toCanonical(text);
    if (type != kSerial && type != kNetwork && type != kBluetooth)
        return;
    showLayoutFor(type);
    if (type != kNetwork)
        fillPortNames(type);
}

void AcquisitionDevice::refreshDeviceTable()
{
    QTableWidget *t = tableWidget_AcquisitionList;
    t->setRowCount(0);
    m_deviceRows.clear();
    selectAcquisitionDevices(m_deviceRows, QString());
    for (int i = 0; i < m_deviceRows.size(); ++i) {
        const DeviceRecord &d = m_deviceRows.at(i);
        t->insertRow(i);
        const QStringList cells{QString::number(d.number),
                                m_stateTexts.at(isInUse(d.number) ? 0 : 1),
                                d.model,
                                d.serialNumber,
                                QString::number(d.scanInterval, 'g', 6),
                                toDisplay(d.scanRate),
                                d.channelConfig,
                                toDisplay(d.signalMode),
                                d.ipCom,
                                d.portBaudRate};
        for (int c = 0; c < cells.size(); ++c)
            t->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    t->resizeColumnsToContents();
}

void AcquisitionDevice::refreshConfigTable(const QString &model)
{
    QTableWidget *t = tableWidget_ChannelList;
    t->setRowCount(0);
    QList<ChannelConfigRecord> any, own;
    selectChannelConfigsByMode(any, QStringLiteral("空"));
    if (model != QStringLiteral("空"))
        selectChannelConfigsByMode(own, model);
    int row = 0;
    for (const ChannelConfigRecord &c : any + own) {
        t->insertRow(row);
        t->setItem(row, 0, new QTableWidgetItem(c.name));
        t->setItem(row, 1, new QTableWidgetItem(c.createTime));
        ++row;
    }
    t->horizontalHeader()->setStretchLastSection(false);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    t->resizeColumnsToContents();
    t->horizontalHeader()->setStretchLastSection(true);
}

QString AcquisitionDevice::selectedConfigName() const
{
    const QList<QTableWidgetItem *> items = tableWidget_ChannelList->selectedItems();
    for (QTableWidgetItem *item : items)
        if (item->column() == 0)
            return item->text();
    return QString();
}

bool AcquisitionDevice::hasSelectedConfig() const
{
    return !tableWidget_ChannelList->selectedItems().isEmpty();
}

void AcquisitionDevice::loadSelectedConfig()
{
    QList<ChannelConfigRecord> found;
    if (hasSelectedConfig() && selectChannelConfigs(found, selectedConfigName()) && !found.isEmpty())
        m_currentConfig = found.first();
    else
        m_currentConfig.channelCount = 0;
}

bool AcquisitionDevice::buildChannelRecords(QList<ChannelRecord> &records) const
{
    return ::buildChannelRecords(m_currentConfig, records);
}

void AcquisitionDevice::tw_Acquisition_doubleClicked(int row, int column)
{
    Q_UNUSED(column)
    QTableWidget *t = tableWidget_AcquisitionList;
    if (row < 0 || row >= t->rowCount())
        return;
    QStringList cells;
    for (int c = 0; c < 10; ++c)
        cells << (t->item(row, c) ? t->item(row, c)->text() : QString());

    m_loading = true;
    comboBox_Mode->setCurrentText(cells.at(2));
    lineEdit_SerialNumber->setText(cells.at(3));
    lineEdit_SerialNumber->setCursorPosition(0);
    lineEdit_Interval->setText(cells.at(4));
    comboBox_Rate->setCurrentText(cells.at(5));
    comboBox_Communication->setCurrentText(cells.at(7));
    const QString type = toCanonical(cells.at(7));
    if (type == kSerial || type == kNetwork || type == kBluetooth) {
        showLayoutFor(type);
        if (type == kNetwork) {
            lineEdit_Com->setText(cells.at(8));
            lineEdit_BaudRate->setText(cells.at(9));
        } else {
            fillPortNames(type);
            comboBox_Com->setCurrentText(cells.at(8));
            comboBox_BaudRate->setCurrentText(cells.at(9));
        }
    }
    for (int r = 0; r < tableWidget_ChannelList->rowCount(); ++r) {
        QTableWidgetItem *item = tableWidget_ChannelList->item(r, 0);
        if (item && item->text() == cells.at(6)) {
            tableWidget_ChannelList->selectRow(r);
            break;
        }
    }
    m_loading = false;

    // A row in use counts as tested with the settings it was stored with; the
    // indicator shows green only when the editor could show all of them.
    m_tested = Tested{cells.at(2), cells.at(3), toCanonical(cells.at(5)), type, cells.at(8), cells.at(9), cells.at(6)};
    setIndicator(cells.at(1) == m_stateTexts.at(0));
    connectionChanged();
}

// --- Save and delete ---------------------------------------------------------------

DeviceRecord AcquisitionDevice::editorRecord(const DeviceRecord &base) const
{
    DeviceRecord d = base;
    d.scanInterval = lineEdit_Interval->text().toDouble();
    d.scanRate = toCanonical(comboBox_Rate->currentText());
    d.signalMode = toCanonical(comboBox_Communication->currentText());
    if (d.signalMode == kNetwork) {
        d.ipCom = lineEdit_Com->text();
        d.portBaudRate = lineEdit_BaudRate->text();
    } else {
        d.ipCom = comboBox_Com->currentText();
        d.portBaudRate = comboBox_BaudRate->currentText();
    }
    d.channelConfig = selectedConfigName();
    return d;
}

bool AcquisitionDevice::isInUse(int number) const
{
    if (!m_settings)
        return false;
    for (const DeviceRecord &d : m_settings->connectedDevices)
        if (d.number == number)
            return true;
    return false;
}

void AcquisitionDevice::updateInUse(const DeviceRecord &record)
{
    if (!m_settings || !indicatorConnected())
        return;
    if (isInUse(record.number)) {
        for (DeviceRecord &d : m_settings->connectedDevices)
            if (d.number == record.number)
                d = record;
    } else {
        m_settings->connectedDevices.append(record);
    }
}

bool AcquisitionDevice::insertDevice()
{
    DeviceRecord d;
    d.model = comboBox_Mode->currentText();
    d.serialNumber = lineEdit_SerialNumber->text();
    d = editorRecord(d);
    // The largest number plus one, so no two devices ever share a number.
    int largest = 0;
    for (const DeviceRecord &row : m_deviceRows)
        largest = qMax(largest, row.number);
    d.number = largest + 1;
    if (!hasSelectedConfig())
        return false;
    if (!insertAcquisitionDevice(d))
        return false;
    updateInUse(d);
    return true;
}

bool AcquisitionDevice::updateDevice(int row)
{
    if (row < 0 || row >= m_deviceRows.size())
        return false;
    const DeviceRecord d = editorRecord(m_deviceRows.at(row));
    if (!hasSelectedConfig())
        return false;
    if (!updateAcquisitionDevice(d))
        return false;
    updateInUse(d);
    return true;
}

int AcquisitionDevice::lastRowWithSerial(const QString &serial) const
{
    for (int i = m_deviceRows.size() - 1; i >= 0; --i)
        if (m_deviceRows.at(i).serialNumber == serial)
            return i;
    return -1;
}

bool AcquisitionDevice::checkEditorAddress(QString *address, QString *param, QString *commType) const
{
    const QString type = toCanonical(comboBox_Communication->currentText());
    if (commType)
        *commType = type;
    if (type == kNetwork) {
        if (address)
            *address = lineEdit_Com->text();
        if (param)
            *param = lineEdit_BaudRate->text();
        return lineEdit_Com->hasAcceptableInput() && lineEdit_BaudRate->hasAcceptableInput();
    }
    const QString a = comboBox_Com->currentText();
    const QString p = comboBox_BaudRate->currentText();
    if (address)
        *address = a;
    if (param)
        *param = p;
    return !a.isEmpty() && !p.isEmpty();
}

bool AcquisitionDevice::checkMinimumInterval(bool tellUser)
{
    QList<ChannelRecord> records;
    buildChannelRecords(records);
    const double minimum = m_driver->minScanInterval(toCanonical(comboBox_Rate->currentText()), records);
    const double interval = lineEdit_Interval->text().toDouble();
    if (interval >= minimum)
        return true;
    if (tellUser)
        Messages::warn(this, m_warningTitle,
                       tr("当前选择的配置文件最小采集间隔为：") + QString::number(minimum, 'g', 6));
    return false;
}

// A stored device keeps its model; saving its serial number under another model is refused.
bool AcquisitionDevice::checkModelOfStoredSerial()
{
    const int row = lastRowWithSerial(lineEdit_SerialNumber->text());
    if (row < 0 || m_deviceRows.at(row).model == comboBox_Mode->currentText())
        return true;
    Messages::warn(this, m_warningTitle,
                   tr("该序列号已登记为其他型号的设备：") + m_deviceRows.at(row).model);
    return false;
}

bool AcquisitionDevice::saveDevice()
{
    const int row = lastRowWithSerial(lineEdit_SerialNumber->text());
    return row >= 0 ? updateDevice(row) : insertDevice();
}

void AcquisitionDevice::pt_Save_clicked()
{
    if (lineEdit_SerialNumber->text().isEmpty()) {
        Messages::warn(this, m_warningTitle, tr("请先输入序列号！"));
        return;
    }
    if (!hasSelectedConfig()) {
        Messages::warn(this, m_warningTitle, tr("请先选择配置文件！"));
        return;
    }
    loadSelectedConfig();
    QList<ChannelRecord> records;
    if (!buildChannelRecords(records)) {
        Messages::warn(this, m_warningTitle, tr("请先选择配置文件！"));
        return;
    }
    if (!m_driver) {
        Messages::warn(this, m_warningTitle, tr("设备型号没有可用的驱动：") + comboBox_Mode->currentText());
        return;
    }
    if (!checkEditorAddress(nullptr, nullptr, nullptr)) {
        Messages::warn(this, m_warningTitle, tr("连接信息错误！"));
        return;
    }
    if (!checkMinimumInterval(true))
        return;
    if (!checkModelOfStoredSerial())
        return;
    const bool ok = saveDevice();
    setIndicator(false);
    if (ok) {
        refreshDeviceTable();
        Messages::inform(this, m_hintTitle, tr("数据保存成功！"));
    } else {
        Messages::warn(this, m_warningTitle, tr("数据保存失败！"));
    }
}

void AcquisitionDevice::pt_Delete_clicked()
{
    const QString serial = lineEdit_SerialNumber->text();
    if (serial.isEmpty()) {
        Messages::warn(this, m_warningTitle, tr("请先选择需要删除的文件！"));
        return;
    }
    const int answer = Messages::choose(this, Messages::Kind::Information, m_hintTitle,
                                        tr("是否删除") + serial + QLatin1Char('?'),
                                        {Messages::yesText(), Messages::noText()});
    if (answer != 0)
        return;
    if (!deleteAcquisitionDevice(serial)) {
        Messages::warn(this, m_warningTitle, tr("删除数据失败！"));
        return;
    }
    if (m_settings) {
        QList<DeviceRecord> &inUse = m_settings->connectedDevices;
        for (int i = inUse.size() - 1; i >= 0; --i)
            if (inUse.at(i).serialNumber == serial)
                inUse.removeAt(i);
    }
    refreshDeviceTable();
}

void AcquisitionDevice::pt_Set_clicked()
{
    AcquisitionSet dialog;
    dialog.open();
    dialog.exec();
}

// --- Device test -------------------------------------------------------------------

void AcquisitionDevice::finishWaitBox()
{
    if (m_waitBox) {
        m_waitBox->close();
        delete m_waitBox;
        m_waitBox = nullptr;
    }
}

void AcquisitionDevice::pt_Test_clicked()
{
    if (workerRunning())
        return;
    if (!m_driver) {
        Messages::warn(this, m_warningTitle, tr("设备型号没有可用的驱动：") + comboBox_Mode->currentText());
        return;
    }
    m_waitBox = new QWaiting(this);
    m_waitBox->setText(tr("参数设置中，请稍等..."));
    m_waitBox->show();

    loadSelectedConfig();
    pushButton_Test->setEnabled(false);
    setIndicator(false);

    m_testRate = toCanonical(comboBox_Rate->currentText());
    m_testInterval = lineEdit_Interval->text().toDouble();
    QString address, param, type;
    const bool usable = checkEditorAddress(&address, &param, &type);
    m_testCommType = type;
    if (type == kSerial || type == kNetwork || type == kBluetooth) {
        m_testAddress = toCanonical(address);
        m_testParam = toCanonical(param);
    }
    if (!usable || m_testAddress.isEmpty() || m_testParam.isEmpty()) {
        finishWaitBox();
        pushButton_Test->setEnabled(true);
        Messages::warn(this, m_warningTitle, tr("连接信息错误！"));
        return;
    }

    m_testing = editorSettings();
    TestJob job;
    job.driver = m_driver;
    job.commType = m_testCommType;
    job.address = m_testAddress;
    job.param = m_testParam;
    job.rate = m_testRate;
    job.interval = m_testInterval;
    job.hasChannels = buildChannelRecords(job.records);
    job.okText = m_testOkText;
    job.failOpen = tr("设备连接失败！");
    job.failSerial = tr("获取序列号失败！");
    job.failTime = tr("同步设备时间失败！");
    job.failChannels = tr("通道设置失败,请退出重试!");
    job.failData = tr("获取通道数据失败,请退出重试!");
    job.failInterval = tr("采集间隔异常,请退出重试!");

    auto shared = std::make_shared<SetupWorker::Shared>();
    m_worker = shared;
    SetupWorker::start([this, shared, job] {
        QString message, serial;
        QStringList values;
        deviceTestWorker(job, message, serial, values);
        SetupWorker::finish(shared, job.driver, [&] {
            m_testSerial = serial;
            emit SetDialog_signals(message, values);
        });
    });
}

void AcquisitionDevice::SetDialog_slots(QString message, QStringList values)
{
    finishWaitBox();
    m_worker.reset();
    pushButton_Test->setEnabled(m_driver != nullptr);

    const bool passed = message == m_testOkText;
    if (passed) {
        m_tested = m_testing;
        m_tested.serial = m_testSerial;
        m_loading = true;
        lineEdit_SerialNumber->setText(m_testSerial);
        lineEdit_SerialNumber->setCursorPosition(0);
        m_loading = false;
        setIndicator(true);
        connectionChanged();
    }
    if (!passed || values.isEmpty()) {
        Messages::inform(this, m_hintTitle, message);
        return;
    }
    if (values.size() != m_currentConfig.channelCount) {
        // The instrument does not measure the configured channels: not usable as tested.
        setIndicator(false);
        Messages::inform(this, m_hintTitle, tr("通道数不匹配！"));
        return;
    }
    {
        ParametersTemp confirm(this);
        confirm.setChannelData(m_settings ? m_settings->dataAccuracy : 0, m_currentConfig, values);
        confirm.open();
        confirm.exec();
    }

    // Automatic save of the tested device.
    if (lineEdit_SerialNumber->text().isEmpty()) {
        Messages::warn(this, m_warningTitle, tr("请先输入序列号！"));
        return;
    }
    if (!hasSelectedConfig())
        return;
    loadSelectedConfig();
    QList<ChannelRecord> records;
    if (!buildChannelRecords(records) || !m_driver)
        return;
    if (!checkMinimumInterval(true))
        return;
    if (!checkModelOfStoredSerial())
        return;
    if (saveDevice())
        refreshDeviceTable();
    else
        Messages::warn(this, m_warningTitle, tr("数据保存失败！"));
}
