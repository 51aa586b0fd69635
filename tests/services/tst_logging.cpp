/*
 * Tests the logging service: the line format for each message type, the handler's output into a
 * file named by date, the cutting of long messages at a UTF-8 byte bound, whole lines under
 * concurrent writers, the switch of file at midnight through a settable clock, the removal of old
 * log files, and a file that cannot be opened. Log files go to the current directory under
 * relative names. init removes today's file so that each test reads only its own lines. cleanup
 * puts back the default handler and an empty clock, so a failing test cannot leave either behind
 * for the next one.
 */
#include "fixtures.h"
#include "testregistry.h"

#include "services/logging.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTextStream>
#include <vector>

namespace {
// Splits the whole file on '\n' and drops empty pieces, so a trailing newline adds no empty entry;
// a file that cannot be opened gives an empty list, which the callers' size checks then catch.
QStringList readLines(const QString &path)
{
    QStringList lines;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray all = f.readAll();
        for (const QByteArray &l : all.split('\n'))
            if (!l.isEmpty())
                lines << QString::fromUtf8(l);
    }
    return lines;
}
// Opening for writing creates an empty file, or empties an existing one; the QFile closes it when
// it goes out of scope.
void touch(const QString &name)
{
    QFile f(name);
    f.open(QIODevice::WriteOnly);
}
} // namespace

