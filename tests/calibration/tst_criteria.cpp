/*
 * Checks the reference standard that reads through a calibration source. A standard keeps its own
 * open state apart from its source, but takes its readings and serial number from that source.
 * With no source, or with a source deleted before it, its device calls fail. The factory functions
 * turn source and standard words into the matching classes, or into null.
 */
#include "caltest.h"
#include "testregistry.h"

#include "calibration/caldevices.h"
#include "calibration/criteria.h"
#include "calibration/criterianorvaley56.h"
#include "calibration/fielddry.h"
#include "calibration/fieldtank.h"

#include <QTest>

// The built-in reference standard, which follows its source, and the
// construction of sources and standards from the canonical words.
class TstCriteria : public QObject
{
    Q_OBJECT

private slots:
    void init() { CalTest::shortSourceTiming(); }

    void followsItsSource()
    {
        CalTest::Rig<FieldDryR, CalSim::DryWell> rig;
        // The dry well answers "READ?" with a fixed value, so a reading of 30.1234 can only have
        // come from the source's built-in reference.
        rig.instrument->answer("READ?\r\n", "30.1234\r\n");
        Criteria standard(rig.source.get());
        // Runs a call on the standard through Sim::onWorker and returns its result. It captures by
        // reference, so the standard must outlive every call.
        const auto onWorker = [&](auto call) { return Sim::onWorker([&] { return call(standard); }); };

        // Opened while the source is closed: stays closed, even once the source opens.
        QVERIFY(!onWorker([](Criteria &c) { return c.open("", "", ""); }));
        // Opening the source later does not open the standard, whose earlier open failed.
        QVERIFY(rig.open("pty"));
        QVERIFY(!standard.isOpen());
        // Its reading is still the source's.
        double value = 0;
        // The reading succeeds while the standard is closed, because it goes through the source
        // that the rig opened.
        QVERIFY(onWorker([&](Criteria &c) { return c.readTemperature(value); }));
        QCOMPARE(value, 30.1234);

        QVERIFY(onWorker([](Criteria &c) { return c.open("蓝牙", "ignored", ""); }));
        QVERIFY(standard.isOpen());
        QVERIFY(onWorker([](Criteria &c) { return c.setupProbe(ChannelRecord()); }));
        QString serial;
        QVERIFY(onWorker([&](Criteria &c) { return c.readSerialNumber(serial); }));
        // This is the same identification the dry-well simulator gives FieldDry, so the standard
        // asked its source.
        QCOMPARE(serial, QString("NORVALE-ELEC,NVKA-1,2204518,1.02"));
        QVERIFY(standard.close());
        QVERIFY(!standard.isOpen());
        // Closing the standard leaves its source open.
        QVERIFY(rig.source->isOpen());
    }

    void withoutSourceEverythingFails()
    {
        Criteria standard(nullptr);
        double value = 0;
        QString serial;
        QVERIFY(!standard.open("串口", "", ""));
        QVERIFY(!standard.setupProbe(ChannelRecord()));
        QVERIFY(!standard.readTemperature(value));
        QVERIFY(!standard.readSerialNumber(serial));
        // Unlike the device calls above, readReply and sendCommand still report success without a
        // source, and no error text is set.
        QVERIFY(standard.readReply(serial) && standard.sendCommand("t"));
        QVERIFY(standard.lastError().isEmpty());
    }

    // A source deleted before its standard leaves the standard without one.
    void sourceDeletedFirst()
    {
        // The source is created with new so it can be deleted while the standard still holds it.
        // The standard must then behave as if it had been built without one.
        auto *source = new FieldTankR;
        Criteria standard(source);
        delete source;
        double value = 0;
        QVERIFY(!standard.open("", "", ""));
        QVERIFY(!standard.setupProbe(ChannelRecord()));
        QVERIFY(!standard.readTemperature(value));
    }

    void builtFromWords_data()
    {
        QTest::addColumn<QString>("sourceWord");
        QTest::addColumn<QString>("sourceClass");
        QTest::addColumn<QString>("standardWord");
        QTest::addColumn<QString>("standardClass");
        // An empty class name means the factory returned null for that word.
        QTest::newRow("dry well, Bluetooth") << "干式炉" << "FieldDry" << "NORVALE Y56A" << "CriteriaNorvaleY56";
        QTest::newRow("dry well with reference") << "干式炉-R" << "FieldDryR" << "干式炉-R" << "Criteria";
        QTest::newRow("bath with reference") << "油槽-R" << "FieldTankR" << "油槽-R" << "Criteria";
        QTest::newRow("bath, manual standard") << "油槽" << "FieldTank" << "手动" << "";
        QTest::newRow("manual source") << "手动" << "" << "干式炉-R" << "";
        QTest::newRow("unknown words") << "Dry" << "" << "Y56" << "";
    }
    void builtFromWords()
    {
        QFETCH(QString, sourceWord);
        QFETCH(QString, sourceClass);
        QFETCH(QString, standardWord);
        QFETCH(QString, standardClass);
        // The source is declared first so it is destroyed after the standard that points at it.
        std::unique_ptr<Field> source(createField(sourceWord));
        std::unique_ptr<Criteria> standard(createCriteria(standardWord, source.get()));
        const auto className = [](QObject *object) -> QString {
            if (!object)
                return QString();
            // The -R classes share their base's meta-object.
            if (dynamic_cast<FieldDryR *>(object))
                return QStringLiteral("FieldDryR");
            if (dynamic_cast<FieldTankR *>(object))
                return QStringLiteral("FieldTankR");
            // Any other class is named by its meta-object.
            return QString::fromLatin1(object->metaObject()->className());
        };
        QCOMPARE(className(source.get()), sourceClass);
        QCOMPARE(className(standard.get()), standardClass);
    }
};

DAQ_TEST_CLASS(TstCriteria)
#include "tst_criteria.moc"
