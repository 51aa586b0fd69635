#include "pagekinds.h"

#include "acquisitiondevice.h"
#include "channelconfig.h"

PageKind channelConfigPage()
{
    PageKind kind;
    kind.title = QT_TRANSLATE_NOOP("KWD4100", "通道参数");
    kind.create = [] { return new ChannelConfig; };
    kind.setUp = [](QWidget *page, SettingsRecord *settings) {
        static_cast<ChannelConfig *>(page)->setSettings(settings);
    };
    return kind;
}

PageKind acquisitionDevicePage()
{
    PageKind kind;
    kind.title = QT_TRANSLATE_NOOP("KWD4100", "采集设备");
    kind.create = [] { return new AcquisitionDevice; };
    kind.setUp = [](QWidget *page, SettingsRecord *settings) {
        static_cast<AcquisitionDevice *>(page)->setSettings(settings);
    };
    // The device test uses the page's driver: the page stays until it ends.
    kind.isIdle = [](QWidget *page) { return !static_cast<AcquisitionDevice *>(page)->workerRunning(); };
    kind.busyText = QT_TRANSLATE_NOOP("KWD4100", "设备测试中，请稍候！");
    // The page's button clicked again: the models offered are read again (the
    // page tells how to offer a stored device's model that way).
    kind.actions = {{PageAction::ShownAgain,
                     [](QWidget *page) { static_cast<AcquisitionDevice *>(page)->readOfferedModels(); }}};
    return kind;
}
