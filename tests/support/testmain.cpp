/*
 * Runs every test class registered with DAQ_TEST_CLASS, or only the one named as the first
 * argument, in one process. The registrations run during static initialization, before main,
 * through registerTest. For each class main gives a fresh temporary working directory and database
 * path, full-scale timing without overrides and, in the GUI build, the strict message seam, then
 * runs it with QTest::qExec. Failures add up across classes, and the exit code is 0 only when none
 * failed.
 */
#include "margins.h"
#include "testregistry.h"

#include "services/devicework.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/timing.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#ifdef DAQ_TEST_GUI
#include "messageseam.h"
#include "resources.h"
#include "widgets/fonts.h"
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

namespace {

std::vector<std::pair<QString, TestSupport::Factory>> &registry()
{
    // A function-local static exists whenever the first registration runs, whichever file's static
    // initializer comes first.
    static std::vector<std::pair<QString, TestSupport::Factory>> r;
    return r;
}

} // namespace

namespace TestSupport {
bool registerTest(const char *name, Factory factory)
{
    registry().emplace_back(QString::fromLatin1(name), std::move(factory));
    // The result only serves to initialize the static bool of DAQ_TEST_CLASS.
    return true;
}
} // namespace TestSupport

// A test executable started by hand finds the build's files as under ctest.
static void setDefaultEnvironment()
{
    // Values already in the environment win.
    const auto setDefault = [](const char *name, const char *value) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, value);
    };
    setDefault("DAQ_TEST_DB", DAQ_DEFAULT_TEST_DB);
    setDefault("DAQ_QM_DIR", DAQ_DEFAULT_QM_DIR);
    setDefault("DAQ_SOURCE_DIR", DAQ_DEFAULT_SOURCE_DIR);
    setDefault("DAQ_SYSTEM_PYTHON", "/usr/bin/python3");
#ifdef DAQ_TEST_GUI
    setDefault("QT_QPA_PLATFORM", "offscreen");
#endif
}

int main(int argc, char *argv[])
{
    pinLocalTimeZone();
    setDefaultEnvironment();
    TestApp app(argc, argv);
#ifdef DAQ_TEST_GUI
    daq::initResources();
    installFontSubstitutions();
    TestSupport::ModalWatch::install();
#endif
    QStringList args = app.arguments();
    QString only;
    // A first argument that names a registered class is taken out, so QTest receives only its own
    // options; an unknown name stays in args and every class runs.
    if (args.size() > 1 && !args.at(1).startsWith(QLatin1Char('-'))) {
        for (const auto &entry : registry()) {
            if (entry.first == args.at(1)) {
                only = args.takeAt(1);
                break;
            }
        }
    }

    const QString start = QDir::currentPath();
    int failures = 0;
    for (const auto &entry : registry()) {
        if (!only.isEmpty() && entry.first != only)
            continue;
        QTemporaryDir work;
        QDir::setCurrent(work.path());
        Database::resolvePath(work.path());
        Timing::setScale(1.0);
        Timing::resetOverrides();
        TestSupport::keepAnswerWaits();
#ifdef DAQ_TEST_GUI
        TestSupport::MessageSeam::installStrict();
#endif
        // The test object is deleted before the worker check, so the check sees only what outlives
        // its destruction.
        std::unique_ptr<QObject> test(entry.second());
        // qExec returns the number of failed test functions.
        failures += QTest::qExec(test.get(), args);
        test.reset();
        // A worker still running here outlives its test: that is a failure too.
        if (!DeviceWork::joinAll(10000)) {
            qWarning("%s left worker threads running", qPrintable(entry.first));
            ++failures;
        }
        // The directory is left before `work` removes it at the end of this iteration.
        QDir::setCurrent(start);
    }
    return failures == 0 ? 0 : 1;
}
