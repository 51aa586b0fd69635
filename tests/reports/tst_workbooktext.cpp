/*
 * Checks WorkbookText, which turns raw bytes or strings into text a workbook cell can hold and
 * picks unique sheet names. cells feeds each byte row through cell(), expecting invalid UTF-8 and
 * disallowed characters to be replaced or removed, the result to stay within CellLimit with a cut
 * mark when shortened, and plain input to come back byte for byte. sheetNames checks sheetName()
 * for forbidden characters, apostrophes at the ends, the reserved name, clashes ignoring case and
 * the 31 character limit.
 */
#include "testregistry.h"

#include "reports/workbooktext.h"

#include <QTest>

// Every text of a workbook is made valid XML, fits a cell, and every sheet
// name follows the rules of workbooks.
class TstWorkbookText : public QObject
{
    Q_OBJECT

private slots:
    void cells_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cutFrom");
        // Expected texts are built from the library's own limit and cut mark, so the rows hold
        // whatever values these take.
        const int limit = WorkbookText::CellLimit;
        const QString mark = WorkbookText::cutMark();
        QTest::newRow("plain") << QByteArray("21.5") << "21.5" << 0;
        QTest::newRow("UTF-8") << QStringLiteral("通道℃😀").toUtf8() << QStringLiteral("通道℃😀") << 0;
        QTest::newRow("not UTF-8") << QByteArray("OL\xff,\xc3(") << QStringLiteral("OL\uFFFD,\uFFFD(") << 0;
        QTest::newRow("an encoded surrogate") << QByteArray("a\xed\xa0\x80z") << QStringLiteral("a\uFFFD\uFFFD\uFFFDz") << 0;
        // The explicit length 12 keeps the embedded zero byte, which would otherwise end the
        // literal; tab, CR, LF and 0x7F stay while the other control bytes go.
        QTest::newRow("control characters go, tab and line ends stay")
            << QByteArray("a\x01" "b\x00" "c\x1f\td\r\ne\x7f", 12) << QStringLiteral("abc\td\r\ne\x7f") << 0;
        QTest::newRow("U+FFFE and U+FFFF go") << QByteArray("a\xef\xbf\xbe\xef\xbf\xbfz") << "az" << 0;
        QTest::newRow("at the limit") << QByteArray(limit, 'x') << QString(limit, 'x') << 0;
        // cutFrom is 0 when nothing is cut and otherwise the text's length in UTF-16 units: limit
        // + 1 here and in the next row, where limit − 2 letters, a two-unit emoji and y make limit
        // + 1.
        QTest::newRow("one beyond") << QByteArray(limit + 1, 'x') << QString(limit - 1, 'x') + mark << limit + 1;
        // The cut never splits a pair of surrogates.
        QTest::newRow("cut before a pair")
            << QByteArray(limit - 2, 'x') + QStringLiteral("😀y").toUtf8() << QString(limit - 2, 'x') + mark << limit + 1;
        // Removed characters do not count.
        QTest::newRow("long with controls") << QByteArray(limit, 'x') + QByteArray(10, '\x01') << QString(limit, 'x')
                                            << 0;
    }
    void cells()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, cutFrom);
        // Starts at −1 so the comparison proves cell() writes the cut position even when nothing
        // is cut.
        int cut = -1;
        const QByteArray cell = WorkbookText::cell(bytes.constData(), bytes.size(), &cut);
        QCOMPARE(QString::fromUtf8(cell), text);
        QCOMPARE(cut, cutFrom);
        // The limit counts UTF-16 units, as QString::size does.
        QVERIFY(QString::fromUtf8(cell).size() <= WorkbookText::CellLimit);
        if (WorkbookText::isPlain(bytes.constData(), bytes.size()))
            QCOMPARE(cell, bytes);
        // A text holding a half of a surrogate pair loses it.
        const QString half = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDE00);
        // The QString overload drops both lone halves.
        QCOMPARE(QString::fromUtf8(WorkbookText::cell(half)), QString("ab"));
    }

    void sheetNames_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "工作数据表" << QStringList{} << "工作数据表";
        // Each character a sheet name cannot hold becomes an underscore.
        QTest::newRow("characters a name cannot hold") << "a[b]c:d*e?f/g\\h" << QStringList{} << "a_b_c_d_e_f_g_h";
        QTest::newRow("control characters") << "其他(mV\x01)横向\t分析表\n" << QStringList{} << "其他(mV)横向分析表";
        // Apostrophes are stripped from both ends but kept inside.
        QTest::newRow("apostrophes at the ends") << "''x'y''" << QStringList{} << "x'y";
        // When nothing is left, the fallback name Sheet is used.
        QTest::newRow("nothing left") << "'\x02'" << QStringList{} << "Sheet";
        QTest::newRow("History is kept for the program") << "history" << QStringList{} << "history(2)";
        // Suffixes count up past every taken name ignoring case: data and DATA(2) are both taken,
        // so Data(3).
        QTest::newRow("taken, whatever the case") << "Data" << QStringList{"data", "DATA(2)"} << "Data(3)";
        QTest::newRow("too long") << QString(40, 'a') << QStringList{} << QString(31, 'a');
        // The cut leaves room for the suffix: 28 letters plus "(2)" make 31.
        QTest::newRow("too long and taken") << QString(40, 'a') << QStringList{QString(31, 'a')} << QString(28, 'a') + "(2)";
        // A cut at 31 would split the emoji's pair, so the name stops at the 30 letters.
        QTest::newRow("no pair split") << QString(30, 'a') + QStringLiteral("😀") << QStringList{} << QString(30, 'a');
        // Cutting at 31 leaves an apostrophe at the end, which is then stripped.
        QTest::newRow("no apostrophe left at the cut") << QString(30, 'a') + "'b" << QStringList{} << QString(30, 'a');
    }
    void sheetNames()
    {
        QFETCH(QString, wanted);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QCOMPARE(WorkbookText::sheetName(wanted, taken), name);
    }
};

DAQ_TEST_CLASS(TstWorkbookText)
#include "tst_workbooktext.moc"
