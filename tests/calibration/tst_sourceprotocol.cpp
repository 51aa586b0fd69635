/*
 * Checks the text dialects of two temperature sources, a dry well and a bath. It covers the strict
 * number reader under both, the reply parsers for temperature, stability, set-point read-back,
 * identity and serial number, and the command builders fed by setpointText. It also checks the
 * per-model band and range tables reached through Field objects. Most slots are data-driven: each
 * _data slot adds one row per case, and its partner fetches the row and compares the parser's
 * answer. Where bath and dry well share a table, a bool column chooses which namespace's function
 * is called.
 */
#include "testregistry.h"

#include "calibration/fielddry.h"
#include "calibration/fieldtank.h"
#include "calibration/sourceprotocol.h"

#include <QTest>

using SourceProtocol::Stability;
// Registers Stability with the meta-type system so that QTest::addColumn and QFETCH can carry it
// as a column value.
Q_DECLARE_METATYPE(SourceProtocol::Stability)

// The dry-well and bath dialects: strict reading of replies, set-point
// confirmation and the model tables.
class TstSourceProtocol : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "25.31" << true << 25.31;
        QTest::newRow("negative") << "-0.5" << true << -0.5;
        QTest::newRow("signed exponent") << "+1.5e2" << true << 150.0;
        QTest::newRow("point first") << ".5" << true << 0.5;
        QTest::newRow("empty") << "" << false << 0.0;
        // Accepted text must be one whole number token: a second decimal point, as when two
        // readings run together, fails the whole text rather than yielding its leading part.
        QTest::newRow("two readings run together") << "25.3125.31" << false << 0.0;
        QTest::newRow("two points") << "25.3.1" << false << 0.0;
        QTest::newRow("word") << "Err" << false << 0.0;
        // Non-finite results are refused whether written out as nan or inf or reached through
        // overflow, as the 1e999 row shows.
        QTest::newRow("not a number") << "nan" << false << 0.0;
        QTest::newRow("infinite") << "inf" << false << 0.0;
        // Only a point is taken as decimal separator; a comma, a unit, a leading space or a 0x
        // prefix each fails the text outright.
        QTest::newRow("comma") << "25,3" << false << 0.0;
        QTest::newRow("with unit") << "25.31C" << false << 0.0;
        QTest::newRow("leading space") << " 25" << false << 0.0;
        QTest::newRow("hexadecimal") << "0x19" << false << 0.0;
        QTest::newRow("too large") << "1e999" << false << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // -999 is a sentinel: on failure parseNumber must leave its output untouched, which the
        // else branch checks.
        double parsed = -999;
        QCOMPARE(SourceProtocol::parseNumber(text, parsed), ok);
        if (ok)
            QCOMPARE(parsed, value);
        else
            QCOMPARE(parsed, -999.0);
    }

    void dryWellReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("number") << "25.31" << true << 25.31;
        // The dry-well reader trims blanks and the line end at both ends before the strict check,
        // yet a unit after a space still fails, so trimming happens only at the ends.
        QTest::newRow("padded with spaces and line end") << " 25.31 \r\n" << true << 25.31;
        QTest::newRow("error text") << "Err 7" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("unit") << "25.31 C" << false << 0.0;
    }
    void dryWellReplies()
    {
        QFETCH(QString, reply);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double parsed = 0;
        QCOMPARE(SourceProtocol::DryWell::parseTemperature(reply, parsed), ok);
        if (ok)
            QCOMPARE(parsed, value);
    }

    void stability_data()
    {
        QTest::addColumn<bool>("bath");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<Stability>("expected");
        // Dry well: "0" is not stable, any other integer is stable.
        QTest::newRow("dry 0") << false << "0" << Stability::Unstable;
        QTest::newRow("dry 0 with line end") << false << "0\r\n" << Stability::Unstable;
        QTest::newRow("dry 1") << false << "1" << Stability::Stable;
        QTest::newRow("dry 2") << false << "2" << Stability::Stable;
        QTest::newRow("dry -1") << false << "-1" << Stability::Stable;
        QTest::newRow("dry spaced 1") << false << " 1 " << Stability::Stable;
        QTest::newRow("dry empty") << false << "" << Stability::Invalid;
        QTest::newRow("dry word") << false << "OK" << Stability::Invalid;
        // A decimal such as 1.0 is not read as an integer, so it gives Invalid rather than Stable.
        QTest::newRow("dry decimal") << false << "1.0" << Stability::Invalid;
        // Bath: "st:1" stable, "st:0" not stable; nothing else is an answer.
        QTest::newRow("bath st:1") << true << "st:1" << Stability::Stable;
        // One blank after the colon is allowed, but the digit must be exactly 0 or 1: st:2 and
        // st:10 are Invalid, not Stable.
        QTest::newRow("bath st: 1") << true << "st: 1" << Stability::Stable;
        QTest::newRow("bath st:0") << true << "st:0" << Stability::Unstable;
        QTest::newRow("bath st:2") << true << "st:2" << Stability::Invalid;
        QTest::newRow("bath st:10") << true << "st:10" << Stability::Invalid;
        QTest::newRow("bath st:") << true << "st:" << Stability::Invalid;
        QTest::newRow("bath without prefix") << true << "1" << Stability::Invalid;
        // A well-formed temperature reply is still no stability answer.
        QTest::newRow("bath other prefix") << true << "r: 25.0 C" << Stability::Invalid;
    }
    void stability()
    {
        QFETCH(bool, bath);
        QFETCH(QString, reply);
        QFETCH(Stability, expected);
        QCOMPARE(bath ? SourceProtocol::Bath::parseStability(reply) : SourceProtocol::DryWell::parseStability(reply),
                 expected);
    }

    void setpoints_data()
    {
        QTest::addColumn<bool>("bath");
        QTest::addColumn<double>("requested");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("confirmed");
        // Dry well: the read-back equals the two-decimal set point exactly.
        QTest::newRow("dry same text") << false << 25.004 << "25.00" << true;
        QTest::newRow("dry same value") << false << 25.004 << "25.0" << true;
        QTest::newRow("dry integer") << false << 25.004 << "25" << true;
        QTest::newRow("dry next hundredth") << false << 25.004 << "25.01" << false;
        QTest::newRow("dry rounded up") << false << 25.006 << "25.01" << true;
        QTest::newRow("dry negative") << false << -20.0 << "-20.00" << true;
        QTest::newRow("dry no number") << false << 25.0 << "Err" << false;
        QTest::newRow("dry empty") << false << 25.0 << "" << false;
        // Bath: within 0.01 of the requested temperature.
        QTest::newRow("bath 0.006 away") << true << 25.004 << "set: 25.01 C" << true;
        QTest::newRow("bath 0.016 away") << true << 25.004 << "set: 25.02 C" << false;
        QTest::newRow("bath 0.01 away below") << true << 25.0 << "set: 24.99 C" << true;
        QTest::newRow("bath 0.01 away above") << true << 25.0 << "set: 25.01 C" << true;
        QTest::newRow("bath without spaces") << true << 25.0 << "set:25.00C" << true;
        QTest::newRow("bath negative") << true << -45.0 << "set: -45.00 C" << true;
        QTest::newRow("bath no number") << true << 25.0 << "set: -- C" << false;
        // The set-point check needs the set: prefix, so a temperature reply carrying the same
        // number is not a confirmation.
        QTest::newRow("bath temperature reply") << true << 25.0 << "r: 25.00 C" << false;
    }
    void setpoints()
    {
        QFETCH(bool, bath);
        QFETCH(double, requested);
        QFETCH(QString, reply);
        QFETCH(bool, confirmed);
        // The dry well is checked against the text that was sent, the bath against the requested
        // number, so both are prepared here.
        const QString text = SourceProtocol::setpointText(requested);
        QCOMPARE(bath ? SourceProtocol::Bath::setpointConfirmed(reply, requested)
                      : SourceProtocol::DryWell::setpointConfirmed(reply, text),
                 confirmed);
    }

    void setpointTexts()
    {
        QCOMPARE(SourceProtocol::setpointText(25.004), QString("25.00"));
        // The dry-well command puts a space before the value and the bath command an equals sign.
        // Both take the two-decimal text, so -45 becomes -45.00.
        QCOMPARE(SourceProtocol::DryWell::setpointCommand(SourceProtocol::setpointText(25.004)), QString("s 25.00"));
        QCOMPARE(SourceProtocol::Bath::setpointCommand(SourceProtocol::setpointText(-45)), QString("s=-45.00"));
        // Non-finite requests yield empty text, leaving no number to put in a command.
        QVERIFY(SourceProtocol::setpointText(qQNaN()).isEmpty());
        QVERIFY(SourceProtocol::setpointText(qInf()).isEmpty());
    }

    void bathReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("reading") << "r: 25.312 C" << true << 25.312;
        // Bath temperature replies need the lower-case r: prefix. Blanks and the trailing C are
        // optional, and exactly one number must sit between them.
        QTest::newRow("negative, no spaces") << "r:-5.2C" << true << -5.2;
        QTest::newRow("no number") << "r: C" << false << 0.0;
        QTest::newRow("two numbers") << "r: 25.3 25.4 C" << false << 0.0;
        QTest::newRow("set-point reply") << "set: 25.00 C" << false << 0.0;
        QTest::newRow("upper case prefix") << "R: 25.3 C" << false << 0.0;
    }
    void bathReplies()
    {
        QFETCH(QString, reply);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double parsed = 0;
        QCOMPARE(SourceProtocol::Bath::parseTemperature(reply, parsed), ok);
        if (ok)
            QCOMPARE(parsed, value);
    }

    void identification()
    {
        using namespace SourceProtocol;
        // Identity matching is case-sensitive: only the upper-case text is accepted, and empty
        // text fails.
        QVERIFY(DryWell::isIdentification("NORVALE-ELEC,NVKA-1,2204518,1.02"));
        QVERIFY(!DryWell::isIdentification("norvale-elec,NVKA-1,2204518,1.02"));
        QVERIFY(!DryWell::isIdentification(""));
        QString serial;
        // The serial number follows a lower-case sn: prefix and comes back with surrounding blanks
        // trimmed, as 0456 from "sn: 0456 " shows; SN: fails.
        QVERIFY(Bath::parseSerialNumber("sn:NVLB2-0456", serial));
        QCOMPARE(serial, QString("NVLB2-0456"));
        QVERIFY(Bath::parseSerialNumber("sn: 0456 ", serial));
        QCOMPARE(serial, QString("0456"));
        QVERIFY(!Bath::parseSerialNumber("SN:0456", serial));
    }

    void modelTables_data()
    {
        QTest::addColumn<bool>("bath");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("limits"); // band, minimum, maximum
        QTest::newRow("NVKA-1") << false << "NVKA-1" << QStringList{"0.2", "33", "350"};
        QTest::newRow("NVKA-2") << false << "NVKA-2" << QStringList{"0.35", "50", "660"};
        // A dry-well model missing from the table still gets the default band 0.35, but its range
        // is reported as 0 to 0.
        QTest::newRow("other dry well") << false << "NVKA-9" << QStringList{"0.35", "0", "0"};
        QTest::newRow("NVLB-1") << true << "NVLB-1" << QStringList{"0.01", "-20", "150"};
        QTest::newRow("NVLB-2") << true << "NVLB-2" << QStringList{"0.01", "-45", "150"};
        QTest::newRow("NVLB-3") << true << "NVLB-3" << QStringList{"0.01", "-80", "100"};
        QTest::newRow("NVLB-4") << true << "NVLB-4" << QStringList{"0.01", "35", "95"};
        QTest::newRow("NVLB-5") << true << "NVLB-5" << QStringList{"0.01", "35", "300"};
        // An empty model name falls back the same way for the bath: band 0.01, range 0 to 0.
        QTest::newRow("other bath") << true << "" << QStringList{"0.01", "0", "0"};
    }
    void modelTables()
    {
        QFETCH(bool, bath);
        QFETCH(QString, model);
        QFETCH(QStringList, limits);
        // FieldTankR and FieldDryR are both used through the Field base, so one body checks either
        // table. The unique_ptr deletes the object when the row ends.
        std::unique_ptr<Field> source(bath ? static_cast<Field *>(new FieldTankR) : new FieldDryR);
        QString band, minimum, maximum;
        source->stabilityBand(model, band);
        source->temperatureRange(model, minimum, maximum);
        // The outputs are text and are compared as strings, so the exact spelling counts: 0.2 must
        // not come back as 0.20.
        QCOMPARE((QStringList{band, minimum, maximum}), limits);
    }

    void modelAndLinkLists()
    {
        FieldDry dry;
        FieldTank bath;
        // QStringList comparison goes element by element, so both order and content of the lists
        // are fixed. The dry well offers three link types and the bath one.
        QCOMPARE(dry.modelList(), (QStringList{"NVKA-1", "NVKA-2"}));
        QCOMPARE(dry.commTypeList(), (QStringList{"串口", "网络", "手动"}));
        QCOMPARE(bath.modelList(), (QStringList{"NVLB-1", "NVLB-2", "NVLB-3", "NVLB-4", "NVLB-5"}));
        QCOMPARE(bath.commTypeList(), QStringList{"串口"});
    }
};

DAQ_TEST_CLASS(TstSourceProtocol)
#include "tst_sourceprotocol.moc"
