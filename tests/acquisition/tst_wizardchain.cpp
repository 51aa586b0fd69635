#include "closedport.h"
#include "fixtures.h"
#include "margins.h"
#include "messageseam.h"
#include "testregistry.h"
#include "wizardfixtures.h"

#include "acquisition/acquisitionchain.h"
#include "acquisition/parameterschannel.h"
#include "acquisition/parametersmode.h"
#include "acquisition/parametersonline.h"
#include "instruments/collection.h"
#include "instruments/factory.h"
#include "shell/app/daqstationpages.h"
#include "shell/kwd4100.h"
#include "store/database.h"
#include "store/settingsrecord.h"
#include "store/systemset.h"
#include "store/timing.h"
#include "widgets/qwaiting.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace WizardFixtures;

namespace {

// Acts on the dialogs of a running chain as they open, in the order they are
// shown: each step waits for a dialog of its class and acts on it once (fills
// it in and presses OK, or closes it); a dialog no step waits for is closed.
// Every showing of a dialog is recorded, so a step's dialog shown twice is
// seen twice. A dialog the script acted on that is still open after the
// at-once bound is closed, and the script reports it.
//
// The busy box (QWaiting) is no step: its owner shows it while a worker runs
// and closes it itself when the worker is done, and all the user can do is
// wait. So does the script: it records the box apart from the dialogs, with
// how long it showed, leaves it to its owner, and while one shows it neither
// acts nor counts the time against a step.
//
// The watchdog of modal dialogs (TestSupport::ModalWatch) leaves the script's
// dialogs to it: the run's dialog stays open while its run goes on, on a
// loaded machine longer than the watchdog gives a dialog that no one serves.
class DialogScript : public QObject
{
public:
    using Act = std::function<void(QDialog *)>;

    ~DialogScript() override { qApp->removeEventFilter(this); }

    void then(const char *className, Act act)
    {
        m_steps.append({className, std::move(act)});
        TestSupport::ModalWatch::serve([className](QWidget *w) { return w->inherits(className); },
                                       [](QWidget *) {}, false);
    }

    void start()
    {
        qApp->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(10);
        m_idle.start();
    }
    bool finished() const { return m_steps.isEmpty(); }
    // The class of every dialog shown, busy boxes apart, in the order shown.
    const QStringList &seen() const { return m_seen; }
    // How long each busy box showed (ms), in the order they closed.
    const QList<qint64> &busyBoxes() const { return m_busyShownMs; }
    bool stuck() const { return m_stuck; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if ((e->type() != QEvent::Show && e->type() != QEvent::Hide) || e->spontaneous())
            return false;
        auto *d = qobject_cast<QDialog *>(o);
        if (!d || !d->isWindow())
            return false;
        if (auto *box = qobject_cast<QWaiting *>(d)) {
            if (e->type() == QEvent::Show) {
                Busy shown{box, {}};
                shown.shown.start();
                m_busy << shown;
            }
            for (int i = 0; e->type() == QEvent::Hide && i < m_busy.size(); ++i)
                if (m_busy.at(i).box == box)
                    m_busyShownMs << m_busy.takeAt(i).shown.elapsed();
        } else if (e->type() == QEvent::Show) {
            m_seen << QString::fromLatin1(d->metaObject()->className());
            m_shown << d;
        }
        return false;
    }

private:
    bool busyBoxShown() const
    {
        for (const Busy &b : m_busy)
            if (b.box && b.box->isVisible())
                return true;
        return false;
    }
    void poll()
    {
        if (busyBoxShown()) {
            m_idle.restart();
            return;
        }
        if (!m_shown.isEmpty()) {
            const QPointer<QDialog> d = m_shown.takeFirst();
            if (!d || !d->isVisible())
                return; // gone again before its turn
            m_current = d;
            m_idle.restart();
            if (m_steps.isEmpty() || !d->inherits(m_steps.first().className)) {
                d->reject();
                return;
            }
            const Act act = m_steps.takeFirst().act;
            act(d);
            return;
        }
        if (m_current && m_current->isVisible() && m_idle.elapsed() > TestSupport::AtOnceMs) {
            m_stuck = true;
            m_current->reject();
            m_current = nullptr;
        }
    }

