/*
 * Runs the shared start-up steps, the event loop and the shutdown of a program whose main window
 * is made by the caller.
 */
#include "program.h"

#include "instruments/ble/bluetooth.h"
#include "kwd4100.h"
#include "resources.h"
#include "services/devicework.h"
#include "services/logging.h"
#include "services/power.h"
#include "store/projectstore.h"
#include "store/timing.h"
#include "widgets/fonts.h"
#include "widgets/screenfit.h"

#include <QApplication>

int runProgram(int argc, char *argv[], const std::function<KWD4100 *()> &createWindow)
{
    // Called before the QApplication object is constructed.
    pinLocalTimeZone();
    QApplication app(argc, argv);
    qInstallMessageHandler(messageHandler);
    keepSystemAwake();
    daq::initResources();
    installBluetoothProbe();
    installFontSubstitutions();
    ScreenFit::install();

    KWD4100 *window = createWindow();
    window->show();
    const int code = app.exec();
    // The window is deleted first; the workers are then joined with a bounded wait.
    delete window;
    // Workers still running (their pages are gone) end before the program does.
    DeviceWork::joinAll(Timing::ms(Timing::WorkerShutdownWait));
    return code;
}
