#include "fixtures.h"
#include "importfixtures.h"
#include "messageseam.h"
#include "testregistry.h"

#include "acquisition/acquisitionchain.h"
#include "acquisition/parametersimport.h"
#include "services/devicework.h"
#include "services/driversource.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "widgets/qwaiting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace ImportFixtures;

namespace {

template <typename T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

QPushButton *button(QWidget *w, const char *name) { return child<QPushButton>(w, name); }

// Sample rows and project names stored so far (read on the test's own default connection).
QStringList storedRows(const char *sql)
{
    QStringList out;
    if (!TestSupport::openDefaultDatabase())
        return {"no database"};
    {
        QSqlQuery q(QSqlDatabase::database());
        q.exec(QLatin1String(sql));
        while (q.next())
            out << q.value(0).toString();
    }
    TestSupport::closeAllConnections();
    return out;
}
QStringList storedSamples() { return storedRows("select Name || '|' || SampleTime || '|' || SampleValues from ParametersData order by rowid"); }
QStringList storedProjects() { return storedRows("select Name from Parameters order by rowid"); }

QWaiting *busyBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QWaiting *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Chooses `path` for file row n (1 to 3) through the file dialog.
void choose(QWidget *dialog, TestSupport::MessageSeam &seam, int n, const QString &path)
{
    seam.expectFile(path);
    button(dialog, QByteArray("pushButton_Choice" + QByteArray::number(n)).constData())->click();
}

// Two devices (1586A, channels 101-103 and 101-102) into three projects over 30 s in 10 s steps.
SettingsRecord twoDevices()
{
    return settings({{"1586A", {"101", "102", "103"}, 10.0}, {"1586A", {"101", "102"}, 1.0}}, 3, {0, 1, 2, 1, 0}, 30);
}

} // namespace

