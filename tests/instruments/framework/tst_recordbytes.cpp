/*
 * Checks the RecordBytes helpers for reading record files: a block-based line reader that hands
 * out lines without their line ends, a single-line reader with a length limit, an opener that
 * accepts only regular files, a comma field splitter, and detection of UTF-8 or GB18030 with
 * per-line decoding. The line tests write real files and reopen them, so the readers run over a
 * device as they would on a record file. The opener tests build a fresh directory per row holding
 * a regular file, a named pipe and the links under test.
 */
#include "testregistry.h"

#include "instruments/recordbytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTextCodec>

#include <sys/stat.h>

// Registering FileOpen as a metatype lets it serve as a QTest data column.
Q_DECLARE_METATYPE(RecordBytes::FileOpen)

namespace {
// Every line the reader hands out for `bytes`, read from a file.
QList<QByteArray> linesOf(const QByteArray &bytes)
{
    // Failures are returned as sentinel lines rather than an empty list, so the comparison in
    // lines() fails with a visible reason instead of passing for an empty file.
    QFile file("lines.csv");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {"cannot write"};
    file.close();
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {"cannot read"};
    RecordBytes::LineReader reader;
    reader.setDevice(&file);
    QList<QByteArray> lines;
    const char *data = nullptr;
    int size = 0;
    // Each line is copied as soon as next() hands it out, so the list does not depend on how long
    // the reader keeps those bytes.
    while (reader.next(data, size))
        lines << QByteArray(data, size);
    if (!reader.atEnd())
        lines << "not at end";
    return lines;
}
} // namespace

