/*
 * Lets the operator choose and test how a temperature source or standard thermometer is reached,
 * editing the caller's list of four texts (name, connection type, address, port) in place. setLink
 * pads that list, builds a test object from the name and restores the stored choice. Changing the
 * connection type relabels the form and shows either the line edits (network) or the combo boxes
 * (serial, Bluetooth). A link test or a Bluetooth name scan runs on the DeviceWork worker and
 * hands its result to a callback; while it runs, mayClose refuses OK, Escape and closing.
 * storeShownValues writes the visible fields back before a test and on OK.
 */
#include "channelscan.h"

#include "caldevices.h"
#include "criteria.h"
#include "field.h"

#include "calibration/caltiming.h"
#include "services/serialports.h"
#include "store/delay.h"
#include "store/utilities.h"
#include "store/vocabulary.h"
#include "widgets/form.h"
#include "widgets/messages.h"
#include "widgets/qwaiting.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// The one name that gets a Bluetooth link and a Criteria test object rather than a field device.
const QString BluetoothThermometer = QStringLiteral("NORVALE Y56A");

// Attempts of a Bluetooth test: the thermometer may take a while to advertise.
constexpr int BluetoothAttempts = 11;

// The connection types offered for a source or standard, and whether a test
// object exists for it (none for "手动").
QStringList offeredTypes(const QString &name)
{
    // Baths get serial only, dry wells serial or network, the thermometer Bluetooth; any other
    // name, an empty one included, gets only the manual word.
    if (name == Word::bath() || name == Word::bathR())
        return {CommType::serial()};
    if (name == Word::dryWell() || name == Word::dryWellR())
        return {CommType::serial(), CommType::network()};
    if (name == BluetoothThermometer)
        return {CommType::bluetooth()};
    return {Word::manual()};
}

// The result may be null; scanBluetoothNames and pt_Scan_clicked both check for that before using
// it.
Device *createTestObject(const QString &name)
{
    if (name == BluetoothThermometer)
        return createCriteria(name, nullptr);
    return createField(name);
}

// The link test on a worker: opens (a Bluetooth thermometer up to eleven
// times, a pause between attempts, none begun after the test's time limit),
// reads the identification and closes again. A failed open is closed too, so
// no half-made link stays behind.
ChannelScan::TestResult testLink(Device &device, const QString &type, const QString &address,
                                 const QString &port, const DeviceWork::Token &token)
{
    ChannelScan::TestResult result;
    const bool bluetooth = type == CommType::bluetooth();
    // Both values are in milliseconds; the pause is narrowed to the unsigned type that delayMs
    // takes.
    const quint32 pause = quint32(Timing::ms(Timing::LinkTestRetryPause));
    const qint64 limit = Timing::ms(Timing::LinkTestBluetoothLimit);
    QElapsedTimer elapsed;
    elapsed.start();

    bool ok = device.open(type, address, port);
    // attempt counts the opens already made, so a Bluetooth link gets at most eleven opens and any
    // other type exactly one. With a 1000 ms pause and a 10000 ms limit, no retry begins once 9000
    // ms have passed.
    for (int attempt = 1; !ok && bluetooth && attempt < BluetoothAttempts; ++attempt) {
        // A stop request or the time limit leaves ok false, so the failure branch below still
        // closes the device.
        if (token.stopRequested() || elapsed.elapsed() + qint64(pause) >= limit)
            break;
        delayMs(pause);
        ok = device.open(type, address, port);
    }
    if (!ok) {
        // Only a Criteria instrument supplies a reason; for any other device it stays empty and
        // testEnded shows the bare message.
        if (auto *standard = qobject_cast<Criteria *>(&device))
            result.reason = standard->lastError();
        device.close();
        result.outcome = ChannelScan::TestOutcome::OpenFailed;
        return result;
    }
    QString identity;
    // The serial number read here is discarded; only whether the read succeeded decides the
    // outcome, and the device is closed either way.
    const bool identified = device.readSerialNumber(identity);
    device.close();
    result.outcome = identified ? ChannelScan::TestOutcome::Passed : ChannelScan::TestOutcome::IdentityFailed;
    return result;
}

} // namespace

// These rates fill the baud-rate combo box whenever serial mode is chosen.
ChannelScan::ChannelScan(QWidget *parent)
    : QDialog(parent)
    , m_baudRates{QStringLiteral("4800"),  QStringLiteral("9600"),  QStringLiteral("14400"),
                  QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("56000"),
                  QStringLiteral("57600"), QStringLiteral("115200")}
{
    setupUi();
}

