/*
 * Tests the exchange-file export and import of a channel configuration, and the number check
 * applied to its texts. Helpers write raw INI bytes and build a record whose lists each hold one
 * text per channel. The tests round-trip records through ExchangeFile::write and read, compare the
 * result with listsOf, and cross-check the written file with QSettings. Other cases give read
 * older key names, "@" encoded values and broken or unreadable paths, and expect the ReadResult
 * each case names. All files are created by relative name in the working directory.
 */
#include "testregistry.h"

#include "setup/exchangefile.h"
#include "setup/numerictext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

namespace {
// A failed open records the failure and returns from this helper only; the calling test goes on,
// and its later checks on that file fail too.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Every list gets exactly `channels` entries whose texts depend on the index, so a shifted or
// swapped entry shows up in the comparisons. For example, channels=2 gives a_c0 {"1.5","2.5"} and
// b_c1 {"0","-0.25"}.
ChannelConfigRecord configWith(int channels)
{
    ChannelConfigRecord c;
    c.name = "cfg";
    c.channelCount = channels;
    for (int i = 0; i < channels; ++i) {
        c.a_c0 << QString::number(1.5 + i);
        c.b_c1 << QString::number(-0.25 * i);
        c.c_c2 << "3.9083e-03";
        c.d_c3 << "0";
        // This joins text rather than adding numbers: i=1 gives "100.01".
        c.r0_c4 << "100.0" + QString::number(i);
        c.a4_c5 << "-.5";
        c.b4_c6 << QString::number(i);
        c.gainM << "1";
        c.offsetB << "0.0" + QString::number(i);
    }
    return c;
}
} // namespace

