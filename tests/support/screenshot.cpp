/*
 * Prepares and takes the screenshot tours' pictures. It picks and creates the output directory
 * once, copies the translations and config.ini into the working directory, and supplies one data
 * row per interface language. It then saves a grab of each shown widget.
 */
#include "screenshot.h"

#include "fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

namespace TestSupport {

QString screenshotDir()
{
    // Worked out and created on the first call only, so later calls return the same path even if
    // the variable changes afterwards.
    static const QString dir = [] {
        const QByteArray env = qgetenv("DAQ_SCREENSHOT_DIR");
        const QString d = env.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("screenshots"))
                                        : QDir(QString::fromLocal8Bit(env)).absolutePath();
        QDir().mkpath(d);
        return d;
    }();
    return dir;
}

void prepareProgramFiles()
{
    // QFile::copy does not overwrite, so files already in the working directory are kept as they
    // are.
    for (const char *qm : {"kwd-4100_zh.qm", "kwd-4100_en.qm"})
        QFile::copy(translationsDir() + "/" + qm, qm);
    QFile::copy(sourceDir() + "/resources/config.ini", "config.ini");
    // Owner read and write, so the program can save settings into the copy even when the source
    // file is read-only.
    QFile::setPermissions("config.ini", QFile::ReadOwner | QFile::WriteOwner);
}

void addLanguageRows()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("tag");
    QTest::newRow("zh") << "中文"
                        << "zh";
    QTest::newRow("en") << "English"
                        << "en";
}

void saveScreenshot(QWidget *widget, const QString &name)
{
    widget->show();
    widget->raise();
    // The wait lets the window system show, lay out and paint the widget before grab() takes it.
    QTest::qWait(150);
    QApplication::processEvents();
    const QString file = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!widget->grab().save(file))
        qWarning("cannot write %s", qPrintable(file));
    else
        qInfo("%s  %dx%d", qPrintable(file), widget->width(), widget->height());
}

} // namespace TestSupport
