#include "testregistry.h"

#include "collectionx1.h"

#include "instruments/factory.h"
#include "simkit.h"
#include "store/vocabulary.h"

#include <QTest>
#include <memory>

// The family's rows (x1family.cpp).
DAQ_DRIVER_FAMILY(x1);

namespace {
ChannelRecord platinum(const QString &no)
{
    ChannelRecord r;
    r.channelNo = no;
    r.type = Word::platinum();
    return r;
}
} // namespace

// A family from a test folder joins the factory's table and is read and built
// through it like every built-in family.
class TstNewFamily : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(addDriverFamily(daqDriverFamily_x1())); }

    // Its description is read without a driver; a second family with the same
    // model string is refused, and so is one that takes a built-in string.
    void describedWithoutADriver()
    {
        const ModelDescription *x1 = modelDescription(QStringLiteral("X1"));
        QVERIFY(x1);
        QCOMPARE(x1->maxChannels, 4);
        QCOMPARE(x1->channelNumberList(9), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(x1->commTypes, (QStringList{CommType::serial(), CommType::network()}));
        QString error;
        QVERIFY(x1->validateChannels({platinum("1"), platinum("2")}, error));
        QVERIFY(!x1->validateChannels({}, error));
        QCOMPARE(x1->minScanInterval(Word::standard(), {platinum("1")}), 1.0);

        QVERIFY(!addDriverFamily(daqDriverFamily_x1()));
        ModelDescription clash = ModelDescription::of<CollectionX1>(QStringLiteral("1586A"));
        QVERIFY(!addDriverFamily({clash}));
        int rows = 0;
        for (const ModelDescription *d : driverModels())
            rows += d->model == QLatin1String("X1");
        QCOMPARE(rows, 1);
    }

    // The factory builds its driver, which answers its lists from the
    // description and talks to a simulated X1 over loopback TCP.
    void builtAndRead()
    {
        std::unique_ptr<Collection> driver(createCollection(QStringLiteral("X1")));
        QVERIFY(driver);
        QVERIFY(qobject_cast<CollectionX1 *>(driver.get()));
        QCOMPARE(driver->channelNumberList(2), (QStringList{"1", "2"}));
        QCOMPARE(driver->channelTypeList(1), (QStringList{Word::platinum(), Word::empty()}));

        auto meter = std::make_shared<Sim::TextInstrument>();
        meter->answer("*IDN?\n", "X1,0042\n");
        meter->answer("READ?\n", "20.5, 21.0,-3.25,0\n");
        Sim::Simulator sim(meter);
        const QString port = QString::number(sim.startTcp());
        Collection *d = driver.get();
        QVERIFY(Sim::onWorker([=] { return d->open(CommType::network(), QStringLiteral("127.0.0.1"), port); }));
        QString serial;
        QVERIFY(Sim::onWorker([&] { return d->readSerialNumber(serial); }));
        QCOMPARE(serial, QStringLiteral("X1,0042"));
        QStringList values;
        QVERIFY(Sim::onWorker([&] { return d->readChannelData(values); }));
        QCOMPARE(values, (QStringList{"20.5", "21.0", "-3.25", "0"}));
        driver->closeNow();
    }
};

DAQ_TEST_CLASS(TstNewFamily)
#include "tst_newfamily.moc"
