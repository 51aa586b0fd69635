#include "acquisition/acquisitionchain.h"
#include "instruments/ble/bluetooth.h"
#include "resources.h"
#include "shell/core/logging.h"
#include "shell/core/power.h"
#include "shell/kwd4100.h"
#include "shell/ui/fonts.h"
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
    window->setAcquisitionChain(AcquisitionChain::forEdition(Acquisition::Edition::Full));
    window->show();
    const int code = app.exec();
    delete window;
    return code;
}