class TstLogging : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(Logging::fileNameFor(QDate::currentDate())); }
    void cleanup()
    {
        // Hands setClock an empty function, replacing the fixed clock that
        // midnightStartsTheNextFile installs.
        Logging::setClock({});
        qInstallMessageHandler(nullptr);
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("level");
        QTest::newRow("debug") << int(QtDebugMsg) << "Debug:";
        QTest::newRow("warning") << int(QtWarningMsg) << "Warning:";
        QTest::newRow("critical") << int(QtCriticalMsg) << "Critical:";
        QTest::newRow("fatal") << int(QtFatalMsg) << "Fatal:";
        // An information line has no level word, so it starts with the blank before the
        // parenthesis, as linesNameTheirSource checks.
        QTest::newRow("info") << int(QtInfoMsg) << "";
    }
    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, level);
        const QDateTime at(QDate(2024, 5, 6), QTime(7, 8, 9));
        // The weekday comes from the same QDateTime through "ddd", so the expected text follows
        // the locale instead of a fixed name.
        const QString day = at.toString("ddd");
        QMessageLogContext none;
        QCOMPARE(Logging::formatLine(QtMsgType(type), none, "hello", at),
                 level + " (2024-05-06 07:08:09 " + day + ")   File:() Line:(0) hello");
        QMessageLogContext located("a.cpp", 12, "f", "c");
        QCOMPARE(Logging::formatLine(QtMsgType(type), located, "x", at),
                 level + " (2024-05-06 07:08:09 " + day + ")   File:(a.cpp) Line:(12) x");
    }

    // Every message of ours names its source file (relative to the source tree)
    // and line, in every build type; an information line starts with a blank.
    void linesNameTheirSource()
    {
        qInstallMessageHandler(messageHandler);
        // __LINE__ + 1 is the qInfo line below; the qWarning sits one line further, hence line + 1
        // in the second check.
        const int line = __LINE__ + 1;
        qInfo("note");
        qWarning() << "warned";
        const QStringList lines = TestSupport::logLines();
        QCOMPARE(lines.size(), 2);
        // Starts with " (" because the information level adds no word.
        QVERIFY(lines.first().startsWith(" ("));
        QVERIFY2(lines.first().endsWith(QString("   File:(tests/services/tst_logging.cpp) Line:(%1) note").arg(line)),
                 qPrintable(lines.first()));
        QVERIFY2(lines.last().endsWith(QString("   File:(tests/services/tst_logging.cpp) Line:(%1) warned").arg(line + 1)),
                 qPrintable(lines.last()));
    }

    // A message longer than a line carries is cut at MaxMessageBytes of UTF-8,
    // never inside a character, and the line says how many characters went.
    void longMessagesAreCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("keptChars");
        const int max = Logging::MaxMessageBytes;
        const QString emoji = QString::fromUtf8("\xf0\x9f\x8c\xa1"); // four bytes, two UTF-16 units
        QTest::newRow("ASCII at the bound") << QString(max, 'a') << max;
        QTest::newRow("ASCII one over") << QString(max + 1, 'a') << max;
        QTest::newRow("ASCII, 8 MiB") << QString(8 << 20, 'a') << max;
        QTest::newRow("Chinese at the bound") << QString(max / 3, QChar(0x6e29)) << max / 3;
        QTest::newRow("Chinese, a character over") << QString(max / 3 + 1, QChar(0x6e29)) << max / 3;
        // "aa" takes 2 bytes, leaving max - 2 bytes for characters the row counts at three bytes
        // each; when max - 2 is not a multiple of 3 the bound falls inside a character, which goes
        // whole. With max = 100 this would keep 2 + 32 = 34 characters in 98 bytes.
        QTest::newRow("a cut inside a character") << "aa" + QString(max / 3, QChar(0x6e29)) << 2 + (max - 2) / 3;
        // Each emoji is four bytes but two QChars, so (max - 2) / 4 whole emoji fit and each adds
        // 2 to the kept count; the cut may never leave half a surrogate pair.
        QTest::newRow("a cut inside a surrogate pair") << "aa" + emoji.repeated(max / 4) << 2 + 2 * ((max - 2) / 4);
    }
    void longMessagesAreCut()
    {
        QFETCH(QString, text);
        QFETCH(int, keptChars);
        const QDateTime at(QDate(2024, 5, 6), QTime(7, 8, 9));
        const QString line = Logging::formatLine(QtDebugMsg, QMessageLogContext(), text, at);
        // 9 is the length of "Line:(0) ", so start is the first character of the message.
        const int start = line.indexOf(QLatin1String("Line:(0) ")) + 9;
        const QString shown = line.mid(start);
        QCOMPARE(shown.left(keptChars), text.left(keptChars));
        // The count in the notice is text.size() - keptChars, in UTF-16 units as QString::size
        // counts them; for the emoji row one dropped emoji counts as 2.
        if (keptChars == text.size()) {
            QCOMPARE(shown, text);
        } else {
            QCOMPARE(shown.mid(keptChars), QString::fromUtf8("…（截去%1个字符）").arg(text.size() - keptChars));
            QVERIFY(shown.left(keptChars).toUtf8().size() <= Logging::MaxMessageBytes);
        }

        // The handler writes the line so cut.
        qInstallMessageHandler(messageHandler);
        // noquote keeps qDebug from putting quotes around the string, which would make the written
        // line no longer end with shown.
        qDebug().noquote() << text;
        qInstallMessageHandler(nullptr);
        // init removed today's file, so the handler's single line is all it holds.
        const QStringList lines = readLines(Logging::fileNameFor(QDate::currentDate()));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(shown));
    }

    void concurrentWritersGiveWholeLines()
    {
        qInstallMessageHandler(messageHandler);
        // 8 threads of 200 messages each must give exactly 1600 lines.
        const int threads = 8, each = 200;
        std::vector<QThread *> workers;
        for (int t = 0; t < threads; ++t) {
            workers.push_back(QThread::create([t] {
                for (int i = 0; i < each; ++i)
                    qDebug().noquote() << QString("thread-%1-msg-%2-").arg(t).arg(i) + QString(100, QChar('a' + t));
            }));
        }
        for (auto *w : workers)
            w->start();
        for (auto *w : workers) {
            // A 30-second bound makes a hung writer fail the test instead of blocking it; a thread
            // is deleted only after it has ended.
            QVERIFY(w->wait(30000));
            delete w;
        }
        qInstallMessageHandler(nullptr);
        const QStringList lines = TestSupport::logLines();
        QCOMPARE(lines.size(), threads * each);
        // The back reference ([a-h])\2{99} demands the same letter 100 times, and ^ with the Debug
        // prefix and $ demand that a line holds exactly one message.
        const QRegularExpression whole(R"(^Debug: \(.+\)   File:\(tests/services/tst_logging\.cpp\) Line:\(\d+\) thread-(\d)-msg-\d+-([a-h])\2{99}$)");
        for (const QString &l : lines)
            QVERIFY2(whole.match(l).hasMatch(), qPrintable(l));
    }

    void midnightStartsTheNextFile()
    {
        // One millisecond before midnight; the lambda captures at by reference, so changing at
        // later changes what the clock returns.
        QDateTime at(QDate(2024, 3, 10), QTime(23, 59, 59, 999));
        Logging::setClock([&at] { return at; });
        qInstallMessageHandler(messageHandler);
        qDebug("before");
        at = QDateTime(QDate(2024, 3, 11), QTime(0, 0, 0, 0));
        qDebug("after");
        qInstallMessageHandler(nullptr);
        // Each day's file holds only the message written under its date.
        QCOMPARE(readLines("log_2024-03-10.log").size(), 1);
        QVERIFY(readLines("log_2024-03-10.log").first().endsWith("before"));
        QCOMPARE(readLines("log_2024-03-11.log").size(), 1);
        QVERIFY(readLines("log_2024-03-11.log").first().endsWith("after"));
    }

    void removeOldLogFiles()
    {
        // Besides the dated names these cover an upper-case prefix, a name without a date, an
        // extra suffix and another extension, all of which must survive.
        for (const char *n : {"log_2024-02-07.log", "log_2024-02-08.log", "log_2024-04-01.log", "LOG_2020-01-01.log",
                              "log_old.log", "log_2020-01-01.old.log", "log_2020-01-01.txt"})
            touch(n);
        // A directory with a log file's name must not be removed either.
        QVERIFY(QDir().mkdir("log_2020-01-02.log"));
        Logging::removeOldLogFiles(QDate(2024, 3, 10), QDir("."));
        // From 2024-02-07 to 2024-03-10 is 22 days of February (2024 has 29) plus 10, so 32 days;
        // 02-08 is 31 days old and stays, so the cut lies between the two; 04-01 lies after the
        // date given and stays too.
        QVERIFY(!QFile::exists("log_2024-02-07.log")); // 32 days old
        for (const char *n : {"log_2024-02-08.log", "log_2024-04-01.log", "LOG_2020-01-01.log", "log_old.log",
                              "log_2020-01-01.old.log", "log_2020-01-01.txt"})
            QVERIFY2(QFile::exists(n), n);
        QVERIFY(QDir("log_2020-01-02.log").exists());
    }

    void unwritableDirectoryNeitherHangsNorRecurses()
    {
        // A fresh subdirectory keeps the directory named like today's log away from the files of
        // the other tests.
        QVERIFY(QDir().mkdir("ro"));
        QVERIFY(QDir::setCurrent("ro"));
        // A log file name that is a directory can never be opened for writing.
        QVERIFY(QDir().mkdir(Logging::fileNameFor(QDate::currentDate())));
        qInstallMessageHandler(messageHandler);
        // The test passes if all 100 warnings return; a handler that blocked or logged its own
        // failure through itself would not get this far.
        for (int i = 0; i < 100; ++i)
            qWarning("nowhere to go");
        qInstallMessageHandler(nullptr);
        // Back to the parent directory, where the later tests expect their files.
        QVERIFY(QDir::setCurrent(".."));
    }
};

DAQ_TEST_CLASS(TstLogging)
#include "tst_logging.moc"