    struct Step {
        const char *className;
        Act act;
    };
    struct Busy {
        QPointer<QWaiting> box;
        QElapsedTimer shown;
    };
    QList<Step> m_steps;
    QStringList m_seen;
    QList<QPointer<QDialog>> m_shown; // not yet acted on
    QPointer<QDialog> m_current;
    QList<Busy> m_busy; // shown and not yet closed
    QList<qint64> m_busyShownMs;
    QTimer m_timer;
    QElapsedTimer m_idle;
    bool m_stuck = false;
};

template <typename T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

void copyTranslations()
{
    for (const char *qm : {"kwd-4100_zh.qm", "kwd-4100_en.qm"})
        QFile::copy(TestSupport::translationsDir() + "/" + qm, qm);
}

// The first dialog for one project on the first tested device; an import gets a
// one-minute span.
DialogScript::Act fillMode(int modeIndex, QStringList *modeTexts = nullptr)
{
    return [=](QDialog *d) {
        auto *mode = child<QComboBox>(d, "comboBox_Mode");
        if (modeTexts)
            for (int i = 0; i < mode->count(); ++i)
                *modeTexts << mode->itemText(i);
        mode->setCurrentIndex(modeIndex);
        auto *start = child<QDateTimeEdit>(d, "dateTimeEdit_Start");
        child<QDateTimeEdit>(d, "dateTimeEdit_End")->setDateTime(start->dateTime().addSecs(60));
        child<QLineEdit>(d, "lineEdit_Name1")->setText("P1");
        child<QPushButton>(d, "pushButton_OK")->click();
    };
}

void pressOK(QDialog *d) { child<QPushButton>(d, "pushButton_OK")->click(); }
void closeDialog(QDialog *d) { d->reject(); }

// A 1586A that is found not to answer only after a while longer than the
// script's at-once bound: its open fails once HeldOpenMs have passed, so the
// run's busy box shows that long.
constexpr qint64 HeldOpenMs = TestSupport::AtOnceMs + 1000;
const QString HeldModel = QStringLiteral("1586A (held)");

class HeldScanner : public Collection
{
public:
    using Collection::Collection;
    bool listPorts(QStringList &) override { return false; }
    bool open(QString, QString, QString) override
    {
        QThread::msleep(HeldOpenMs);
        return false;
    }
    bool readReply(QString &) override { return false; }
    bool sendCommand(QString) override { return false; }
    bool readSerialNumber(QString &) override { return false; }
};

// The 1586A's description under HeldModel, built as a HeldScanner.
bool addHeldScanner()
{
    ModelDescription held = *modelDescription(QStringLiteral("1586A"));
    held.model = HeldModel;
    held.create = [](const ModelDescription &self, DriverEdition) -> Collection * { return new HeldScanner(self); };
    return addDriverFamily({held});
}

} // namespace

