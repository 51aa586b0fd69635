#include "messageseam.h"
#include "setuptesthelpers.h"
#include "testregistry.h"

#include "flukesim.h"
#include "k60mapsim.h"
#include "k60sim.h"
#include "m310regsim.h"
#include "m310textsim.h"
#include "m320sim.h"
#include "m420sim.h"
#include "m450sim.h"
#include "m580sim.h"
#include "simkit.h"

#include "lite/channelconfigset.h"
#include "instruments/factory.h"
#include "lite/coefficientexchange.h"
#include "store/timing.h"
#include "store/utilities.h"

#include "widgets/qwaiting.h"

#include <QLineEdit>
#include <QPushButton>

using namespace SetupTest;
using Dialog = Lite::ChannelConfigSet;
namespace E = CoefficientExchange;

namespace {

// An instrument of one driver family behind its simulator, and the driver the
// factory makes for the model.
struct Peer {
    std::shared_ptr<Sim::Instrument> instrument;
    std::unique_ptr<Sim::Simulator> sim;
    std::unique_ptr<Collection> driver;
    QString commType, address, param;
    int crcBytes = 0; // left off the hex text of each request; -1: requests are text lines

    ~Peer()
    {
        if (driver && driver->isOpen())
            driver->closeNow();
    }
    // The requests since the last clear: text lines without their line end,
    // or frames as hex without their CRC.
    QStringList requests() const
    {
        QStringList out;
        for (const QByteArray &r : sim->requests())
            out << (crcBytes < 0 ? QString::fromUtf8(r).trimmed()
                                 : QString::fromLatin1(r.left(r.size() - crcBytes).toHex()));
        return out;
    }
};

std::shared_ptr<Sim::Instrument> instrumentOf(const QString &model)
{
    if (model == "1586A")
        return std::make_shared<FlukeSim::Scanner1586A>();
    if (model == "159XA") {
        auto readout = std::make_shared<FlukeSim::Readout159x>();
        QStringList probes;
        for (int i = 1; i <= 14; ++i)
            probes << QString("CH%1").arg(i);
        readout->setProbes(probes);
        return readout;
    }
    if (model == "M450")
        return std::make_shared<M310Sim::M450Module>();
    if (model.startsWith("M310-") && model.endsWith("-V2"))
        return std::make_shared<M310Sim::TextModule>(8);
    if (model.startsWith("M310-"))
        return std::make_shared<M310RegSim::Module>(0x05);
    if (model == "M320")
        return std::make_shared<M320Sim::Module>(0x01);
    if (model == "M420") {
        auto module = std::make_shared<M420Sim::Module>(0x05);
        module->setImage(1, M420Sim::Module::image(0x02, 0x01, {1.1e-3, 2.2e-4, 3.3e-8, 0.0}));
        return module;
    }
    if (model == "M580")
        return std::make_shared<M580Sim::Module>(0x05);
    if (model == "K60")
        return K60Sim::Module::k60(K60Sim::K60MapOptions{16, true, true}, 0x01);
    return K60Sim::MappedModule::of(model, 0x0A);
}

std::unique_ptr<Peer> peerOf(const QString &model)
{
    auto p = std::make_unique<Peer>();
    p->instrument = instrumentOf(model);
    if (!p->instrument)
        return nullptr;
    p->sim = std::make_unique<Sim::Simulator>(p->instrument);
    p->driver.reset(createCollection(model));
    const bool text = model == "1586A" || model == "159XA" || model == "M450" || model.endsWith("-V2");
    p->crcBytes = text ? -1 : model == "M420" ? 0 : 2;
    if (model == "M420") { // serial or Bluetooth only
        p->commType = CommType::serial();
        p->address = p->sim->startPty();
        p->param = "115200";
    } else {
        p->commType = CommType::network();
        p->address = "127.0.0.1";
        p->param = QString::number(p->sim->startTcp());
    }
    return p;
}

// The nine values a test types into the cells that apply: exact in binary, so
// that they come back unchanged from the single-precision registers.
const QStringList kTyped = {"1.5", "-2.25", "0.125", "3.75", "100.5", "0.5", "-0.25", "1.25", "-0.5"};

// True when `run` stands in `list` in one piece.
bool containsRun(const QStringList &list, const QStringList &run)
{
    for (int i = 0; i + run.size() <= list.size(); ++i)
        if (list.mid(i, run.size()) == run)
            return true;
    return run.isEmpty();
}

} // namespace