class TstExchangeFile : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the accepted form: an optional leading minus, digits with at most one point on
    // either side, and an optional exponent. Surrounding blanks, a decimal comma, nan and inf are
    // all refused.
    void numericTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("integer") << "100" << true;
        QTest::newRow("negative decimal") << "-2.5" << true;
        QTest::newRow("leading point") << "-.5" << true;
        QTest::newRow("trailing point") << "3." << true;
        QTest::newRow("exponent") << "3.9083e-03" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("minus alone") << "-" << false;
        QTest::newRow("point alone") << "." << false;
        QTest::newRow("inner minus") << "1-2" << false;
        QTest::newRow("two points") << "1.2.3" << false;
        QTest::newRow("blank") << " 1" << false;
        QTest::newRow("decimal comma") << "1,5" << false;
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("inf") << "inf" << false;
        // An INI value can carry an escaped line end; it is no part of a number.
        QTest::newRow("line end after the number") << "1.5\n" << false;
    }
    void numericTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(NumericText::isNumber(text), number);
    }

    void writeThenReadReproducesEveryList()
    {
        const ChannelConfigRecord c = configWith(8);
        // The file already holds another group and an old A_C0. write must replace the group's
        // values and keep everything else, and read must return the eight new values rather than
        // "9,9".
        writeText("other.ini", "[General]\nkept=yes\n[Standardizer]\nA_C0=9,9\n");
        QVERIFY(ExchangeFile::write("other.ini", c));
        ExchangeFile::Lists lists;
        QCOMPARE(ExchangeFile::read("other.ini", lists), ExchangeFile::ReadResult::Ok);
        QCOMPARE(lists, ExchangeFile::listsOf(c));
        QSettings s("other.ini", QSettings::IniFormat);
        QCOMPARE(s.value("kept").toString(), QString("yes")); // other keys stay

        // One channel: a single value reads back as a list of one.
        const ChannelConfigRecord one = configWith(1);
        // With one channel, each key holds a single value with no separator, so this checks that
        // such a value still reads back as a one-entry list.
        QVERIFY(ExchangeFile::write("one.ini", one));
        QCOMPARE(ExchangeFile::read("one.ini", lists), ExchangeFile::ReadResult::Ok);
        QCOMPARE(lists, ExchangeFile::listsOf(one));
    }

    // A character beyond the BMP is written whole and reads back, with this
    // reader and with QSettings; the rest of the file stays.
    void charactersBeyondTheBmpStay()
    {
        ChannelConfigRecord c = configWith(2);
        c.a_c0 = QStringList{"😀", "1.5"};
        // A single entry holding a comma and a blank must come back as one entry, so the writer
        // has to quote it.
        c.gainM = QStringList{"x😀y, 2"};
        writeText("emoji.ini", "[Other]\nkept=😀\n[Standardizer]\nA_C0=9\nextra=1\n");
        QVERIFY(ExchangeFile::write("emoji.ini", c));
        ExchangeFile::Lists lists;
        QCOMPARE(ExchangeFile::read("emoji.ini", lists), ExchangeFile::ReadResult::Ok);
        QCOMPARE(lists, ExchangeFile::listsOf(c));
        QSettings s("emoji.ini", QSettings::IniFormat);
        // This makes QSettings decode the bytes as UTF-8, as the reader does, so the non-BMP
        // characters compare equal.
        s.setIniCodec("UTF-8");
        QCOMPARE(s.value("Standardizer/A_C0").toStringList(), c.a_c0);
        QCOMPARE(s.value("Standardizer/MX_B_M").toStringList(), c.gainM);
        QCOMPARE(s.value("Other/kept").toString(), QString("😀"));
        QCOMPARE(s.value("Standardizer/extra").toString(), QString("1"));
        // Exactly these two groups means write added no second Standardizer section.
        QCOMPARE(s.childGroups(), (QStringList{"Other", "Standardizer"}));
    }

    void writesTheKeysOfTheGroup()
    {
        QVERIFY(ExchangeFile::write("keys.ini", configWith(2)));
        QSettings s("keys.ini", QSettings::IniFormat);
        s.beginGroup("Standardizer");
        // Nine keys, one for each list of the record, so no older B0..B3 keys are written beside
        // them.
        QCOMPARE(s.childKeys().size(), 9);
        // The offsetB texts are "0.0" joined with the index: "0.00" for channel 0 and "0.01" for
        // channel 1.
        QCOMPARE(s.value("MX_B_B").toStringList(), QStringList({"0.00", "0.01"}));
        QCOMPARE(s.value("A_C0").toStringList(), QStringList({"1.5", "2.5"}));
    }

    void olderKeysStandIn_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("d");
        QTest::addColumn<QStringList>("gain");
        // An older key B0..B3 fills A_C0..D_C3 only where the newer key is absent, so B0 gives A
        // and B3 gives D. In the third row, "A_C0=" is present as one empty entry, so B0 is not
        // used. The gain list is filled only when MX_B_M itself is present.
        QTest::newRow("only B0..B3") << QByteArray("[Standardizer]\nB0=1,2\nB1=3\nB2=4,5,6\nB3=7\n")
                                    << QStringList{"1", "2"} << QStringList{"7"} << QStringList{};
        QTest::newRow("newer key wins") << QByteArray("[Standardizer]\nA_C0=8\nB0=1,2\nMX_B_M=1.1\n")
                                       << QStringList{"8"} << QStringList{} << QStringList{"1.1"};
        QTest::newRow("empty text is one entry") << QByteArray("[Standardizer]\nA_C0=\nB0=1,2\n")
                                                << QStringList{""} << QStringList{} << QStringList{};
    }
    void olderKeysStandIn()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, a);
        QFETCH(QStringList, d);
        QFETCH(QStringList, gain);
        writeText("old.ini", file);
        ExchangeFile::Lists lists;
        QCOMPARE(ExchangeFile::read("old.ini", lists), ExchangeFile::ReadResult::Ok);
        QCOMPARE(lists.at(ExchangeFile::A_C0), a);
        QCOMPARE(lists.at(ExchangeFile::D_C3), d);
        QCOMPARE(lists.at(ExchangeFile::MX_B_M), gain);
        // No row names R0_C4, so it must stay an empty list while the Lists still keep their full
        // length.
        QCOMPARE(lists.at(ExchangeFile::R0_C4), QStringList());
    }

    // QSettings would decode a value beginning with "@Variant(" as serialized
    // data and reserve whatever length it claims; the reader takes such values
    // as the texts they are (the import then refuses them as no numbers).
    void encodedValuesStayTexts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("a");
        // The escapes inside the value are undone character by character, but the "@Variant("
        // prefix and the rest stay a single plain text.
        QTest::newRow("variant list of 2^31 entries")
            << QByteArray("[Standardizer]\nA_C0=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n")
            << QStringList{QStringLiteral("@Variant(") + QString(3, QChar(0)) + QStringLiteral("\t\u007f\u00ff\u00ff\u00ff)")};
        QTest::newRow("variant string list") << QByteArray("[Standardizer]\nA_C0=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n")
                                             << QStringList{QStringLiteral("@Variant(") + QString(3, QChar(0))
                                                            + QStringLiteral("\v\u007f\u00ff\u00ff\u00ff)")};
        QTest::newRow("inside a list") << QByteArray("[Standardizer]\nA_C0=1, \"@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\"\n")
                                       << QStringList{"1", QStringLiteral("@Variant(") + QString(3, QChar(0))
                                                               + QStringLiteral("\t\u007f\u00ff\u00ff\u00ff)")};
        QTest::newRow("byte array") << QByteArray("[Standardizer]\nA_C0=@ByteArray(1.5)\n") << QStringList{"@ByteArray(1.5)"};
        // "@@" is the one "@" form that is unescaped, to a literal "@".
        QTest::newRow("escaped at sign") << QByteArray("[Standardizer]\nA_C0=@@1, @@2\n") << QStringList{"@1", "@2"};
        // "@Invalid()" reads as an empty list, so the older B0 key stands in and gives {"7"}.
        QTest::newRow("empty list") << QByteArray("[Standardizer]\nA_C0=@Invalid()\nB0=7\n") << QStringList{"7"};
    }
    void encodedValuesStayTexts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, a);
        writeText("hostile.ini", file);
        ExchangeFile::Lists lists;
        QCOMPARE(ExchangeFile::read("hostile.ini", lists), ExchangeFile::ReadResult::Ok);
        QCOMPARE(lists.at(ExchangeFile::A_C0), a);
    }

    void failuresAreTold()
    {
        ExchangeFile::Lists lists;
        // A missing path and a directory both count as unreadable. write fails onto a directory,
        // under a parent that is a plain file, and for an empty path.
        QCOMPARE(ExchangeFile::read("missing.ini", lists), ExchangeFile::ReadResult::Unreadable);
        QVERIFY(QDir().mkdir("adir.ini"));
        QCOMPARE(ExchangeFile::read("adir.ini", lists), ExchangeFile::ReadResult::Unreadable);
        QVERIFY(!ExchangeFile::write("adir.ini", configWith(1)));
        writeText("afile", "x");
        QVERIFY(!ExchangeFile::write("afile/x.ini", configWith(1))); // a parent that is no directory
        QVERIFY(!ExchangeFile::write("", configWith(1)));
        writeText("foreign.ini", "[Other]\nA_C0=1\n");
        QCOMPARE(ExchangeFile::read("foreign.ini", lists), ExchangeFile::ReadResult::NoKeys);
        // Even on NoKeys, lists keeps one entry per quantity, so callers can index it without
        // checking.
        QCOMPARE(lists.size(), int(ExchangeFile::QuantityCount));
        // The 15-byte header and "A_C0=" push the file 20 bytes past MaxFileSize, so read must
        // refuse it by size.
        writeText("huge.ini", "[Standardizer]\nA_C0=" + QByteArray(int(ExchangeFile::MaxFileSize), '1'));
        QCOMPARE(ExchangeFile::read("huge.ini", lists), ExchangeFile::ReadResult::Unreadable);
        writeText("bad.ini", "[Standardizer\n\x01\x02=");
        // For a malformed header and control bytes, any result except Ok is accepted.
        QVERIFY(ExchangeFile::read("bad.ini", lists) != ExchangeFile::ReadResult::Ok);
        // setPermissions can succeed while the file stays readable, for example for a privileged
        // user, so this check runs only when the file really became unreadable.
        if (QFile::setPermissions("foreign.ini", QFileDevice::WriteOwner) && !QFileInfo("foreign.ini").isReadable())
            QCOMPARE(ExchangeFile::read("foreign.ini", lists), ExchangeFile::ReadResult::Unreadable);
    }
};

DAQ_TEST_CLASS(TstExchangeFile)
#include "tst_exchangefile.moc"
