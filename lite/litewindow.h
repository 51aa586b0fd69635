#pragma once

#include "shell/windowedition.h"

#include <QSize>

class KWD4100;

// daqstation-lite, the acquisition-only program: the shared main window with
// four pages (system settings, acquisition devices, audit log, report) and the
// acquisition wizard; no channel-configuration page, no calibration and no
// alarm e-mail.
namespace Lite {

// The lite window's page ids (NoPage, 100, while the wizard runs). No button
// shows id 3.
enum PageIds { SystemSetPage = 0, AcquisitionDevicePage = 1, ViewLogPage = 2, VerificationReportPage = 4 };

// The small form differences of the shared dialogs.
inline constexpr QSize HardwareDialogSize{731, 425}; // hardware-settings dialog

// The lite window: title "Quorvex Temp", the six settings keys without e-mail,
// the clock "yyyy-MM-dd- hh:mm:ss", its About box, and the device page shown
// as soon as start-up has succeeded. Its pages are registered by registerPages.
WindowEdition windowEdition();

// The lite program's pages, acquisition chain and drivers (the factory's lite
// edition).
void registerPages(KWD4100 &window);

} // namespace Lite
