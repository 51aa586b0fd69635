#include "testregistry.h"

#include "instruments/recordbytes.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

namespace {
// Every line the reader hands out for `bytes`, read from a file.
QList<QByteArray> linesOf(const QByteArray &bytes)
{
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
        QTest::newRow("carriage returns dropped") << QByteArray("a\r\nb\r\r\n") << QList<QByteArray>{"a", "b"};
        QTest::newRow("carriage return inside stays") << QByteArray("a\rb\n") << QList<QByteArray>{"a\rb"};
        QTest::newRow("last line without line feed") << QByteArray("a\nb,c") << QList<QByteArray>{"a", "b,c"};
        QTest::newRow("empty lines count") << QByteArray("\n\na\n") << QList<QByteArray>{"", "", "a"};
        QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
        QTest::newRow("no line end at all") << QByteArray("only") << QList<QByteArray>{"only"};
        const QByteArray longLine(200000, 'x'); // longer than a block
        QTest::newRow("line longer than a block")
            << QByteArray("h\n" + longLine + "\r\nt") << QList<QByteArray>{"h", longLine, "t"};
        QByteArray many;
        QList<QByteArray> manyLines;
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

    void readerWithoutDevice()
    {
        RecordBytes::LineReader reader;
        const char *data = nullptr;
        int size = 0;
        QVERIFY(!reader.next(data, size));
        QVERIFY(reader.atEnd());
        QFile closed("none.csv");
        reader.setDevice(&closed);
        QVERIFY(!reader.next(data, size));
    }

    void fields_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("three") << QByteArray("1,2024,23.5") << QStringList{"1", "2024", "23.5"};
        QTest::newRow("empty fields count") << QByteArray(",,") << QStringList{"", "", ""};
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
};

DAQ_TEST_CLASS(TstRecordBytes)
#include "tst_recordbytes.moc"
