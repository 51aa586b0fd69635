#include "instruments/ble/bluetooth.h"
#include "resources.h"
#include "services/logging.h"
#include "services/power.h"
#include "shell/kwd4100.h"
#include "widgets/fonts.h"
#include "store/projectstore.h"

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
    window->show();
    const int code = app.exec();
    delete window;
    return code;
}