ChannelScan::~ChannelScan() = default;

void ChannelScan::setupUi()
{
    setObjectName(QStringLiteral("ChannelScanClass"));
    resize(461, 220);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/Parameters.png")));
    setStyleSheet(QStringLiteral("font-size:13pt;"));

    gridLayout = Form::make<QGridLayout>(this, "gridLayout");
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    groupBox_DeviceName = Form::make<QGroupBox>(this, "groupBox_DeviceName");
    gridLayout->addWidget(groupBox_DeviceName, 0, 0);
    gridLayout_3 = Form::make<QGridLayout>(groupBox_DeviceName, "gridLayout_3");
    gridLayout_3->setSpacing(5);
    gridLayout_3->setContentsMargins(10, 10, 10, 10);

    // The layout is created without a parent; adding it to gridLayout_3 later takes ownership.
    const auto row = [](const char *name, int spacing) {
        auto *layout = new QHBoxLayout();
        layout->setObjectName(QLatin1String(name));
        layout->setSpacing(spacing);
        layout->setContentsMargins(4, 4, 4, 4);
        return layout;
    };
    QWidget *box = groupBox_DeviceName;

    label_Communication = Form::make<QLabel>(box, "label_Communication");
    horizontalLayout_Communication = row("horizontalLayout_Communication", 3);
    comboBox_Communication = Form::make<QComboBox>(box, "comboBox_Communication");
    comboBox_Communication->setMinimumWidth(80);
    comboBox_Communication->setMaximumWidth(110);
    pushButton_Scan = Form::make<QPushButton>(box, "pushButton_Scan");
    horizontalLayout_Communication->addWidget(comboBox_Communication);
    // The expanding spacer pushes the test button to the right edge of its row.
    horizontalLayout_Communication->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_Communication->addWidget(pushButton_Scan);
    gridLayout_3->addWidget(label_Communication, 0, 0);
    gridLayout_3->addLayout(horizontalLayout_Communication, 0, 1);

    // Rows 1 and 2: a label, then a line edit (network) or a combo box (serial, Bluetooth).
    const auto addressRow = [&](int at, const char *labelName, const char *layoutName, const char *editName,
                                const char *comboName, QLabel *&label, QHBoxLayout *&layout, QLineEdit *&edit,
                                QComboBox *&combo) {
        label = Form::make<QLabel>(box, labelName);
        layout = row(layoutName, 0);
        edit = Form::make<QLineEdit>(box, editName);
        combo = Form::make<QComboBox>(box, comboName);
        combo->setMinimumWidth(160);
        layout->addWidget(edit);
        layout->addWidget(combo);
        layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        gridLayout_3->addWidget(label, at, 0);
        gridLayout_3->addLayout(layout, at, 1);
    };
    // Each address row holds both a line edit and a combo box; cb_Communication_clicked shows
    // whichever one the connection type needs.
    addressRow(1, "label_Com", "horizontalLayout_Com", "lineEdit_Com", "comboBox_Com", label_Com,
               horizontalLayout_Com, lineEdit_Com, comboBox_Com);
    addressRow(2, "label_BaudRate", "horizontalLayout_BaudRate", "lineEdit_BaudRate", "comboBox_BaudRate",
               label_BaudRate, horizontalLayout_BaudRate, lineEdit_BaudRate, comboBox_BaudRate);

    horizontalLayout_2 = row("horizontalLayout_2", 6);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_OK = Form::make<QPushButton>(box, "pushButton_OK");
    horizontalLayout_2->addWidget(pushButton_OK);
    pushButton_OK->setDefault(true); // Enter accepts the form, after its checks
    // The OK row sits at grid row 4 and spans both columns; row 3 stays empty.
    gridLayout_3->addLayout(horizontalLayout_2, 4, 0, 1, 2);

    retranslateUi();
    // These are network-mode defaults; setLink overwrites them when the stored type is network.
    lineEdit_Com->setText(QStringLiteral("192.168.1.1"));
    lineEdit_BaudRate->setText(QStringLiteral("5980"));

    connect(pushButton_Scan, &QPushButton::clicked, this, &ChannelScan::pt_Scan_clicked);
    connect(pushButton_OK, &QPushButton::clicked, this, &ChannelScan::pt_OK_clicked);
    // The signal carries an index; it is turned into text because cb_Communication_clicked
    // compares display texts. Adding the first item to the empty combo box also fires this signal.
    connect(comboBox_Communication, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { cb_Communication_clicked(comboBox_Communication->itemText(index)); });
}

