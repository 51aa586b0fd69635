#include "linedriver.h"
#include "passedon.h"
#include "transporthold.h"
#include "margins.h"
#include "simkit.h"
#include "testregistry.h"

#include "instruments/comm.h"
#include "instruments/instrumenttiming.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

// The shared text-line reader and writer against a simulated instrument.
// Times in this test: the reply wait is 1 s (what a busy machine's stall does
// not reach), polled every 10 ms; the pause after a command is 10 ms; the
// simulator starts its reply when the command arrives.
class TstTextLine : public QObject
{
    Q_OBJECT

    std::unique_ptr<Sim::Simulator> sim;
    std::shared_ptr<Sim::TextInstrument> meter;
    std::unique_ptr<LineDriver> driver;
    QByteArray replyBytes;

private slots:
    void init()
    {
        Timing::setScale(1.0);
        Timing::resetOverrides();
        Timing::override(Timing::TextReplyWait, 1000);
        Timing::override(Timing::TextCommandPause, 10);
        meter = std::make_shared<Sim::TextInstrument>();
        meter->setHandler([this](const QByteArray &) { return replyBytes; });
        sim = std::make_unique<Sim::Simulator>(meter);
        driver = std::make_unique<LineDriver>();
        const quint16 port = sim->startTcp();
        QVERIFY(Sim::onWorker([&] { return driver->open("网络", "127.0.0.1", QString::number(port)); }));
    }
    void cleanup()
    {
        if (driver)
            driver->closeNow();
        driver.reset();
        sim.reset();
    }

