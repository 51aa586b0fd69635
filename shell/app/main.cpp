#include "daqstationpages.h"

#include "instruments/ble/bluetooth.h"
#include "resources.h"
#include "services/devicework.h"
#include "services/logging.h"
#include "services/power.h"
#include "shell/kwd4100.h"
#include "store/projectstore.h"
#include "store/timing.h"
#include "widgets/fonts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    pinLocalTimeZone();
    QApplication app(argc, argv);
    qInstallMessageHandler(messageHandler);
    keepSystemAwake();
    daq::initResources();
    installBluetoothProbe();
    installFontSubstitutions();

    auto *window = new KWD4100;
    registerDaqstationPages(*window);
    window->show();
    const int code = app.exec();
    delete window;
    // Workers still running (their pages are gone) end before the program does.
    DeviceWork::joinAll(Timing::ms(Timing::WorkerShutdownWait));
    return code;
}