void ChannelScan::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("ChannelScanClass", "通讯"));
    groupBox_DeviceName->setTitle(QCoreApplication::translate("ChannelScanClass", "操作区"));
    label_Communication->setText(QCoreApplication::translate("ChannelScanClass", "通讯方式："));
    pushButton_Scan->setText(QCoreApplication::translate("ChannelScanClass", "测试"));
    label_Com->setText(QCoreApplication::translate("ChannelScanClass", "端口号："));
    label_BaudRate->setText(QCoreApplication::translate("ChannelScanClass", "波特率："));
    pushButton_OK->setText(QCoreApplication::translate("ChannelScanClass", "确定"));
}

void ChannelScan::setLink(QStringList *link)
{
    m_link = link;
    // Padding guarantees indices 1 to 3 exist; the padded entries are empty strings.
    while (m_link->size() < 4)
        m_link->append(QString());
    const QString name = m_link->at(0);
    // m_work adopts the object and owns it from here on; m_testObject is only a borrowed pointer.
    m_testObject = m_work.adopt(createTestObject(name));

    // Filling the empty combo box selects its first item, which runs cb_Communication_clicked and
    // fills the port and rate lists. The selections below depend on that having happened first.
    comboBox_Communication->addItems(toDisplayList(offeredTypes(name)));
    // The list stores the canonical word while the combo box shows display text, hence toDisplay.
    const int stored = comboBox_Communication->findText(toDisplay(m_link->at(1)));
    if (stored >= 0)
        comboBox_Communication->setCurrentIndex(stored);

    const QString type = m_link->at(1);
    const QString address = m_link->at(2);
    const auto select = [](QComboBox *combo, const QString &text) {
        const int index = combo->findText(text);
        if (index >= 0)
            combo->setCurrentIndex(index);
    };
    // A stored port or rate that is no longer listed leaves the combo box on its current item.
    if (type == CommType::network()) {
        lineEdit_Com->setText(address);
        lineEdit_BaudRate->setText(m_link->at(3));
    } else if (type == CommType::serial()) {
        select(comboBox_Com, address);
        select(comboBox_BaudRate, m_link->at(3));
    } else if (type == CommType::bluetooth()) {
        // The names come from a scan; the stored one is selected once it is listed.
        m_pendingName = address;
        // The scan runs asynchronously, so this usually finds nothing yet; the scan's callback
        // selects m_pendingName once the names are listed.
        select(comboBox_Com, address);
    }
}

void ChannelScan::cb_Communication_clicked(QString text)
{
    // The comparison is on display text, the form the combo box shows.
    const bool network = text == toDisplay(CommType::network());
    const bool bluetooth = text == toDisplay(CommType::bluetooth());
    if (network) {
        label_Com->setText(tr("IP地址："));
        label_BaudRate->setText(tr("端口号："));
    } else if (bluetooth) {
        label_Com->setText(tr("设备名："));
        label_BaudRate->setText(tr("空："));
    } else {
        label_Com->setText(tr("串口号："));
        label_BaudRate->setText(tr("波特率："));
    }
    // Bluetooth needs no second field, so its label and both second-row widgets are hidden.
    label_BaudRate->setVisible(!bluetooth);
    lineEdit_Com->setVisible(network);
    lineEdit_BaudRate->setVisible(network);
    comboBox_Com->setVisible(!network);
    comboBox_BaudRate->setVisible(!network && !bluetooth);
    // Network mode keeps whatever the line edits hold; only the combo boxes are refilled below.
    if (network)
        return;
    // Every switch relists the ports and rates, so an earlier selection is lost; setLink reselects
    // the stored one afterwards.
    comboBox_Com->clear();
    comboBox_BaudRate->clear();
    if (bluetooth) {
        scanBluetoothNames();
        return;
    }
    comboBox_Com->addItems(serialPortNames());
    comboBox_BaudRate->addItems(m_baudRates);
}

