/*
 * Gives the shared acquisition-device page its lite behaviour: a form without the configuration
 * list, channel settings kept per device under its serial number, and a set-up run as a chain of
 * callbacks. startTest runs the device step, SetChsnnel_slots opens the channel editor and starts
 * the channel write, SetDialog_slots checks the reading and stores the device; m_currentConfig and
 * m_settingsStored carry the loaded settings between these steps.
 */
#include "litedevicepage.h"

#include "channelconfigadd.h"
#include "channelsettings.h"

#include "instruments/channelrecord.h"
#include "instruments/collection.h"
#include "setup/pagekinds.h"
#include "store/devicestore.h"
#include "store/vocabulary.h"
#include "widgets/messages.h"
#include "widgets/qwaiting.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

namespace Lite {

namespace {

AcquisitionDevice::Variant liteVariant()
{
    AcquisitionDevice::Variant v;
    v.configurationList = false;
    v.baudRates = QStringList{QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
                              QStringLiteral("9600"),  QStringLiteral("14400"), QStringLiteral("19200"),
                              QStringLiteral("38400"), QStringLiteral("56000"), QStringLiteral("57600"),
                              QStringLiteral("115200")};
    v.updateWritesModel = true;
    return v;
}

} // namespace

AcquisitionDevice::AcquisitionDevice(QWidget *parent)
    : ::AcquisitionDevice(liteVariant(), parent)
{
}

bool AcquisitionDevice::loadDeviceChannelSettings(const QString &serial)
{
    const QString model = comboBox_Mode->currentText();
    QList<ChannelConfigRecord> rows;
    // An empty serial is never looked up, and a stored row made for another model counts as not
    // stored, so the form's model always decides which settings are used.
    m_settingsStored = !serial.isEmpty() && selectChannelConfigs(rows, serial) && !rows.isEmpty()
                       && rows.first().mode == model;
    if (m_settingsStored) {
        m_currentConfig = rows.first();
        return true;
    }

    // The chosen model's defaults: every channel the model has, each with the
    // first type, function, wiring and unit the model offers for it.
    ChannelConfigRecord d;
    d.name = serial;
    d.createTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    d.mode = model;
    d.compensation = Word::internalCompensation();
    d.coldJunction = QStringLiteral("0");
    // Without a model description the defaults have no channels.
    if (m_description) {
        const QList<LiteChannels::Channel> channels = LiteChannels::firstChoices(*m_description, m_description->maxChannels);
        d.channelCount = channels.size();
        for (const LiteChannels::Channel &c : channels) {
            const QStringList units = m_description->unitList(c.type);
            d.channelNo << c.number;
            d.label << c.label;
            d.type << c.type;
            d.function << c.function;
            d.wiring << c.wiring;
            // The unit is the type's first unit from the model, not the "℃" that firstChoices
            // sets.
            d.unit << (units.isEmpty() ? QString() : units.first());
        }
    }
    // The defaults replace the current settings but are not stored, and the false result tells
    // callers so.
    m_currentConfig = d;
    return false;
}

bool AcquisitionDevice::hasChannelSettings() const
{
    return m_settingsStored;
}

QString AcquisitionDevice::channelSettingsName() const
{
    return lineEdit_SerialNumber->text();
}

bool AcquisitionDevice::loadChannelsForSave()
{
    // Saving needs a stored row for the form's serial and model; defaults alone are refused with a
    // warning.
    if (loadDeviceChannelSettings(lineEdit_SerialNumber->text()))
        return true;
    Messages::warn(this, m_warningTitle, tr("未设置通道信息！"));
    return false;
}

void AcquisitionDevice::startTest(DeviceTest::Job job)
{
    // Only the device step runs here; the channel step follows once the editor has been accepted.
    job.steps = DeviceTest::Steps::Device;
    runTest(job, [this](const DeviceTest::Result &result) { SetChsnnel_slots(result); });
}

void AcquisitionDevice::SetChsnnel_slots(const DeviceTest::Result &result)
{
    if (!endTest(result))
        return;
    const QString serial = result.serialNumber;
    // m_loading is raised only while the serial text is set; the cursor goes to position 0 so the
    // start of a long serial is shown.
    m_loading = true;
    lineEdit_SerialNumber->setText(serial);
    lineEdit_SerialNumber->setCursorPosition(0);
    m_loading = false;

    const bool hadSettings = loadDeviceChannelSettings(serial);
    // The settings before editing are kept to tell afterwards whether the editor changed them.
    const ChannelConfigRecord before = m_currentConfig;
    {
        // The editor borrows the driver for its coefficient dialog, whose
        // workers end before the dialog goes.
        ChannelConfigAdd editor;
        editor.setChannelSettings(m_driver, m_currentConfig);
        editor.setCommParams(m_testCommType, m_testAddress, m_testParam);
        if (editor.exec() != QDialog::Accepted)
            return;
    }
    DeviceTest::Job job;
    // The settings are loaded again from the store, since only a row stored by the editor counts.
    // Example: no row before and one now takes the device out of use; an equal row before and
    // after leaves it in use.
    const bool stored = loadDeviceChannelSettings(serial);
    if (stored && !(hadSettings && LiteChannels::sameSettings(before, m_currentConfig))) {
        // A run reads the device's channel settings when it starts: with
        // settings changed, the device is out of use until its channel write
        // and reading pass with them.
        removeFromInUse(serial);
        refreshDeviceTable();
    }
    if (!stored || !buildChannelRecords(job.channels)) {
        Messages::inform(this, m_hintTitle, tr("获取通道信息失败！"));
        return;
    }
    if (!checkMinimumInterval(IntervalCheck::AfterTest))
        return;

    job.steps = DeviceTest::Steps::Channels;
    job.commType = m_testCommType;
    job.address = m_testAddress;
    job.param = m_testParam;
    job.rate = m_testRate;
    job.interval = m_testInterval;
    showWaitBox(tr("参数设置中，请稍等..."));
    pushButton_Test->setEnabled(false);
    // The settings are captured now and become m_tested only when the write comes back without
    // error.
    m_testing = editorSettings();
    runTest(job, [this](const DeviceTest::Result &written) { SetDialog_slots(written); });
}

void AcquisitionDevice::SetDialog_slots(const DeviceTest::Result &result)
{
    if (!endTest(result))
        return;
    // The device counts as connected with the settings it was written with,
    // once its reading has one number per channel.
    m_tested = m_testing;
    if (!passMeasurement(result.values))
        return;
    if (lineEdit_SerialNumber->text().isEmpty()) {
        Messages::warn(this, m_warningTitle, tr("请先输入序列号！"));
        return;
    }
    // A save result other than Saved or Failed ends without a message.
    const SaveResult saved = saveDevice();
    if (saved == SaveResult::Saved)
        refreshDeviceTable();
    else if (saved == SaveResult::Failed)
        Messages::warn(this, m_warningTitle, tr("数据保存失败！"));
}

PageKind devicePage(QSize hardwareDialogSize)
{
    PageKind kind = acquisitionDevicePage();
    // Only the shared kind's create is replaced; the size is captured by value for every page it
    // creates.
    kind.create = [hardwareDialogSize] {
        auto *page = new AcquisitionDevice;
        page->setHardwareDialogSize(hardwareDialogSize);
        return page;
    };
    return kind;
}

} // namespace Lite