class TstRecordBytes : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("line feeds") << QByteArray("a,b\nc\n") << QList<QByteArray>{"a,b", "c"};
        // All carriage returns directly before a line feed are dropped: "b\r\r\n" yields "b".
        QTest::newRow("carriage returns dropped") << QByteArray("a\r\nb\r\r\n") << QList<QByteArray>{"a", "b"};
        QTest::newRow("carriage return inside stays") << QByteArray("a\rb\n") << QList<QByteArray>{"a\rb"};
        QTest::newRow("last line without line feed") << QByteArray("a\nb,c") << QList<QByteArray>{"a", "b,c"};
        QTest::newRow("empty lines count") << QByteArray("\n\na\n") << QList<QByteArray>{"", "", "a"};
        // An empty file yields no line at all, not one empty line.
        QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
        QTest::newRow("no line end at all") << QByteArray("only") << QList<QByteArray>{"only"};
        const QByteArray longLine(200000, 'x'); // longer than a block
        QTest::newRow("line longer than a block")
            << QByteArray("h\n" + longLine + "\r\nt") << QList<QByteArray>{"h", longLine, "t"};
        QByteArray many;
        QList<QByteArray> manyLines;
        // Lines vary in length (i % 37 trailing characters) so their ends fall at changing offsets
        // across block borders; every fifth line ends in CRLF.
        for (int i = 0; i < 30000; ++i) { // lines across many block borders, a CR on one now and then
            const QByteArray line = QByteArray::number(i) + ",2024-05-06 12:00:00.000," + QByteArray(i % 37, 'v');
            many += line + (i % 5 == 0 ? "\r\n" : "\n");
            manyLines << line;
        }
        QTest::newRow("many lines across blocks") << many << manyLines;
    }
    void lines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, lines);
        QCOMPARE(linesOf(bytes), lines);
    }

    // The longest line a record file holds: both readers take a line of
    // MaxLineBytes (its line feed included) and refuse one byte more; the
    // block reader then hands out nothing further.
    void longestLine_data()
    {
        QTest::addColumn<int>("length"); // of the long line, its line feed included
        QTest::addColumn<bool>("taken");
        QTest::newRow("at the limit") << RecordBytes::MaxLineBytes << true;
        QTest::newRow("one byte more") << RecordBytes::MaxLineBytes + 1 << false;
        QTest::newRow("far beyond") << 5 * RecordBytes::MaxLineBytes << false;
    }
    void longestLine()
    {
        QFETCH(int, length);
        QFETCH(bool, taken);
        // The length counts the line feed, so the line holds length - 1 characters before it.
        const QByteArray longLine = QByteArray(length - 1, 'x') + '\n';
        QFile file("long.csv");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write("head\n" + longLine + "tail\n") > 0);
        file.close();

        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        RecordBytes::LineReader reader;
        reader.setDevice(&file);
        QList<QByteArray> lines;
        const char *data = nullptr;
        int size = 0;
        while (reader.next(data, size))
            lines << QByteArray(data, size);
        // The block reader drops the line feed, so an accepted long line is expected without it; a
        // refused one also ends the output, so "tail" never appears.
        const QList<QByteArray> expected =
            taken ? QList<QByteArray>{"head", longLine.chopped(1), "tail"} : QList<QByteArray>{"head"};
        QCOMPARE(lines, expected);
        // tooLong() reports the refusal, while atEnd() is true in both cases.
        QCOMPARE(reader.tooLong(), !taken);
        QVERIFY(reader.atEnd());
        file.close();

        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray line;
        // readLine keeps the line feed, unlike LineReader; "head\n" is its first line.
        QCOMPARE(RecordBytes::readLine(file, line), RecordBytes::LineRead::Line);
        QCOMPARE(line, QByteArray("head\n"));
        if (!taken) {
            QCOMPARE(RecordBytes::readLine(file, line), RecordBytes::LineRead::TooLong);
            // "head\n" takes 5 bytes, so after a refusal the position stays within one byte past
            // the limit: the reader stops rather than skipping to the line's end.
            QVERIFY(file.pos() <= 5 + RecordBytes::MaxLineBytes + 1); // not read on to the line's end
            return;
        }
        QCOMPARE(RecordBytes::readLine(file, line), RecordBytes::LineRead::Line);
        QCOMPARE(line, longLine);
        QCOMPARE(RecordBytes::readLine(file, line), RecordBytes::LineRead::Line);
        QCOMPARE(line, QByteArray("tail\n"));
        QCOMPARE(RecordBytes::readLine(file, line), RecordBytes::LineRead::End);
    }

    void readerWithoutDevice()
    {
        RecordBytes::LineReader reader;
        const char *data = nullptr;
        int size = 0;
        // Without a device, next() gives nothing and the reader counts as at its end.
        QVERIFY(!reader.next(data, size));
        QVERIFY(reader.atEnd());
        QFile closed("none.csv");
        reader.setDevice(&closed);
        // A device that was never opened also gives no line.
        QVERIFY(!reader.next(data, size));
    }

    // Only a regular file opens, also through a link; the type of anything
    // else is told without opening it, so a pipe without a writer never
    // holds the caller. A file open before is closed either way.
    void openRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<RecordBytes::FileOpen>("result");
        QTest::newRow("regular file") << "file" << RecordBytes::FileOpen::Opened;
        QTest::newRow("link to a regular file") << "link" << RecordBytes::FileOpen::Opened;
        QTest::newRow("pipe") << "pipe" << RecordBytes::FileOpen::NotRegular;
        QTest::newRow("link to a pipe") << "link to pipe" << RecordBytes::FileOpen::NotRegular;
        QTest::newRow("folder") << "folder" << RecordBytes::FileOpen::NotRegular;
        QTest::newRow("device") << "device" << RecordBytes::FileOpen::NotRegular;
        QTest::newRow("missing") << "missing" << RecordBytes::FileOpen::Failed;
        QTest::newRow("link to nothing") << "dangling link" << RecordBytes::FileOpen::Failed;
        QTest::newRow("no path") << "empty" << RecordBytes::FileOpen::Failed;
    }
    void openRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(RecordBytes::FileOpen, result);
        static int made = 0;
        // The counter gives each row its own directory, since mkdir fails if the directory already
        // exists and each row creates a pipe and links with the same names.
        const QString dir = QStringLiteral("open-%1").arg(++made);
        QVERIFY(QDir().mkdir(dir));
        QFile regular(dir + "/regular.csv");
        QVERIFY(regular.open(QIODevice::WriteOnly) && regular.write("a,b\n") == 4);
        regular.close();
        const QString pipe = dir + "/pipe.csv";
        // Every row makes the pipe, even when another kind is chosen, so its mere presence in the
        // directory never changes the result.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // The "missing" kind matches no branch below, so it keeps this path, which names nothing,
        // and must give Failed.
        QString path = dir + "/chosen.csv";
        if (kind == "file")
            path = regular.fileName();
        else if (kind == "link")
            QVERIFY(QFile::link(QFileInfo(regular).absoluteFilePath(), path));
        else if (kind == "pipe")
            path = pipe;
        else if (kind == "link to pipe")
            QVERIFY(QFile::link(QFileInfo(pipe).absoluteFilePath(), path));
        else if (kind == "folder")
            path = dir;
        else if (kind == "device")
            path = "/dev/null";
        else if (kind == "dangling link")
            QVERIFY(QFile::link(QDir().absoluteFilePath("nowhere.csv"), path));
        else if (kind == "empty")
            path.clear();

        // The file starts open on the regular file, so the test can see that it is closed after
        // each failure and reopened after success.
        QFile file(regular.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(RecordBytes::openRegularFile(file, path, QIODevice::Unbuffered), result);
        // Open only when Opened comes back; then the mode is read-only plus the Unbuffered flag
        // passed in, and the content is the regular file's.
        QCOMPARE(file.isOpen(), result == RecordBytes::FileOpen::Opened);
        if (file.isOpen()) {
            QCOMPARE(file.openMode(), QIODevice::ReadOnly | QIODevice::Unbuffered);
            QCOMPARE(file.readAll(), QByteArray("a,b\n"));
        }
    }

    void fields_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("three") << QByteArray("1,2024,23.5") << QStringList{"1", "2024", "23.5"};
        QTest::newRow("empty fields count") << QByteArray(",,") << QStringList{"", "", ""};
        // A line with no separator is one field, even an empty one.
        QTest::newRow("empty line is one field") << QByteArray() << QStringList{""};
        QTest::newRow("UTF-8") << QByteArray("通道,℃") << QStringList{"通道", "℃"};
    }
    void fields()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, fields);
        RecordBytes::Fields f;
        f.split(line.constData(), line.size());
        QStringList texts;
        for (int i = 0; i < f.count(); ++i)
            texts << f.text(i);
        QCOMPARE(texts, fields);
        QCOMPARE(f.text(f.count()), QString()); // past the last field
    }

    // Files from Chinese Windows may be GB18030: UTF-8 is recognised with or
    // without its byte-order mark, from the first 64 KiB of a file.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("encoding");
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        const QString title = QStringLiteral("Time,通道01(℃),CH02,CH03,CH04,CH05,CH06,CH07,CH08\r\n");
        QTest::newRow("UTF-8") << title.toUtf8() << QByteArray("UTF-8");
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + title.toUtf8() << QByteArray("UTF-8");
        QTest::newRow("GB18030") << gb->fromUnicode(title) << QByteArray("GB18030");
        QTest::newRow("ASCII") << QByteArray("Time,CH01,CH02\n") << QByteArray("UTF-8");
        // An ASCII header, and the overrange text of a data line in GB18030.
        QTest::newRow("GB18030 after the header")
            << QByteArray("Time,CH01\n") + gb->fromUnicode(QStringLiteral("2024-05-06 12:00:00,断线\n")) + "\n"
            << QByteArray("GB18030");
        // A character cut by the end of the 64 KiB looked at is no fault.
        QByteArray cut = title.toUtf8();
        // Filler lines grow the data past 65535 bytes; it is then cut to exactly 65535.
        while (cut.size() < 64 * 1024 - 1)
            cut += "2024-05-06 12:00:00,1.5\n";
        // The three UTF-8 bytes of "℃" start at byte 65535, so a 64 KiB (65536-byte) sample ends
        // after only their first byte.
        cut = cut.left(64 * 1024 - 1) + QStringLiteral("℃").toUtf8() + "\n";
        QTest::newRow("UTF-8, a character cut by the sample") << cut << QByteArray("UTF-8");
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, encoding);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const RecordBytes::Encoding found = RecordBytes::detectEncoding(buffer);
        QCOMPARE(RecordBytes::encodingName(found), encoding);
        // Detection must leave the device at its start, so the header line can be read normally
        // afterwards.
        QCOMPARE(buffer.pos(), qint64(0)); // only looked at
        // decodeLine strips the trailing CR and LF, as the title ends in "\r\n".
        const QString line = RecordBytes::decodeLine(buffer.readLine(), found);
        QVERIFY(line.startsWith(QLatin1String("Time,")));
        QVERIFY(!line.endsWith(QLatin1Char('\n')) && !line.endsWith(QLatin1Char('\r')));
        if (line.contains(QStringLiteral("通道")))
            QCOMPARE(line, QStringLiteral("Time,通道01(℃),CH02,CH03,CH04,CH05,CH06,CH07,CH08"));
        // For the row whose GB18030 appears only in the second line, that line is read and decoded
        // too, to prove the detected encoding also suits it.
        if (encoding == "GB18030" && !line.contains(QStringLiteral("通道")))
            QCOMPARE(RecordBytes::decodeLine(buffer.readLine(), found), QStringLiteral("2024-05-06 12:00:00,断线"));
    }
};

DAQ_TEST_CLASS(TstRecordBytes)
#include "tst_recordbytes.moc"