void ChannelScan::scanBluetoothNames()
{
    // Without a test object, or while a worker runs, the name list stays empty because the caller
    // has just cleared it.
    if (!m_testObject || m_work.isRunning())
        return;
    // The thermometer's scan blocks for its length: it runs on a worker while
    // a busy box holds the operator off.
    m_waitBox = std::make_unique<QWaiting>(this);
    m_waitBox->setText(tr("蓝牙扫描中，请稍等..."));
    m_waitBox->show();
    Device *device = m_testObject;
    m_work.start(
        [device] {
            QStringList names;
            // A failed listing yields an empty list rather than a partial one.
            if (!device->listPorts(names))
                names.clear();
            return names;
        },
        [this](const QStringList &names) {
            m_waitBox.reset();
            comboBox_Com->clear();
            comboBox_Com->addItems(names);
            const int index = comboBox_Com->findText(m_pendingName);
            if (index >= 0)
                comboBox_Com->setCurrentIndex(index);
        });
}

void ChannelScan::storeShownValues()
{
    // Before setLink there is no list to write into.
    if (!m_link)
        return;
    // The displayed text is stored in canonical form. For a type outside the three branches, only
    // the type changes and the old address and port remain.
    const QString type = toCanonical(comboBox_Communication->currentText());
    (*m_link)[1] = type;
    if (type == CommType::network()) {
        (*m_link)[2] = lineEdit_Com->text();
        (*m_link)[3] = lineEdit_BaudRate->text();
    } else if (type == CommType::serial()) {
        (*m_link)[2] = comboBox_Com->currentText();
        (*m_link)[3] = comboBox_BaudRate->currentText();
    } else if (type == CommType::bluetooth()) {
        (*m_link)[2] = comboBox_Com->currentText();
        (*m_link)[3] = QString();
    }
}

void ChannelScan::pt_OK_clicked()
{
    // While a worker runs, the dialog neither stores anything nor accepts.
    if (!mayClose())
        return;
    // Values are written before accept, so the caller sees them as soon as exec returns.
    storeShownValues();
    accept();
}

void ChannelScan::pt_Scan_clicked()
{
    // A second test cannot start while one is running, nor before setLink has run.
    if (m_work.isRunning() || !m_link)
        return;
    // The test uses the shown values; they stay in the caller's list even if the dialog is later
    // cancelled.
    storeShownValues();
    const QString type = m_link->at(1);
    if (!CommType::isKnown(type) || !m_testObject) {
        MessageBox_slots(tr("提示"), tr("当前模式无需测试！"));
        return;
    }
    // Both buttons stay disabled until testEnded re-enables them.
    pushButton_Scan->setEnabled(false);
    pushButton_OK->setEnabled(false);
    Device *device = m_testObject;
    const QString address = m_link->at(2);
    const QString port = m_link->at(3);
    // The worker gets copies of the strings and the raw device pointer; the device itself stays
    // owned by m_work.
    m_work.start([device, type, address, port](const DeviceWork::Token &token) {
        return testLink(*device, type, address, port, token);
    },
                 [this](const TestResult &result) { testEnded(result); });
}

void ChannelScan::testEnded(const TestResult &result)
{
    pushButton_Scan->setEnabled(true);
    pushButton_OK->setEnabled(true);
    QString text;
    switch (result.outcome) {
    case TestOutcome::Passed:
        text = tr("测试成功！");
        break;
    case TestOutcome::IdentityFailed:
        text = tr("获取序列号失败！");
        break;
    case TestOutcome::OpenFailed:
        text = tr("设备连接失败！");
        // An open failure with a known reason shows that reason on its own line.
        if (!result.reason.isEmpty())
            text += QLatin1Char('\n') + result.reason;
        break;
    }
    MessageBox_slots(tr("提示"), text);
}

void ChannelScan::MessageBox_slots(QString title, QString text)
{
    Messages::inform(this, title, text);
}

// Shared by OK, reject and closeEvent, so no path can close the dialog while a worker uses the
// test object.
bool ChannelScan::mayClose()
{
    if (!m_work.isRunning())
        return true;
    Messages::inform(this, tr("提示"), tr("设备测试中，请稍候！"));
    return false;
}

void ChannelScan::reject()
{
    // Covers Escape and any other rejection; a refusal simply leaves the dialog open.
    if (mayClose())
        QDialog::reject();
}

void ChannelScan::closeEvent(QCloseEvent *event)
{
    if (mayClose())
        QDialog::closeEvent(event);
    else
        event->ignore();
}