class TstParametersImport : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::installDatabase(); }
    void cleanup()
    {
        DriverSource::setForTesting({});
        TestSupport::closeAllConnections();
    }

    // One file row per selected device; the form as the wizard shows it.
    void form_data()
    {
        QTest::addColumn<int>("devices");
        QTest::newRow("one device") << 1;
        QTest::newRow("two devices") << 2;
        QTest::newRow("three devices") << 3;
    }
    void form()
    {
        QFETCH(int, devices);
        QList<DeviceSpec> specs;
        for (int d = 0; d < devices; ++d)
            specs << DeviceSpec{"1586A", {"101"}, 1.0};
        SettingsRecord s = settings(specs, 1, {0, 0, 0}, 60);
        ParametersImport d;
        QCOMPARE(d.objectName(), QString("ParametersImport"));
        QVERIFY(button(&d, "pushButton_Choice1")->isEnabled());
        QVERIFY(!button(&d, "pushButton_Choice2")->isEnabled());
        QVERIFY(!button(&d, "pushButton_Choice3")->isEnabled());
        d.setSettings(&s);
        QCOMPARE(d.windowTitle(), QString("数据导入"));
        QCOMPARE(child<QLabel>(&d, "label_Name2")->text(), QString("文件名："));
        QCOMPARE(button(&d, "pushButton_Choice3")->text(), QString("选择"));
        QCOMPARE(button(&d, "pushButton_Choice3")->width(), 80);
        QCOMPARE(button(&d, "pushButton_OK")->text(), QString("确定"));
        QVERIFY(button(&d, "pushButton_Choice1")->isEnabled());
        QCOMPARE(button(&d, "pushButton_Choice2")->isEnabled(), devices > 1);
        QCOMPARE(button(&d, "pushButton_Choice3")->isEnabled(), devices > 2);
    }

    // The line edit shows the chosen file's name; a cancelled dialog keeps the
    // file chosen before, another choice replaces it.
    void choosingFiles()
    {
        SettingsRecord s = twoDevices();
        ParametersImport d;
        d.setSettings(&s);
        TestSupport::MessageSeam seam;
        QDir().mkpath("records");
        choose(&d, seam, 2, QDir::current().absoluteFilePath("records/second.csv"));
        QCOMPARE(child<QLineEdit>(&d, "lineEdit_Name2")->text(), QString("second.csv"));
        choose(&d, seam, 2, QString()); // cancelled
        QCOMPARE(child<QLineEdit>(&d, "lineEdit_Name2")->text(), QString("second.csv"));
        choose(&d, seam, 2, "other.csv");
        QCOMPARE(child<QLineEdit>(&d, "lineEdit_Name2")->text(), QString("other.csv"));
        QCOMPARE(child<QLineEdit>(&d, "lineEdit_Name1")->text(), QString());
        QVERIFY(seam.allSeen());
        QCOMPARE(TestSupport::describe(seam.fileRequests().value(0)), QString("Open: 选择文件 / Text files (*.csv)"));
    }

    // An interval under a millisecond and a model without a driver are refused
    // before any file is opened.
    void refusedBeforeAnyFileOpens()
    {
        auto script = std::make_shared<ImportScript>();
        int made = 0;
        DriverSource::setForTesting([&](const QString &model) -> Collection * {
            if (model != "1586A")
                return nullptr;
            return new ScriptedImportDriver(script, ++made);
        });
        TestSupport::MessageSeam seam;

        SettingsRecord fast = settings({{"1586A", {"101"}, 0.0004}}, 1, {0}, 60);
        ParametersImport d;
        d.setSettings(&fast);
        choose(&d, seam, 1, "a.csv");
        seam.expect("扫描间隔小于1毫秒，无法导入数据！");
        button(&d, "pushButton_OK")->click();

        SettingsRecord unknown = settings({{"1586A", {"101"}, 1.0}, {"X999", {"101"}, 1.0}}, 1, {0, 0}, 60);
        ParametersImport e;
        e.setSettings(&unknown);
        choose(&e, seam, 1, "a.csv");
        choose(&e, seam, 2, "b.csv");
        seam.expect("设备型号没有可用的驱动：X999");
        button(&e, "pushButton_OK")->click();

        QVERIFY(seam.allSeen());
        QCOMPARE(script->recorded(), QStringList{});
        QVERIFY(!d.isImporting() && !e.isImporting());
    }

    // A failed import keeps the dialog open with its files and stores nothing;
    // after choosing the right file the next OK stores three projects from
    // two devices read by the 1586A import, and accepts.
    void failedThenStored()
    {
        const QString a = recordFile("a.csv", {"101", "102", "103"}, 10000, 4, "a");
        const QString b = recordFile("b.csv", {"101", "102", "103"}, 10000, 4, "b");
        const QString gap = recordFile("gap.csv", {"101", "102", "103"}, 20000, 2, "g"); // nothing at 10:00:10
        SettingsRecord s = twoDevices();
        ParametersImport d;
        d.setSettings(&s);
        d.show();
        TestSupport::MessageSeam seam;

        choose(&d, seam, 1, a);
        seam.expect("未检测到通道！"); // no file for the second device
        button(&d, "pushButton_OK")->click();
        QTRY_VERIFY(seam.allSeen());

        choose(&d, seam, 2, gap);
        seam.expect("采集数据不匹配，未能保存数据！");
        button(&d, "pushButton_OK")->click();
        QTRY_VERIFY(seam.allSeen());
        QTRY_VERIFY(!d.isImporting());
        QVERIFY(d.isVisible());
        QCOMPARE(storedSamples(), QStringList{});
        QCOMPARE(storedProjects(), QStringList{});

        // A file of gigabytes without a line end (a wrong file chosen; sparse,
        // it costs no disk): refused, naming the file.
        QFile huge("huge.csv");
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(2300) * 1000 * 1000));
        huge.close();
        choose(&d, seam, 2, QFileInfo(huge).absoluteFilePath());
        seam.expect("文件“huge.csv”中有一行过长");
        button(&d, "pushButton_OK")->click();
        QTRY_VERIFY(seam.allSeen());
        QTRY_VERIFY(!d.isImporting());
        QCOMPARE(storedSamples(), QStringList{});
        QVERIFY(huge.remove());

        // A named pipe is no record file: refused at once, naming it, where
        // opening it would wait for a writer for ever.
        QCOMPARE(::mkfifo("pipe.csv", 0600), 0);
        choose(&d, seam, 2, QFileInfo("pipe.csv").absoluteFilePath());
        seam.expect("“pipe.csv”不是普通文件（可能是管道、设备或文件夹），不是记录文件，未导入任何数据。");
        button(&d, "pushButton_OK")->click();
        QTRY_VERIFY(seam.allSeen());
        QTRY_VERIFY(!d.isImporting());
        QCOMPARE(storedSamples(), QStringList{});
        QVERIFY(QFile::remove("pipe.csv"));

        choose(&d, seam, 2, b);
        seam.expect("数据保存成功！");
        button(&d, "pushButton_OK")->click();
        QTRY_VERIFY(seam.allSeen());
        QTRY_VERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(storedProjects(), (QStringList{"P1", "P2", "P3"}));
        const QStringList samples = storedSamples();
        QCOMPARE(samples.size(), 9);
        QCOMPARE(samples.mid(0, 3), (QStringList{"P1|2024-05-06 10:00:00.000|a.0.0,b.1.0",
                                                 "P2|2024-05-06 10:00:00.000|a.1.0,b.0.0",
                                                 "P3|2024-05-06 10:00:00.000|a.2.0"}));
        const QStringList messages = seam.shownTexts();
        QCOMPARE(messages.last(), QString("数据保存成功！"));
        QCOMPARE(seam.shown().last().title, QString("提示"));
        QCOMPARE(seam.shown().first().title, QString("警告"));
    }

    // The wizard's import step as the program installs it: the dialog runs
    // modally, imports and is destroyed when the chain goes on.
    void installedInTheWizard()
    {
        const QString a = recordFile("a.csv", {"101", "102", "103"}, 10000, 4, "a");
        const QString b = recordFile("b.csv", {"101", "102", "103"}, 10000, 4, "b");
        SettingsRecord s = twoDevices();
        const AcquisitionChain::Steps steps = AcquisitionChain::standardSteps(Acquisition::Edition::Full);
        QVERIFY(steps.import);
        TestSupport::MessageSeam seam;
        seam.expect("数据保存成功！");
        TestSupport::serveDialogKeptOpen<ParametersImport>([&](ParametersImport *d) {
            choose(d, seam, 1, a);
            choose(d, seam, 2, b);
            button(d, "pushButton_OK")->click();
        });
        steps.import(&s);
        QVERIFY(seam.allSeen());
        QCOMPARE(storedProjects(), (QStringList{"P1", "P2", "P3"}));
        QCOMPARE(storedSamples().size(), 9);
    }

    // While the import runs the busy box shows its progress, the window stays
    // responsive and cannot be closed.
    void busyWhileImporting()
    {
        auto script = std::make_shared<ImportScript>();
        for (int i = 0; i < 6; ++i)
            script->records << QStringList{QString::number(i)};
        script->holdReads = true;
        int made = 0;
        DriverSource::setForTesting([&](const QString &) -> Collection * { return new ScriptedImportDriver(script, ++made); });
        SettingsRecord s = settings({{"1586A", {"101"}, 10.0}}, 1, {0}, 60);
        ParametersImport d;
        d.setSettings(&s);
        d.show();
        TestSupport::MessageSeam seam;
        choose(&d, seam, 1, "a.csv");
        button(&d, "pushButton_OK")->click();
        QVERIFY(d.isImporting());
        QTRY_VERIFY(busyBox() != nullptr);
        QTRY_VERIFY(script->reads.load() > 0);
        QCOMPARE(busyBox()->text(), QString("数据导入中...0%"));
        d.reject(); // refused: the import ends first
        QVERIFY(d.isVisible());
        bool ticked = false; // the GUI thread keeps running its event loop
        QTimer::singleShot(10, [&] { ticked = true; });
        QTRY_VERIFY(ticked);

        seam.expect("数据保存成功！");
        script->holdReads = false;
        QTRY_VERIFY(seam.allSeen());
        QTRY_VERIFY(!d.isVisible());
        QVERIFY(busyBox() == nullptr);
        QCOMPARE(storedRows("select SampleValues from ParametersData order by rowid"),
                 (QStringList{"0", "1", "2", "3", "4", "5"}));
    }

    // The dialog going while its import runs (the program ends): the import
    // stops and rolls back, and its drivers are deleted once it has ended.
    void dialogGoesWhileImporting()
    {
        auto script = std::make_shared<ImportScript>();
        script->records = {{"1"}, {"2"}};
        script->holdReads = true;
        std::atomic<int> alive{0};
        struct Counted : ScriptedImportDriver {
            Counted(std::shared_ptr<ImportScript> s, std::atomic<int> &n)
                : ScriptedImportDriver(std::move(s), 1), count(n) { ++count; }
            ~Counted() override { --count; }
            std::atomic<int> &count;
        };
        DriverSource::setForTesting([&](const QString &) -> Collection * { return new Counted(script, alive); });
        SettingsRecord s = settings({{"1586A", {"101"}, 1.0}}, 1, {0}, 2);
        auto d = std::make_unique<ParametersImport>();
        d->setSettings(&s);
        TestSupport::MessageSeam seam; // no message may come
        choose(d.get(), seam, 1, "a.csv");
        button(d.get(), "pushButton_OK")->click();
        QTRY_VERIFY(script->reads.load() > 0);
        d.reset();
        QCOMPARE(alive.load(), 1); // still in use by the worker
        script->holdReads = false;
        QTRY_COMPARE(DeviceWork::runningWorkers(), 0);
        QTRY_COMPARE(alive.load(), 0);
        QCOMPARE(script->recorded(), (QStringList{"open 1 a.csv", "close 1"}));
        QCOMPARE(storedSamples(), QStringList{});
        QCOMPARE(storedProjects(), QStringList{});
    }
};

DAQ_TEST_CLASS(TstParametersImport)
#include "tst_parametersimport.moc"