    // The line scanner on its own: what one look at the buffer takes out.
    void takeLine_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("scan"); // TextLineCollection::LineScan
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("left");
        using L = TextLineCollection::LineScan;
        QTest::newRow("empty") << QByteArray() << int(L::None) << "" << QByteArray();
        QTest::newRow("no line feed yet") << QByteArray("23.1\r") << int(L::None) << "" << QByteArray("23.1\r");
        QTest::newRow("line") << QByteArray("23.1\r\n") << int(L::Line) << "23.1" << QByteArray();
        QTest::newRow("bare line feed") << QByteArray("OK\n") << int(L::Line) << "OK" << QByteArray();
        QTest::newRow("first of two") << QByteArray("A\r\nB\r\n") << int(L::Line) << "A" << QByteArray("B\r\n");
        QTest::newRow("blank lines go with the line")
            << QByteArray("\r\n\n7\r\nPA") << int(L::Line) << "7" << QByteArray("PA");
        QTest::newRow("line ends only") << QByteArray("\r\n\r\nPA") << int(L::BlankOnly) << "" << QByteArray("PA");
        // A control byte (a zero byte is what a framing error or a break reads
        // as) makes the line no reply, wherever it stands; the line goes.
        QTest::newRow("zero byte at the start") << QByteArray("\0" "1234\r\nB", 8) << int(L::Garbled) << ""
                                                << QByteArray("B");
        QTest::newRow("zero byte inside") << QByteArray("12\0" "34\r\n", 7) << int(L::Garbled) << "" << QByteArray();
        QTest::newRow("zero byte before the line end") << QByteArray("1234\0\r\n", 7) << int(L::Garbled) << ""
                                                       << QByteArray();
        QTest::newRow("escape") << QByteArray("12\x1b" "34\n") << int(L::Garbled) << "" << QByteArray();
        QTest::newRow("delete") << QByteArray("12\x7f\r\n") << int(L::Garbled) << "" << QByteArray();
        QTest::newRow("blank line, then a garbled one") << QByteArray("\r\n\x01\r\nB") << int(L::Garbled) << ""
                                                         << QByteArray("B");
        QTest::newRow("tab and a carriage return inside") << QByteArray("1\t2\r3\r\n") << int(L::Line) << "1\t23"
                                                          << QByteArray();
        QTest::newRow("UTF-8") << QByteArray("25.0 \xe2\x84\x83\r\n") << int(L::Line) << QString::fromUtf8("25.0 ℃")
                               << QByteArray();
    }
    void takeLine()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, scan);
        QFETCH(QString, line);
        QFETCH(QByteArray, left);
        QString got;
        QCOMPARE(int(TextLineCollection::takeLine(buffer, got)), scan);
        QCOMPARE(got, line);
        QCOMPARE(buffer, left);
    }

    // The scanner with a bound: `head` bytes of the first line came before
    // the buffer, and no line may be longer than `longest` bytes.
    void takeLineWithBound_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("head");
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("scan"); // TextLineCollection::LineScan
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<int>("headAfter");
        QTest::addColumn<bool>("stale"); // the head is a late reply's, not noise
        using L = TextLineCollection::LineScan;
        QTest::newRow("at the bound") << QByteArray("12345\r\nB") << 0 << 7 << int(L::Line) << "12345" << QByteArray("B") << 0 << true;
        QTest::newRow("one over") << QByteArray("123456\r\nB") << 0 << 7 << int(L::TooLong) << "" << QByteArray("B") << 0 << true;
        QTest::newRow("the head counts") << QByteArray("1234\r\n") << 2 << 7 << int(L::TooLong) << "" << QByteArray() << 0 << true;
        QTest::newRow("a line with a head is stale")
            << QByteArray("1\r\nOK\r\n") << 2 << 7 << int(L::Stale) << "" << QByteArray("OK\r\n") << 0 << true;
        QTest::newRow("a stale line that is blank in the buffer")
            << QByteArray("\r\nOK\r\n") << 2 << 7 << int(L::Stale) << "" << QByteArray("OK\r\n") << 0 << true;
        QTest::newRow("a stale line waits for its end")
            << QByteArray("12") << 2 << 7 << int(L::None) << "" << QByteArray("12") << 2 << true;
        QTest::newRow("unfinished within") << QByteArray("1234567") << 0 << 7 << int(L::None) << ""
                                           << QByteArray("1234567") << 0 << true;
        QTest::newRow("unfinished over") << QByteArray("12345678") << 0 << 7 << int(L::TooLong) << "" << QByteArray() << 8 << true;
        QTest::newRow("the rest of an over-long line")
            << QByteArray("abc\r\nOK\r\n") << 8 << 7 << int(L::TooLong) << "" << QByteArray("OK\r\n") << 0 << true;
        QTest::newRow("nothing yet after an over-long head") << QByteArray() << 8 << 7 << int(L::None) << ""
                                                             << QByteArray() << 8 << true;
        QTest::newRow("blank lines before an over-long one")
            << QByteArray("\r\n12345678\r\n") << 0 << 7 << int(L::TooLong) << "" << QByteArray() << 0 << true;
        QTest::newRow("a noise head counts toward the bound only")
            << QByteArray("1\r\nOK\r\n") << 2 << 7 << int(L::Line) << "1" << QByteArray("OK\r\n") << 0 << false;
        QTest::newRow("a noise head, then line ends only")
            << QByteArray("\r\nOK\r\n") << 2 << 7 << int(L::Line) << "OK" << QByteArray() << 0 << false;
    }
    void takeLineWithBound()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, head);
        QFETCH(int, longest);
        QFETCH(int, scan);
        QFETCH(QString, line);
        QFETCH(QByteArray, left);
        QFETCH(int, headAfter);
        QFETCH(bool, stale);
        QString got;
        qint64 h = head;
        QCOMPARE(int(TextLineCollection::takeLine(buffer, got, h, longest, stale)), scan);
        QCOMPARE(got, line);
        QCOMPARE(buffer, left);
        QCOMPARE(h, qint64(headAfter));
    }

    // A line counts from its first byte on the wire: bytes of a line still
    // coming when the request went out count toward its bound (1024 bytes
    // here), and a line over it fails the read. They are the head of a late
    // reply while one is owed (a read gave up and no line has ended since):
    // the line they begin is no reply, it is dropped and the next line is the
    // reply. Otherwise they are noise, and the first line is the reply; noise
    // that had stopped before the request (the link quiet for longer than its
    // quiet time, here 1 s of quiet against 50 ms) counts for nothing. "Still
    // coming" rows keep the quiet time at a minute, so that no stall between
    // the noise and the request makes them quiet. "Unread" rows: the bytes
    // have reached the link but wait there unread (the transport thread
    // held) when the request goes out; they are before it and still coming,
    // and count as bytes passed on before it do. (A link holds so much
    // unread, so the far-over rows are left out there.)
    void lineBeforeTheRequestCounts_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("owed"); // the read before timed out
        QTest::addColumn<QString>("how"); // the bytes before: "coming", "stopped" or "unread"
        QTest::addColumn<QString>("read");
        for (const char *how : {"coming", "stopped", "unread"}) {
            const bool stopped = QLatin1String(how) == QLatin1String("stopped");
            const bool unread = QLatin1String(how) == QLatin1String("unread");
            const auto add = [&](const char *what, const QByteArray &before, bool owed, const char *read) {
                QTest::newRow(qPrintable(QString::fromLatin1(how) + ", " + what))
                    << before << owed << QString::fromLatin1(how) << QString::fromLatin1(read);
            };
            add("nothing", QByteArray(), false, "1.5");
            add("a stray byte", QByteArray("x"), false, "1.5");
            add("up to the bound", QByteArray(1019, 'x'), false, "1.5");
            add("one over", QByteArray(1020, 'x'), false, stopped ? "1.5" : "-");
            if (!unread)
                add("far over", QByteArray(100000, 'x'), false, stopped ? "1.5" : "-");
            add("zero bytes", QByteArray(300, '\0'), false, "1.5");
            // A late reply's head is stale however long ago it came.
            add("owed: nothing", QByteArray(), true, "1.5");
            add("owed: a line that ended", QByteArray("x\r\n"), true, "1.5");
            add("owed: a stray byte", QByteArray("x"), true, "2.5");
            add("owed: a line that ended, then a stray byte", QByteArray("x\r\ny"), true, "1.5");
            add("owed: up to the bound", QByteArray(1019, 'x'), true, "2.5");
            add("owed: one over", QByteArray(1020, 'x'), true, "-");
            if (!unread)
                add("owed: far over", QByteArray(100000, 'x'), true, "-");
        }
    }
    void lineBeforeTheRequestCounts()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, owed);
        QFETCH(QString, how);
        QFETCH(QString, read);
        const bool stopped = how == QLatin1String("stopped");
        const bool unread = how == QLatin1String("unread");
        Timing::override(Timing::CommLineQuiet, stopped ? 50 : TestSupport::AvoidedWaitMs);
        const auto exchange = [&] {
            return Sim::onWorker([&] {
                QString line;
                return driver->sendCommand("READ?\r\n") && driver->readReply(line) ? line : QStringLiteral("-");
            });
        };
        if (owed) { // no answer: the read gives up
            replyBytes.clear();
            QCOMPARE(exchange(), QStringLiteral("-"));
        }
        replyBytes = "1.5\r\n2.5\r\n";
        if (unread) {
            // A quiet time of a millisecond: only the bytes unread tell that
            // the line is coming.
            Timing::override(Timing::CommLineQuiet, 1);
            TestSupport::TransportHold hold(driver->transport());
            QVERIFY(hold.waitHeld());
            if (!before.isEmpty()) {
                sim->inject(before);
                QVERIFY(QTest::qWaitFor(
                    [&] { return TestSupport::unreadAtLink(driver->transport()) >= before.size(); }, 10000));
            }
            TestSupport::WriteCount written(driver.get());
            QString line;
            Sim::WorkerCall<bool> call(
                [&] { return driver->sendCommand("READ?\r\n") && driver->readReply(line); });
            QVERIFY(QTest::qWaitFor([&] { return written.writes() > 0; }, 10000));
            hold.release();
            QCOMPARE(call.result() ? line : QStringLiteral("-"), read);
            return;
        }
        if (!before.isEmpty()) {
            sim->inject(before);
            QTRY_COMPARE(driver->transport()->bytesPassedOn(), quint64(before.size()));
            if (stopped)
                QTest::qWait(1000);
        }
        QCOMPARE(exchange(), read);
    }

    // Bytes of the line that wait unread at the link when the request goes out
    // show that it is still coming, however long ago its last bytes were
    // passed on (a transport thread held up by a busy machine): its head
    // counts. Here 1019 bytes came and went quiet for a second, two more wait
    // in the socket while the transport thread is held, then the request:
    // the line, "yy" and the reply, is over the bound with its head.
    void unreadBytesKeepALineComing()
    {
        Timing::override(Timing::CommLineQuiet, 50);
        Timing::override(Timing::TextReplyWait, 5000); // outlasts the held transport thread
        replyBytes = "1.5\r\n";
        sim->inject(QByteArray(1019, 'x'));
        QTRY_COMPARE(driver->transport()->bytesPassedOn(), quint64(1019));
        QTest::qWait(1000);
        const auto held = std::make_shared<QAtomicInt>(0);
        QMetaObject::invokeMethod(
            driver->transport(), [held] { *held = 1; QThread::msleep(800); }, Qt::QueuedConnection);
        QTRY_COMPARE(int(*held), 1);
        sim->inject("yy");
        QTest::qWait(300); // in the socket, not yet read
        const QString read = Sim::onWorker([&] {
            QString line;
            return driver->sendCommand("READ?\r\n") && driver->readReply(line) ? line : QStringLiteral("-");
        });
        QCOMPARE(driver->transport()->bytesPassedOn(), quint64(1019 + 2 + replyBytes.size()));
        QCOMPARE(read, QStringLiteral("-"));
    }

    // A line is still coming while its newest byte is recent, however long ago
    // its first came: here 1019 bytes came, the link went quiet for longer
    // than its quiet time, then two more bytes came just before the request.
    // The line, its head with them, is over the bound. (A quiet time of
    // seconds: no stall between the last bytes and the request makes the line
    // look stopped.)
    void aLineComesAsLongAsItsNewestByteIsRecent()
    {
        const qint64 quietMs = 2000;
        Timing::override(Timing::CommLineQuiet, quietMs);
        replyBytes = "1.5\r\n";
        sim->inject(QByteArray(1019, 'x'));
        QTRY_COMPARE(driver->transport()->bytesPassedOn(), quint64(1019));
        QTest::qWait(int(quietMs * 3 / 2));
        sim->inject("yy");
        QTRY_COMPARE(driver->transport()->bytesPassedOn(), quint64(1021));
        const QString read = Sim::onWorker([&] {
            QString line;
            return driver->sendCommand("READ?\r\n") && driver->readReply(line) ? line : QStringLiteral("-");
        });
        QCOMPARE(read, QStringLiteral("-"));
    }

    // What waits for a reader is bounded: beyond the bound the oldest bytes go
    // and are counted, the newest stay, and a read afterwards logs their count
    // in one short line. The same while the GUI thread is busy and the bytes
    // wait in the transport. (The flood ends with a line end, so the reply is
    // a line of its own.)
    void receiveBufferIsBounded_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("delivered as they come") << false;
        QTest::newRow("waiting in the transport") << true;
    }
    void receiveBufferIsBounded()
    {
        QFETCH(bool, busy);
        const int bound = driver->receiveBound();
        QCOMPARE(bound, Collection::MinReceiveBound);
        const qint64 flood = 10 * bound + 10;
        const QByteArray pattern("012345678\n");
        sim->setFaults(Sim::Faults::flooding(pattern, flood));
        if (busy) {
            QElapsedTimer t; // this thread takes no event meanwhile
            t.start();
            while (driver->transport()->bytesPassedOn() < quint64(flood) && t.elapsed() < 10000)
                QThread::msleep(5);
        }
        QTRY_COMPARE(driver->transport()->bytesPassedOn(), quint64(flood));
        QTRY_COMPARE(driver->bytesDropped() + quint64(driver->buffer().size()), quint64(flood));
        QCOMPARE(driver->bytesDropped(), quint64(flood - bound));
        const QByteArray newest = pattern.repeated(int(flood / pattern.size()) + 1).left(int(flood)).right(bound);
        QCOMPARE(driver->buffer(), newest);

        replyBytes = "OK\r\n";
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("接收缓冲区已满，丢弃最早收到的字节：%1字节").arg(flood - bound)));
        QCOMPARE(Sim::onWorker([&] {
            QString line;
            return driver->sendCommand("READ?\r\n") && driver->readReply(line) ? line : QStringLiteral("-");
        }),
                 QStringLiteral("OK"));
    }

    // One command, then several reads without a command in between. Each
    // expected entry is the reply of one read, or "-" for a read that fails.
    void reads_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Sim::Faults>("faults");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("buffered"); // what stays in the buffer afterwards

        const QStringList one{"23.1,,24.5"};
        QTest::newRow("whole line") << QByteArray("23.1,,24.5\r\n") << Sim::Faults() << one << "";
        QTest::newRow("one byte at a time")
            << QByteArray("23.1,,24.5\r\n") << Sim::Faults::chunked({1}, 3) << one << "";
        QTest::newRow("paced at 9600 baud")
            << QByteArray("23.1,,24.5\r\n") << Sim::Faults::paced(9600) << one << "";
        QTest::newRow("line feed arrives after the carriage return")
            << QByteArray("23.1,,24.5\r\n") << Sim::Faults::splitAt(11, 60) << one << "";
        QTest::newRow("two lines are two replies")
            << QByteArray("A1\r\nB2\r\n") << Sim::Faults() << QStringList{"A1", "B2", "-"} << "";
        QTest::newRow("a line is returned once")
            << QByteArray("23.1\r\n") << Sim::Faults() << QStringList{"23.1", "-"} << "";
        QTest::newRow("line ends only") << QByteArray("\r\n") << Sim::Faults() << QStringList{"-"} << "";
        QTest::newRow("blank line before the reply") << QByteArray("\r\n7\r\n") << Sim::Faults() << QStringList{"7"} << "";
        QTest::newRow("bytes after the line stay")
            << QByteArray("OK\r\nPART") << Sim::Faults() << QStringList{"OK"} << "PART";
        QTest::newRow("a zero byte makes its line no reply")
            << QByteArray("12\0" "34\r\n56\r\n", 11) << Sim::Faults() << QStringList{"-", "56"} << "";
        QTest::newRow("silence") << QByteArray("23.1\r\n") << Sim::Faults::silence() << QStringList{"-"} << "";
        QTest::newRow("no line end ever")
            << QByteArray("23.1") << Sim::Faults() << QStringList{"-", "-"} << "";
    }
    void reads()
    {
        QFETCH(QByteArray, reply);
        QFETCH(Sim::Faults, faults);
        QFETCH(QStringList, expected);
        QFETCH(QString, buffered);
        replyBytes = reply;
        sim->setFaults(faults);
        const QStringList got = Sim::onWorker([&] {
            QStringList results;
            if (!driver->sendCommand("READ?\r\n"))
                return QStringList{"send failed"};
            for (int i = 0; i < expected.size(); ++i) {
                QString line;
                results << (driver->readReply(line) ? line : QStringLiteral("-"));
            }
            return results;
        });
        QCOMPARE(got, expected);
        QCOMPARE(QString::fromLatin1(driver->buffer()), buffered);
        QCOMPARE(sim->requests(), QList<QByteArray>{"READ?\r\n"});
    }

    // A late reply against the waits of the reads after its request (one wait
    // per read): a reply well inside a wait is its read's, one well after it
    // is the next read's, and a head that came during one read stays for the
    // next.
    void lateReads_data()
    {
        QTest::addColumn<Sim::Faults>("faults");
        QTest::addColumn<QList<int>>("waits"); // ms, one per read
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("late but within the wait") << Sim::Faults::late(1000) << QList<int>{4000} << QStringList{"23.1,,24.5"};
        QTest::newRow("later than the wait: the next read has it")
            << Sim::Faults::late(2000) << QList<int>{500, 8000} << QStringList{"-", "23.1,,24.5"};
        {
            // Head at 250 ms, early in the first read; tail at 3 s, well into the second.
            Sim::Faults f = Sim::Faults::splitAt(4, 2750);
            f.replyDelayMs = 250;
            QTest::newRow("reply across the time-out keeps its head")
                << f << QList<int>{1000, 8000} << QStringList{"-", "23.1,,24.5"};
        }
    }
    void lateReads()
    {
        QFETCH(Sim::Faults, faults);
        QFETCH(QList<int>, waits);
        QFETCH(QStringList, expected);
        replyBytes = "23.1,,24.5\r\n";
        sim->setFaults(faults);
        const QStringList got = Sim::onWorker([&] {
            QStringList results;
            if (!driver->sendCommand("READ?\r\n"))
                return QStringList{"send failed"};
            for (int wait : waits) {
                Timing::override(Timing::TextReplyWait, wait);
                QString line;
                results << (driver->readReply(line) ? line : QStringLiteral("-"));
            }
            return results;
        });
        QCOMPARE(got, expected);
        QVERIFY(driver->buffer().isEmpty());
        QCOMPARE(sim->requests(), QList<QByteArray>{"READ?\r\n"});
    }

    // A failed read logs what was waiting and keeps its reply time.
    void timeoutLogsTheBytes()
    {
        replyBytes = "12.5";
        QTest::ignoreMessage(QtDebugMsg, "读取失败：12.5");
        QElapsedTimer t;
        const bool ok = Sim::onWorker([&] {
            QString line;
            driver->sendCommand("READ?\r\n");
            t.start();
            return driver->readReply(line);
        });
        QVERIFY(!ok);
        QVERIFY2(t.elapsed() >= 1000 && t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    }

    // A link that drops while a reply is awaited ends the wait at once; a reply
    // that came in before the drop is still read.
    void droppedLinkEndsTheWait()
    {
        Timing::override(Timing::TextReplyWait, TestSupport::AvoidedWaitMs);
        replyBytes = "OK\r\n";
        QString line;
        QVERIFY(Sim::onWorker([&] { return driver->sendCommand("ONE\r\n"); }));
        QTRY_COMPARE(driver->buffer(), QByteArray("OK\r\n"));
        sim->dropLink();
        QTRY_VERIFY(!driver->isOpen());
        QVERIFY(Sim::onWorker([&] { return driver->readReply(line); }));
        QCOMPARE(line, QStringLiteral("OK"));

        QVERIFY(Sim::onWorker([&] { return driver->open("网络", "127.0.0.1", QString::number(sim->tcpPort())); }));
        sim->setFaults(Sim::Faults::dropOn(sim->requestCount() + 1));
        QElapsedTimer t;
        const bool ok = Sim::onWorker([&] {
            driver->sendCommand("TWO\r\n");
            t.start();
            return driver->readReply(line);
        });
        QVERIFY(!ok);
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
    }

    // Bytes that sat unfinished through a whole wait are stale: they do not
    // glue onto the next reply.
    void staleBytesAreDropped()
    {
        replyBytes = "x7";
        const QStringList got = Sim::onWorker([&] {
            QStringList results;
            QString line;
            driver->sendCommand("READ?\r\n");
            results << (driver->readReply(line) ? line : "-"); // "x7" grew during this wait: kept
            results << (driver->readReply(line) ? line : "-"); // unchanged through this one: dropped
            return results;
        });
        QCOMPARE(got, (QStringList{"-", "-"}));
        QVERIFY(driver->buffer().isEmpty());
        sim->inject("OK\r\n");
        QString line;
        QVERIFY(Sim::onWorker([&] { return driver->readReply(line); }));
        QCOMPARE(line, QStringLiteral("OK"));
    }

    // A command clears what an earlier reply left behind.
    void commandClearsTheBuffer()
    {
        replyBytes = "A\r\nB\r\n";
        QString line;
        QVERIFY(Sim::onWorker([&] { return driver->sendCommand("ONE\r\n") && driver->readReply(line); }));
        QCOMPARE(line, QStringLiteral("A"));
        replyBytes = "C\r\n";
        QVERIFY(Sim::onWorker([&] { return driver->sendCommand("TWO\r\n") && driver->readReply(line); }));
        QCOMPARE(line, QStringLiteral("C"));
    }

    // A reply that the transport received before the request went out is a
    // late answer to an earlier request, also while it still waits in the GUI
    // thread's queue when the request is written: it is never this reply.
    void lateAnswerIsNotTheReply()
    {
        replyBytes = "NEW\r\n";
        sim->inject("LATE\r\n");
        // The transport reads it; its delivery waits for this thread, which takes no event meanwhile.
        QVERIFY(TestSupport::waitPassedOn(driver->transport(), 6));
        Sim::WorkerCall<QString> call([&] {
            QString line;
            return driver->sendCommand("READ?\r\n") && driver->readReply(line) ? line : QStringLiteral("-");
        });
        QVERIFY(TestSupport::waitPassedOn(driver->transport(), 6 + 5)); // the request went out and its reply came, still undelivered
        QCOMPARE(call.result(), QStringLiteral("NEW"));
        QCOMPARE(sim->requests(), QList<QByteArray>{"READ?\r\n"});
    }

    // The fixed pause after a command is kept; a link that drops meanwhile
    // ends it at once (nothing more can be said on it).
    void commandPauses()
    {
        Timing::override(Timing::TextCommandPause, 200);
        QElapsedTimer t;
        t.start();
        QVERIFY(Sim::onWorker([&] { return driver->sendCommand("X\r\n"); }));
        QVERIFY(t.elapsed() >= 200);

        Timing::override(Timing::TextCommandPause, TestSupport::AvoidedWaitMs);
        Sim::WorkerCall<bool> command([&] { return driver->sendCommand("Y\r\n"); });
        QVERIFY(sim->waitForRequests(2)); // the command went out: its pause runs
        t.restart();
        sim->dropLink();
        QVERIFY(command.result());
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!driver->isOpen());
    }
};

DAQ_TEST_CLASS(TstTextLine)
#include "tst_textline.moc"