// The coefficient dialog with the drivers of every family that reads and
// writes coefficients, each against its simulated instrument.
class TstCoefficientDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<Peer> m_peer;
    std::unique_ptr<Dialog> m_dialog;
    QTableWidget *m_table = nullptr;

    void open(const QString &model, const QList<Dialog::Row> &rows)
    {
        m_dialog.reset();
        m_peer = peerOf(model);
        QVERIFY(m_peer && m_peer->driver);
        QVERIFY(!m_peer->address.isEmpty() && !m_peer->param.isEmpty());
        QList<Dialog::Row> complete = rows;
        for (Dialog::Row &r : complete)
            if (r.wiring.isEmpty())
                r.wiring = m_peer->driver->wiringList(r.type).value(0);
        m_dialog = std::make_unique<Dialog>();
        m_dialog->setChannelRows(m_peer->driver.get(), complete);
        m_dialog->setCommParams(m_peer->commType, m_peer->address, m_peer->param);
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        m_table = m_dialog->findChild<QTableWidget *>("tableWidget_List");
    }
    bool applies(int row, int index) const
    {
        return m_table->item(row, Dialog::ColFirstValue + index)->flags() != Qt::ItemIsEditable;
    }
    QString value(int row, int index) const { return cell(m_table, row, Dialog::ColFirstValue + index); }
    void type(int row, int index, const QString &text)
    {
        clickCell(m_table, row, Dialog::ColFirstValue + index);
        auto *editor = m_table->findChild<QLineEdit *>("lineEdit_CellEditor");
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QCOMPARE(editor->text(), text);
        clickCell(m_table, row, Dialog::ColNumber);
        QVERIFY(!m_table->findChild<QLineEdit *>("lineEdit_CellEditor"));
    }
    // The text dialect's driver has closed its link again: the command that
    // ends an exchange gets no answer, so the worker may be done before the
    // simulator's thread has read it.
    void closedAgain()
    {
        QTRY_COMPARE(m_peer->requests().value(m_peer->requests().size() - 1), QString("SYST:KLOC 0"));
    }
    // Presses a button and waits for its worker. Exactly the boxes `boxes`
    // (parts of their texts) must come, in order; a question gets `answer`.
    void press(const char *button, const QStringList &boxes, int answer = 0)
    {
        TestSupport::MessageSeam seam;
        for (const QString &b : boxes)
            seam.expect(b, answer);
        QTest::mouseClick(m_dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !m_dialog->workerRunning(); }, 20000));
        QVERIFY2(seam.allSeen() && seam.shown().size() == boxes.size(), qPrintable(seam.shownTexts().join(" | ")));
        for (const Messages::Request &r : seam.shown())
            QCOMPARE(r.title, QString(r.text.contains("不是有效的数字") || r.text.contains("没有数值")
                                              || r.text.contains("增益不能为0")
                                          ? "警告"
                                          : "提示"));
    }

