/*
 * Builds the channel calibration page kind: a translated title, a factory for the widget, and
 * callbacks that cast the page back to pass settings and report idleness.
 */
#include "pagekinds.h"

#include "channelcalibration.h"

PageKind channelCalibrationPage()
{
    PageKind kind;
    kind.title = QT_TRANSLATE_NOOP("KWD4100", "通道校准");
    kind.create = [] { return new ChannelCalibration; };
    kind.setUp = [](QWidget *page, SettingsRecord *settings) {
        static_cast<ChannelCalibration *>(page)->setSettings(settings);
    };
    kind.isIdle = [](QWidget *page) { return static_cast<ChannelCalibration *>(page)->isIdle(); };
    return kind;
}