class TstWizardChain : public QObject
{
    Q_OBJECT

private:
    // A main window in `language` whose acquisition button runs the chain with
    // stand-ins for the runs, and which has one tested device.
    struct Window {
        KWD4100 window;
        int onlineRuns = 0;
        int importRuns = 0;
        AcquisitionChain::Outcome outcome = AcquisitionChain::Outcome::ModeCancelled;
        SettingsRecord atRun;
    };
    static void prepare(const QString &language)
    {
        TestSupport::installDatabase();
        copyTranslations();
        QVERIFY(Database::openDefault());
        QString value;
        QVERIFY(readSystemSetting("SystemLanguage", value));
        QVERIFY(writeSystemSetting("SystemLanguage", language));
        store(config("cfgA", {"101", "102"}, {"℃", "℃"}));
        store(device(3, "1586A", "cfgA"));
        TestSupport::closeAllConnections();
    }
    static void install(Window &w)
    {
        registerDaqstationPages(w.window);
        w.window.settings()->connectedDevices = {device(3, "1586A", "cfgA")};
        AcquisitionChain::Steps steps = AcquisitionChain::standardSteps(Acquisition::Edition::Full);
        steps.online = [&w](SettingsRecord *s) {
            ++w.onlineRuns;
            w.atRun = *s;
        };
        steps.import = [&w](SettingsRecord *s) {
            ++w.importRuns;
            w.atRun = *s;
        };
        w.window.setAcquisitionChain([&w, steps](SettingsRecord *s) { w.outcome = AcquisitionChain::run(s, steps); });
    }
    static bool wizardDialogsLeft()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ParametersMode *>(w) || qobject_cast<ParametersChannel *>(w))
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.001); // the main window's splash wait
        QVERIFY(addHeldScanner());
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    // From the button to the run of the chosen mode, in either language: the
    // record carries the mode's canonical word, not the text shown.
    void fromTheButtonToTheRun_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("modeIndex");
        QTest::addColumn<QStringList>("modeTexts");
        QTest::addColumn<QString>("mode");
        QTest::newRow("中文, online") << "中文" << 0 << QStringList{"在线", "导入"} << "在线";
        QTest::newRow("中文, import") << "中文" << 1 << QStringList{"在线", "导入"} << "导入";
        QTest::newRow("English, online") << "English" << 0 << QStringList{"Online", "Import"} << "在线";
        QTest::newRow("English, import") << "English" << 1 << QStringList{"Online", "Import"} << "导入";
    }
    void fromTheButtonToTheRun()
    {
        QFETCH(QString, language);
        QFETCH(int, modeIndex);
        QFETCH(QStringList, modeTexts);
        QFETCH(QString, mode);
        prepare(language);
        Window w;
        install(w);
        QVERIFY(w.window.findChild<QToolButton *>("toolButton_Parameters")->isEnabled());
        w.window.showPage(KWD4100::ViewLogPage);

        QStringList shownModes;
        DialogScript script;
        script.then("ParametersMode", fillMode(modeIndex, &shownModes));
        script.then("ParametersChannel", pressOK);
        script.start();
        w.window.findChild<QToolButton *>("toolButton_Parameters")->click();

        QCOMPARE(script.seen(), (QStringList{"ParametersMode", "ParametersChannel"}));
        QVERIFY(script.finished());
        QVERIFY(!script.stuck());
        QCOMPARE(shownModes, modeTexts);
        QCOMPARE(w.window.pageId(), int(KWD4100::NoPage));
        QCOMPARE(w.onlineRuns, modeIndex == 0 ? 1 : 0);
        QCOMPARE(w.importRuns, modeIndex == 1 ? 1 : 0);
        QCOMPARE(w.outcome, modeIndex == 0 ? AcquisitionChain::Outcome::Online : AcquisitionChain::Outcome::Import);
        QCOMPARE(w.atRun.acquisitionMode, mode);
        QCOMPARE(w.atRun.projectNames, QStringList{"P1"});
        QCOMPARE(w.atRun.selectedDevices.size(), 1);
        QCOMPARE(w.atRun.selectedConfigs.size(), 1);
        QCOMPARE(w.atRun.projectChannels.size(), 2);
        QVERIFY(!wizardDialogsLeft());
    }

    // Closing a step ends the chain there; the record keeps what the accepted
    // steps wrote. A refused OK shows its message and the step stays open.
    void closingAStepEndsTheChain_data()
    {
        QTest::addColumn<bool>("atChannels");
        QTest::newRow("mode step") << false;
        QTest::newRow("channel step") << true;
    }
    void closingAStepEndsTheChain()
    {
        QFETCH(bool, atChannels);
        prepare("中文");
        Window w;
        install(w);
        TestSupport::MessageSeam seam;
        DialogScript script;
        if (atChannels) {
            script.then("ParametersMode", fillMode(0));
            script.then("ParametersChannel", closeDialog);
        } else {
            seam.expect("项目信息未设置！");
            script.then("ParametersMode", [](QDialog *d) {
                pressOK(d); // no name yet: refused, the dialog stays
                QVERIFY(d->isVisible());
                d->reject();
            });
        }
        script.start();
        w.window.pt_Parameters_clicked();
        QVERIFY(script.finished());
        QVERIFY(seam.allSeen());
        QCOMPARE(w.outcome, atChannels ? AcquisitionChain::Outcome::ChannelsCancelled
                                       : AcquisitionChain::Outcome::ModeCancelled);
        QCOMPARE(w.onlineRuns + w.importRuns, 0);
        QCOMPARE(w.window.settings()->projectNames, atChannels ? QStringList{"P1"} : QStringList{});
        QVERIFY(!wizardDialogsLeft());
    }

    // The chain the program installs runs the online dialog after the channel
    // step, with the record filled (here its device does not answer: at once,
    // or after longer than the script gives a step). The run's busy box shows
    // over the dialog while the device is set up, however long that takes, and
    // is no step.
    void programChainRunsTheOnlineDialog_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<qint64>("boxAtLeastMs");
        QTest::newRow("refused at once") << "1586A" << qint64(0);
        QTest::newRow("held past the at-once bound") << HeldModel << HeldOpenMs;
    }
    void programChainRunsTheOnlineDialog()
    {
        QFETCH(QString, model);
        QFETCH(qint64, boxAtLeastMs);
        prepare("中文");
        TestSupport::MessageSeam seam;
        seam.expect("设备连接失败,请退出重试！");
        KWD4100 window;
        registerDaqstationPages(window);
        // Nothing listens where the device is: a port held for the whole test,
        // not a fixed one that a service of the machine may listen on.
        const TestSupport::ClosedPort closed;
        QVERIFY(closed.isHeld());
        DeviceRecord scanner = device(3, model, "cfgA");
        scanner.portBaudRate = QString::number(closed.port());
        window.settings()->connectedDevices = {scanner};
        DialogScript script;
        script.then("ParametersMode", fillMode(0));
        script.then("ParametersChannel", pressOK);
        script.then("ParametersOnLine", [](QDialog *d) {
            auto *run = qobject_cast<ParametersOnLine *>(d);
            auto *poll = new QTimer(run);
            QObject::connect(poll, &QTimer::timeout, run, [run] {
                if (run->state() == Online::RunState::Over)
                    run->stateButton()->click();
            });
            poll->start(20);
        });
        script.start();
        window.pt_Parameters_clicked();
        QCOMPARE(script.seen(), QStringList({"ParametersMode", "ParametersChannel", "ParametersOnLine"}));
        QVERIFY(script.finished());
        QVERIFY(!script.stuck());
        QCOMPARE(script.busyBoxes().size(), 1);
        QVERIFY2(script.busyBoxes().first() >= boxAtLeastMs,
                 qPrintable(QStringLiteral("the busy box showed %1 ms").arg(script.busyBoxes().first())));
        QVERIFY(seam.allSeen());
        const SettingsRecord *s = window.settings();
        QCOMPARE(s->acquisitionMode, QString("在线"));
        QCOMPARE(s->projectChannels.size(), 2);
        QCOMPARE(s->projectChannels.at(1).id, QString("1-102"));
        QVERIFY(!wizardDialogsLeft());
    }
};

DAQ_TEST_CLASS(TstWizardChain)
#include "tst_wizardchain.moc"