private slots:
    // The drivers as the lite program builds them.
    void initTestCase()
    {
        Timing::setScale(0.05);
        setDriverEdition(DriverEdition::Lite);
    }
    void cleanupTestCase()
    {
        setDriverEdition(DriverEdition::Full);
        Timing::resetOverrides();
        Timing::setScale(1.0);
    }
    void cleanup()
    {
        m_dialog.reset();
        m_peer.reset();
        Timing::resetOverrides();
    }

    // Every family: the cells the mask gives are typed in and written (asked
    // first, as nothing was read), the frames go out as the simulator records
    // them, and a read shows the values back.
    void writeThenReadPerFamily_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("channel"); // number, type, function
        QTest::addColumn<QStringList>("frames");  // the write's own requests, in one run
        QTest::addColumn<bool>("keepsCorrection"); // the instrument keeps gain and offset
        QTest::newRow("1586A ITS90") << "1586A" << QStringList{"102", "铂电阻", "ITS90"}
                                     << QStringList{"TEMP:RTD:TYPE SPRT,(@102)", "TEMP:RTD:SPRT:RTPW 100.5,(@102)",
                                                    "TEMP:RTD:SPRT:COEF:HIGH 1.5,-2.25,0.125,3.75,(@102)",
                                                    "TEMP:RTD:SPRT:COEF:LOW 0.5,-0.25,(@102)"}
                                     << false;
        QTest::newRow("159XA ITS90") << "159XA" << QStringList{"3", "铂电阻", "ITS90"}
                                     << QStringList{"INP:PROB:PAR \"CH3\",RTPW,100.5000000000",
                                                    "INP:PROB:PAR \"CH3\",A8,1.5000000000e+00",
                                                    "INP:PROB:PAR \"CH3\",B8,-2.2500000000e+00",
                                                    "INP:PROB:PAR \"CH3\",C8,1.2500000000e-01",
                                                    "INP:PROB:PAR \"CH3\",D8,3.7500000000e+00",
                                                    "INP:PROB:PAR \"CH3\",A4,5.0000000000e-01",
                                                    "INP:PROB:PAR \"CH3\",B4,-2.5000000000e-01"}
                                     << true;
        QTest::newRow("M310 text R(T)") << "M310-NTC-V2" << QStringList{"102", "热敏电阻", "R(T)"}
                                        << QStringList{"TEMP:NTC:TYPE 0,(@2)",
                                                       "TEMP:NTC:COEF 1.50000000,-2.25000000,0.12500000,3.75000000,(@2)",
                                                       "CALC:SCAL:GAIN 1.25,(@2)", "CALC:SCAL:OFFS -0.5,(@2)"}
                                        << true;
        QTest::newRow("M450 CVD") << "M450" << QStringList{"103", "铂电阻", "CVD"}
                                  << QStringList{"TEMP:RTD:TYPE 1,(@3)",
                                                 "TEMP:RTD:COEF 100.50000000,1.50000000,-2.25000000,0.12500000,"
                                                 "0.00000000,0.00000000,(@3)",
                                                 "CALC:SCAL:GAIN 1.25,(@3)", "CALC:SCAL:OFFS -0.5,(@3)"}
                                  << true;
        // The lite program's thermistor code.
        QTest::newRow("M450 R(T)") << "M450" << QStringList{"102", "热敏电阻", "R(T)"}
                                   << QStringList{"TEMP:NTC:TYPE 2,(@2)",
                                                  "TEMP:NTC:COEF 1.50000000,-2.25000000,0.12500000,3.75000000,(@2)",
                                                  "CALC:SCAL:GAIN 1.25,(@2)", "CALC:SCAL:OFFS -0.5,(@2)"}
                                   << true;
        // Register frames as hex without their CRC: unit, function, start, count, bytes, data.
        QTest::newRow("M310 register R(T)") << "M310-NTC-V1.1" << QStringList{"102", "热敏电阻", "R(T)"}
                                            << QStringList{"051000120008100000c03f000010c00000003e00007040"} << true;
        QTest::newRow("M320 ITS90") << "M320" << QStringList{"103", "铂电阻", "ITS90"}
                                    << QStringList{"01100014000c180000c9420000c03f000010c00000003e0000003f000080be",
                                                   "011000140004080000a03f000000bf"}
                                    << true;
        QTest::newRow("M420 R(T)") << "M420" << QStringList{"101", "热敏电阻", "R(T)"}
                                   << QStringList{"030b0109", // the probe memory is read, then written: length,
                                                  // write, socket, kind and sub-kind, its text and date kept,
                                                  // four doubles, its kept bytes, check byte
                                                  "38090102015052422d30303031180506000000000000f83f00000000000002c0"
                                                  "000000000000c03f0000000000000e40a1a2a3a4a5a6a7a8f8"}
                                   << true;
        QTest::newRow("M580 R(T)") << "M580" << QStringList{"107", "热敏电阻", "R(T)"}
                                   << QStringList{"05100139001020000000000000f83f00000000000002c0000000000000c03f"
                                                  "0000000000000e40"}
                                   << true;
        QTest::newRow("K60 R(T)") << "K60" << QStringList{"116", "热敏电阻", "R(T)"}
                                  << QStringList{"01100189001020000000000000f83f00000000000002c0000000000000c03f"
                                                 "0000000000000e40"}
                                  << true;
        QTest::newRow("K60-RTD-36CH ITS90")
            << "K60-RTD-36CH" << QStringList{"105", "铂电阻", "ITS90"}
            << QStringList{"0a1001c10018300000000000205940000000000000f83f00000000000002c0000000000000c03f"
                           "000000000000e03f000000000000d0bf"}
            << true;
    }
    void writeThenReadPerFamily()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, channel);
        QFETCH(QStringList, frames);
        QFETCH(bool, keepsCorrection);
        open(model, {{channel.at(0), channel.at(1), channel.at(2), QString()}});
        const QList<bool> mask = m_peer->driver->coefficientMask(channel.at(2));
        for (int i = 0; i < E::ValueCount; ++i) {
            QCOMPARE(value(0, i), QString("0"));
            QCOMPARE(applies(0, i), mask.value(i));
            if (applies(0, i))
                type(0, i, kTyped.at(i));
        }
        m_peer->sim->clearRequests();
        press("pushButton_Set", {"尚未从仪器获取参数", "设置成功！"});
        // The simulator records a request when its thread has read it: a
        // command the instrument does not answer may still be on its way.
        QTRY_VERIFY2(containsRun(m_peer->requests(), frames), qPrintable(m_peer->requests().join('\n')));

        for (int i = 0; i < E::ValueCount; ++i)
            if (applies(0, i))
                type(0, i, "9");
        press("pushButton_Get", {"获取参数成功！"});
        for (int i = 0; i < E::ValueCount; ++i) {
            if (!applies(0, i))
                continue;
            const bool correction = i >= E::GainIndex;
            const double back = correction && !keepsCorrection ? (i == E::GainIndex ? 1 : 0) : kTyped.at(i).toDouble();
            QCOMPARE(value(0, i), E::displayText(back, correction));
        }
    }

    // A function without coefficients gives nine disabled "0" cells that open
    // no editor; number, type and function are never edited.
    void maskLeavesCellsOut()
    {
        open("159XA", {{"2", "铂电阻", "ITS90", QString()}, {"3", "铂电阻", "PT385", QString()}});
        for (int i = 0; i < E::ValueCount; ++i) {
            QVERIFY(!applies(1, i));
            QCOMPARE(value(1, i), QString("0"));
        }
        for (int column : {int(Dialog::ColNumber), int(Dialog::ColFunction), Dialog::ColFirstValue + 1})
            QCOMPARE(m_table->item(column < Dialog::ColFirstValue ? 0 : 1, column)->flags(),
                     Qt::ItemFlags(Qt::ItemIsEditable));
        clickCell(m_table, 1, Dialog::ColFirstValue);
        clickCell(m_table, 0, Dialog::ColType);
        QVERIFY(!m_table->findChild<QLineEdit *>("lineEdit_CellEditor"));
        clickCell(m_table, 0, Dialog::ColFirstValue + 4);
        QVERIFY(m_table->findChild<QLineEdit *>("lineEdit_CellEditor"));
    }

    // A read that fails on the second of four channels names it, changes no
    // cell and asks no later channel; a write still asks first, and "No"
    // sends nothing.
    void readFailureLeavesTheTable()
    {
        QList<Dialog::Row> rows;
        for (const char *no : {"101", "102", "103", "104"})
            rows << Dialog::Row{no, "热敏电阻", "R(T)", QString()};
        open("M310-NTC-V2", rows);
        type(2, 1, "7.5");
        QStringList before;
        for (int row = 0; row < 4; ++row)
            for (int i = 0; i < E::ValueCount; ++i)
                before << value(row, i);
        auto &module = static_cast<M310Sim::TextModule &>(*m_peer->instrument);
        module.overrideReply("TEMP:NTC:COEF?(@2)", "ERR");
        m_peer->sim->clearRequests();
        press("pushButton_Get", {"获取参数失败！（通道102）"});
        QStringList after;
        for (int row = 0; row < 4; ++row)
            for (int i = 0; i < E::ValueCount; ++i)
                after << value(row, i);
        QCOMPARE(after, before);
        closedAgain();
        const QStringList requests = m_peer->requests();
        QVERIFY(requests.contains("TEMP:NTC:COEF?(@2)"));
        QVERIFY(requests.filter("(@3)").isEmpty() && requests.filter("(@4)").isEmpty());
        QVERIFY(!m_peer->driver->isOpen());

        for (int row = 0; row < 4; ++row)
            type(row, E::GainIndex, "1"); // the opening's 0 is no gain to write
        m_peer->sim->clearRequests();
        press("pushButton_Set", {"尚未从仪器获取参数"}, 1);
        QTest::qWait(50);
        QVERIFY(m_peer->requests().isEmpty());
    }

    // A gain and offset the instrument did not answer stay unknown: empty
    // cells, which a write refuses, naming the cell, until they are filled.
    // Small coefficients show every digit they were read with.
    void unansweredCorrectionIsUnknown()
    {
        open("M310-NTC-V2", {{"101", "热敏电阻", "R(T)", QString()}});
        auto &module = static_cast<M310Sim::TextModule &>(*m_peer->instrument);
        module.setSetting("TEMP:NTC:COEF", 1, "0.001,0.0002,0.0000003,-4.183e-12");
        module.overrideReply("CALC:SCAL:GAIN?", QByteArray()); // never answered
        press("pushButton_Get", {"获取参数成功！"});
        QCOMPARE(value(0, 0), QString("0.001000000000"));
        QCOMPARE(value(0, 2), QString("0.000000300000"));
        QCOMPARE(value(0, 3), QString("-0.000000000004183"));
        QCOMPARE(value(0, E::GainIndex), QString());
        QCOMPARE(value(0, E::OffsetIndex), QString());

        closedAgain();
        m_peer->sim->clearRequests();
        press("pushButton_Set", {"第1行“Mx+B(M)”没有数值"});
        QTest::qWait(50);
        QVERIFY(m_peer->requests().isEmpty());
        type(0, E::GainIndex, "1");
        press("pushButton_Set", {"第1行“Mx+B(B)”没有数值"});
        type(0, E::OffsetIndex, "0");
        press("pushButton_Set", {"设置成功！"}); // read before: no question
        QTRY_VERIFY(m_peer->requests().contains("CALC:SCAL:GAIN 1,(@1)"));
    }

    // Enter in a cell writes the table (after its checks and the question a
    // write without a read asks); it never reads over what was typed.
    void enterWritesWhatWasTyped()
    {
        open("M580", {{"107", "热敏电阻", "R(T)", QString()}});
        QVERIFY(m_dialog->findChild<QPushButton *>("pushButton_Set")->isDefault());
        clickCell(m_table, 0, Dialog::ColFirstValue + 2);
        auto *editor = m_table->findChild<QLineEdit *>("lineEdit_CellEditor");
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "0.125");
        m_peer->sim->clearRequests();
        {
            TestSupport::MessageSeam seam;
            seam.expect("尚未从仪器获取参数", 1); // No: nothing goes out, nothing changes
            QTest::keyClick(editor, Qt::Key_Return);
            QVERIFY(QTest::qWaitFor([&] { return !m_dialog->workerRunning(); }, 20000));
            QVERIFY2(seam.allSeen() && seam.shown().size() == 1, qPrintable(seam.shownTexts().join(" | ")));
        }
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(value(0, 2), QString("0.125"));
        QTest::qWait(30);
        QVERIFY(m_peer->requests().isEmpty());
    }

    // Every cell is checked as a number before anything is sent.
    void strictNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        for (const char *text : {"1.2.3", "-", ".", "1-2", "--5"})
            QTest::newRow(text) << text;
    }
    void strictNumbers()
    {
        QFETCH(QString, typed);
        open("M580", {{"107", "热敏电阻", "R(T)", QString()}});
        type(0, 2, typed);
        m_peer->sim->clearRequests();
        press("pushButton_Set", {QString("第1行“B2/C”的值“%1”不是有效的数字！").arg(typed)});
        QTest::qWait(30);
        QVERIFY(m_peer->requests().isEmpty());
        QCOMPARE(value(0, 2), typed); // the cell keeps what was typed
    }

    // A gain of 0 where the gain applies is refused, naming the channel,
    // before anything is sent (every later reading would be the offset).
    void zeroGainIsRefused_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("channel"); // type, function
        QTest::addColumn<QString>("zero");
        QTest::newRow("1586A") << "1586A" << QStringList{"铂电阻", "ITS90"} << "0";
        QTest::newRow("M310 text") << "M310-NTC-V2" << QStringList{"热敏电阻", "R(T)"} << "-0";
        QTest::newRow("M450") << "M450" << QStringList{"铂电阻", "CVD"} << "0.000";
        QTest::newRow("M310 register, thermocouple") << "M310-TC" << QStringList{"热电偶", "K"} << "0";
        QTest::newRow("M320") << "M320" << QStringList{"铂电阻", "ITS90"} << "0.0";
    }
    void zeroGainIsRefused()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, channel);
        QFETCH(QString, zero);
        open(model, {{"101", channel.at(0), channel.at(1), QString()}, {"102", channel.at(0), channel.at(1), QString()}});
        QVERIFY(applies(1, E::GainIndex));
        type(0, E::GainIndex, "1");
        type(1, E::GainIndex, zero);
        m_peer->sim->clearRequests();
        press("pushButton_Set", {"通道102：增益不能为0！"});
        QTest::qWait(30);
        QVERIFY(m_peer->requests().isEmpty());
        QVERIFY(!m_peer->driver->isOpen());
        QCOMPARE(value(1, E::GainIndex), zero); // the cell keeps what was typed
    }

    void unreachableInstrument()
    {
        open("K60", {{"116", "热敏电阻", "R(T)", QString()}});
        m_peer->sim->stopListening();
        press("pushButton_Get", {"设备连接失败！"});
        press("pushButton_Set", {"尚未从仪器获取参数", "设备连接失败！"});
    }

    // While a worker runs both buttons are off, the busy box shows and the
    // dialog does not close.
    void busyWhileTheWorkerRuns()
    {
        open("M580", {{"107", "热敏电阻", "R(T)", QString()}});
        auto *get = m_dialog->findChild<QPushButton *>("pushButton_Get");
        auto *set = m_dialog->findChild<QPushButton *>("pushButton_Set");
        TestSupport::MessageSeam seam;
        seam.expect("获取参数成功！");
        QTest::mouseClick(get, Qt::LeftButton);
        QVERIFY(m_dialog->workerRunning());
        QVERIFY(!get->isEnabled() && !set->isEnabled());
        auto *busy = m_dialog->findChild<QWaiting *>();
        QVERIFY(busy && busy->isVisible());
        QCOMPARE(busy->text(), QString("获取参数中..."));
        m_dialog->reject();
        m_dialog->close();
        QVERIFY(m_dialog->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return !m_dialog->workerRunning(); }, 20000));
        QVERIFY(seam.allSeen());
        QVERIFY(get->isEnabled() && set->isEnabled());
        QVERIFY(!m_dialog->findChild<QWaiting *>());
        m_dialog->reject();
        QVERIFY(!m_dialog->isVisible());
    }
};

DAQ_TEST_CLASS(TstCoefficientDialog)
#include "tst_coefficientdialog.moc"
