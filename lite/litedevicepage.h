#pragma once

#include "setup/acquisitiondevice.h"
#include "widgets/pagekind.h"

#include <QSize>
#include <QString>

namespace Lite {

// The lite edition's acquisition-device page. Every device carries its own
// channel settings: the ChannelConfig row named by its serial number, used
// while that row's model is the one chosen in the form (see channelsettings.h).
// The form is the shared page's without the configuration list; a set-up runs
//   device test (identity, clock, scan interval) -> channel editor (modal)
//   -> channel write and one reading (the indicator turns green once the
//   reading has one number per channel) -> confirmation -> device row stored.
// A failure at any step ends the set-up with its message; cancelling the
// editor stores nothing. Saving an update writes the chosen model into the
// device's row, so the row and its channel settings always name one model.
class AcquisitionDevice : public ::AcquisitionDevice
{
    Q_OBJECT

public:
    explicit AcquisitionDevice(QWidget *parent = nullptr);

    // Fills the device's channel settings (currentConfig()) for `serial`: its
    // stored row when that was made for the chosen model (true); otherwise the
    // chosen model's defaults, which are not stored (false).
    bool loadDeviceChannelSettings(const QString &serial);

    // The device test's result, on the GUI thread: on success the channel
    // editor, then the channel write.
    void SetChsnnel_slots(const DeviceTest::Result &result);
    // The channel write's result, on the GUI thread: the reading's check, its
    // confirmation and the store.
    void SetDialog_slots(const DeviceTest::Result &result) override;

protected:
    void startTest(DeviceTest::Job job) override;
    bool loadChannelsForSave() override;
    bool hasChannelSettings() const override;
    QString channelSettingsName() const override;

private:
    bool m_settingsStored = false; // currentConfig() is the stored row of the form's serial number
};

// The page kind of the lite page; its hardware-settings dialog opens at `hardwareDialogSize`.
PageKind devicePage(QSize hardwareDialogSize);

} // namespace Lite
