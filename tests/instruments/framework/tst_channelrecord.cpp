/*
 * Checks buildChannelRecords, which turns a configuration of per-channel string lists into one
 * ChannelRecord per channel. The config helper builds a configuration whose coefficient texts
 * carry each channel's number, so a record that took another channel's entry would fail its
 * comparison. The tests cover copying by index, leaving the label out, the empty configuration,
 * parsing of gain and offset texts, and configurations whose per-channel lists are shorter than
 * the channel count.
 */
#include "testregistry.h"

#include "instruments/channelrecord.h"

#include <QTest>

namespace {
// Channel numbers start at 101: config(3) gives channels "101", "102" and "103", with coefficients
// such as "a101", "b102" and "b4103".
ChannelConfigRecord config(int count)
{
    ChannelConfigRecord cfg;
    cfg.name = "cfg";
    cfg.channelCount = count;
    cfg.compensation = "内部补偿";
    cfg.coldJunction = "0";
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(101 + i);
        cfg.channelNo << n;
        cfg.label << "CH" + n;
        cfg.type << "热电偶";
        cfg.function << "K";
        cfg.wiring << "二线制";
        cfg.unit << "℃";
        cfg.gainM << "1";
        cfg.offsetB << "0";
        cfg.a_c0 << "a" + n;
        cfg.b_c1 << "b" + n;
        cfg.c_c2 << "c" + n;
        cfg.d_c3 << "d" + n;
        cfg.r0_c4 << "r" + n;
        cfg.a4_c5 << "a4" + n;
        cfg.b4_c6 << "b4" + n;
    }
    return cfg;
}
} // namespace

class TstChannelRecord : public QObject
{
    Q_OBJECT

private slots:
    void recordsFollowTheConfiguration()
    {
        ChannelConfigRecord cfg = config(3);
        // A "空" type in the middle shows that each type is copied as given rather than dropped or
        // replaced.
        cfg.type[1] = "空";
        QList<ChannelRecord> records;
        QVERIFY(buildChannelRecords(cfg, records));
        QCOMPARE(records.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const ChannelRecord &r = records.at(i);
            QCOMPARE(r.channelNo, cfg.channelNo.at(i));
            QCOMPARE(r.type, cfg.type.at(i));
            QCOMPARE(r.function, QStringLiteral("K"));
            QCOMPARE(r.wiring, QStringLiteral("二线制"));
            QCOMPARE(r.unit, QStringLiteral("℃"));
            QCOMPARE(r.compensation, QStringLiteral("内部补偿"));
            QCOMPARE(r.coldJunction, QStringLiteral("0"));
            QCOMPARE(QStringList() << r.a_c0 << r.b_c1 << r.c_c2 << r.d_c3 << r.r0_c4 << r.a4_c5 << r.b4_c6,
                     QStringList() << cfg.a_c0.at(i) << cfg.b_c1.at(i) << cfg.c_c2.at(i) << cfg.d_c3.at(i)
                                   << cfg.r0_c4.at(i) << cfg.a4_c5.at(i) << cfg.b4_c6.at(i));
            QCOMPARE(r.gain, 1.0f);
            QCOMPARE(r.offset, 0.0f);
        }
        // The label is not part of the record: changing it changes nothing.
        cfg.label[0] = "anything";
        QList<ChannelRecord> again;
        QVERIFY(buildChannelRecords(cfg, again));
        // The comparison needs ChannelRecord to be comparable for equality, and it shows the label
        // has no effect on any field.
        QCOMPARE(again, records);
    }

    void noChannels()
    {
        // The output list is filled beforehand to show that a failed build also empties it.
        QList<ChannelRecord> records{ChannelRecord(), ChannelRecord()};
        QVERIFY(!buildChannelRecords(config(0), records));
        QVERIFY(records.isEmpty());
    }

    // Gains that are no number keep the "not set" mark instead of becoming a gain of 0.
    void gainAndOffset_data()
    {
        QTest::addColumn<QString>("gainText");
        QTest::addColumn<QString>("offsetText");
        QTest::addColumn<float>("gain");
        QTest::addColumn<float>("offset");
        QTest::newRow("one and zero") << "1" << "0" << 1.0f << 0.0f;
        QTest::newRow("decimals") << "1.0025" << "-0.13" << 1.0025f << -0.13f;
        // "-1000" parses like any number and yields exactly -1000.
        QTest::newRow("not set mark") << "-1000" << "0" << -1000.0f << 0.0f;
        QTest::newRow("gain zero is a gain") << "0" << "2" << 0.0f << 2.0f;
        // An empty or unparseable gain text gives GainNotSet, but an unparseable offset text gives
        // 0.
        QTest::newRow("gain not a number") << "abc" << "0" << ChannelRecord::GainNotSet << 0.0f;
        QTest::newRow("gain empty") << "" << "" << ChannelRecord::GainNotSet << 0.0f;
        QTest::newRow("offset not a number") << "1" << "x1" << 1.0f << 0.0f;
    }
    void gainAndOffset()
    {
        QFETCH(QString, gainText);
        QFETCH(QString, offsetText);
        QFETCH(float, gain);
        QFETCH(float, offset);
        ChannelConfigRecord cfg = config(1);
        cfg.gainM[0] = gainText;
        cfg.offsetB[0] = offsetText;
        QList<ChannelRecord> records;
        QVERIFY(buildChannelRecords(cfg, records));
        QCOMPARE(records.first().gain, gain);
        QCOMPARE(records.first().offset, offset);
    }

    // Short per-channel lists give empty texts and an unset gain, never a crash.
    void shortListsArePadded()
    {
        ChannelConfigRecord cfg = config(2);
        // Dropping the last type and gain entries leaves channel 102 with no entry in those two
        // lists.
        cfg.type.removeLast();
        cfg.gainM.removeLast();
        QList<ChannelRecord> records;
        QVERIFY(buildChannelRecords(cfg, records));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(1).type, QString());
        QCOMPARE(records.at(1).gain, ChannelRecord::GainNotSet);
    }
};

DAQ_TEST_CLASS(TstChannelRecord)
#include "tst_channelrecord.moc"
