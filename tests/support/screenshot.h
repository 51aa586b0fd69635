#pragma once

#include <QString>

class QWidget;

namespace TestSupport {

// Where the screenshot tours save their pictures: $DAQ_SCREENSHOT_DIR, or
// "screenshots" in the directory the program was started from.
QString screenshotDir();

// Prepares the tour's working directory as scripts/run prepares run/: both
// translations and the delivered config.ini.
void prepareProgramFiles();

// The tours' data rows: "language" (the stored language word) and "tag"
// ("zh", "en"), one row per interface language.
void addLanguageRows();

// Shows the widget, lets it lay itself out and paint, and saves it as NAME.png
// in screenshotDir().
void saveScreenshot(QWidget *widget, const QString &name);

} // namespace TestSupport
