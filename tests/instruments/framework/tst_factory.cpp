#include "testregistry.h"

#include "instruments/collection.h"
#include "instruments/factory.h"
#include "instruments/m310/m310textcollection.h"
#include "store/utilities.h"

#include <QFile>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QTextCodec>
#include <memory>

namespace {
QSettings *config()
{
    auto *s = new QSettings(QStringLiteral("config.ini"), QSettings::IniFormat);
    s->setIniCodec(QTextCodec::codecForName("UTF-8"));
    return s;
}
QString stored(const QString &model)
{
    std::unique_ptr<QSettings> s(config());
    return s->value("/Name/" + model).toString();
}
void store(const QString &model, const QString &value)
{
    std::unique_ptr<QSettings> s(config());
    s->setValue("/Name/" + model, value);
}
// The driver's class; the text-family models share one Qt class, told apart here.
QString driverName(const Collection *driver)
{
    if (!driver)
        return QString();
    if (dynamic_cast<const CollectionM310_NTC *>(driver))
        return QStringLiteral("CollectionM310_NTC");
    if (dynamic_cast<const CollectionM310_RTD *>(driver))
        return QStringLiteral("CollectionM310_RTD");
    return QString::fromLatin1(driver->metaObject()->className());
}
} // namespace

class TstFactory : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove("config.ini"); }

    void emptyModelBuildsTheEmptyDriver()
    {
        std::unique_ptr<Collection> driver(createCollection(QStringLiteral("空")));
        QVERIFY(driver);
        QCOMPARE(driver->metaObject()->className(), "CollectionEmpty");
        QVERIFY(!driver->isOpen());
    }

    // Model strings compare exactly.
    void nearMissesGiveNoDriver_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("empty") << "";
        QTest::newRow("leading blank") << " 空";
        QTest::newRow("trailing blank") << "空 ";
        QTest::newRow("translated word") << "Empty";
        QTest::newRow("lower case model") << "1586a";
        QTest::newRow("lower case letters") << "159xa";
        QTest::newRow("blank inside") << "K60 -RTD";
        QTest::newRow("lower case family") << "k60";
        QTest::newRow("unknown") << "M999";
    }
    void nearMissesGiveNoDriver()
    {
        QFETCH(QString, model);
        QCOMPARE(createCollection(model), nullptr);
    }

    // Every family's rows together: each model string once, each row builds a driver.
    void tableRowsAreDistinctAndBuild()
    {
        QSet<QString> seen;
        for (const ModelDescription *row : driverModels()) {
            QVERIFY2(!seen.contains(row->model), qPrintable("model listed twice: " + row->model));
            seen.insert(row->model);
            std::unique_ptr<Collection> driver(createCollection(row->model));
            QVERIFY2(driver, qPrintable(row->model));
            QVERIFY(!driver->isOpen());
        }
        QVERIFY(seen.contains(QStringLiteral("空")));
    }

    // The store's model lists (the default offer and every model a stored
    // setting may name) and the factory's table agree: each listed string has
    // a description, each described model but the word "空" is listed, and
    // each built-in description checks channel tables.
    void storeListsAgreeWithTheTable()
    {
        QVERIFY(!knownModels().isEmpty());
        for (const QString &model : defaultModels())
            QVERIFY2(knownModels().contains(model), qPrintable(model));
        for (const QString &model : knownModels())
            QVERIFY2(modelDescription(model), qPrintable("no description: " + model));
        for (const ModelDescription *row : driverModels()) {
            QVERIFY2(row->model == QStringLiteral("空") || knownModels().contains(row->model),
                     qPrintable("not in the store's list: " + row->model));
            QVERIFY2(row->validate, qPrintable("no table check: " + row->model));
            QVERIFY2(row->create, qPrintable(row->model));
        }
    }

    // The model version of the two instruments with two firmware generations.
    void versions_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("storedBefore"); // "<none>" for no key
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("fresh NTC") << "M310-NTC" << "<none>" << "M310-NTC-V1" << "M310-NTC-V1";
        QTest::newRow("fresh RTD") << "M310-RTD" << "<none>" << "M310-RTD-V1" << "M310-RTD-V1";
        QTest::newRow("empty value") << "M310-NTC" << "" << "M310-NTC-V1" << "M310-NTC-V1";
        QTest::newRow("V1") << "M310-NTC" << "M310-NTC-V1" << "M310-NTC-V1" << "M310-NTC-V1";
        QTest::newRow("V1.1") << "M310-NTC" << "M310-NTC-V1.1" << "M310-NTC-V1.1" << "M310-NTC-V1.1";
        QTest::newRow("V2 is never overwritten") << "M310-RTD" << "M310-RTD-V2" << "M310-RTD-V2" << "M310-RTD-V2";
        QTest::newRow("garbage kept") << "M310-NTC" << "rubbish" << "rubbish" << "rubbish";
        QTest::newRow("a version passed directly is not looked up") << "M310-NTC-V1" << "<none>" << "M310-NTC-V1" << "<none>";
        QTest::newRow("other models are not looked up") << "K60" << "<none>" << "K60" << "<none>";
    }
    void versions()
    {
        QFETCH(QString, model);
        QFETCH(QString, storedBefore);
        QFETCH(QString, resolved);
        QFETCH(QString, storedAfter);
        {
            std::unique_ptr<QSettings> s(config());
            s->setValue("/Acquisition/Mode", QStringLiteral("空,M310-NTC")); // another key of the file stays
            if (storedBefore != "<none>")
                s->setValue("/Name/" + model, storedBefore);
        }
        // The same result on every call of the run.
        QCOMPARE(resolveModelVersion(model), resolved);
        QCOMPARE(resolveModelVersion(model), resolved);
        std::unique_ptr<QSettings> s(config());
        if (storedAfter == "<none>")
            QVERIFY(!s->contains("/Name/" + model));
        else
            QCOMPARE(s->value("/Name/" + model).toString(), storedAfter);
        QCOMPARE(s->value("/Acquisition/Mode").toString(), QStringLiteral("空,M310-NTC"));
    }

    // The driver each model string builds, by what "config.ini" holds for the
    // two instruments with two firmware generations: the bare strings, also
    // when mapped to themselves, speak the text dialect unless the file says
    // "-V1"; a missing key stores "-V1" and builds that.
    void driversByStoredVersion_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("storedBefore"); // "<none>" for no key
        QTest::addColumn<QString>("driverClass");  // "" for none
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("NTC mapped to itself") << "M310-NTC" << "M310-NTC" << "CollectionM310_NTC" << "M310-NTC";
        QTest::newRow("RTD mapped to itself") << "M310-RTD" << "M310-RTD" << "CollectionM310_RTD" << "M310-RTD";
        QTest::newRow("NTC to V2") << "M310-NTC" << "M310-NTC-V2" << "CollectionM310_NTC" << "M310-NTC-V2";
        QTest::newRow("RTD to V2") << "M310-RTD" << "M310-RTD-V2" << "CollectionM310_RTD" << "M310-RTD-V2";
        QTest::newRow("NTC to V1") << "M310-NTC" << "M310-NTC-V1" << "CollectionM310_NTC_1" << "M310-NTC-V1";
        QTest::newRow("NTC to V1.1") << "M310-NTC" << "M310-NTC-V1.1" << "CollectionM310_NTC_1_1" << "M310-NTC-V1.1";
        QTest::newRow("RTD to V1") << "M310-RTD" << "M310-RTD-V1" << "CollectionM310_RTD_1" << "M310-RTD-V1";
        QTest::newRow("NTC absent") << "M310-NTC" << "<none>" << "CollectionM310_NTC_1" << "M310-NTC-V1";
        QTest::newRow("RTD absent") << "M310-RTD" << "<none>" << "CollectionM310_RTD_1" << "M310-RTD-V1";
        QTest::newRow("NTC mapped to the other bare name") << "M310-NTC" << "M310-RTD" << "" << "M310-RTD";
        QTest::newRow("bare name in lower case") << "M310-NTC" << "m310-ntc" << "" << "m310-ntc";
        QTest::newRow("V2 passed directly") << "M310-NTC-V2" << "<none>" << "CollectionM310_NTC" << "<none>";
        QTest::newRow("V1 passed directly") << "M310-RTD-V1" << "<none>" << "CollectionM310_RTD_1" << "<none>";
    }
    void driversByStoredVersion()
    {
        QFETCH(QString, model);
        QFETCH(QString, storedBefore);
        QFETCH(QString, driverClass);
        QFETCH(QString, storedAfter);
        if (storedBefore != "<none>")
            store(model, storedBefore);
        for (int call = 0; call < 2; ++call) { // the same driver on every call of the run
            std::unique_ptr<Collection> driver(createCollection(model));
            QCOMPARE(driverName(driver.get()), driverClass);
        }
        std::unique_ptr<QSettings> s(config());
        if (storedAfter == "<none>")
            QVERIFY(!s->contains("/Name/" + model));
        else
            QCOMPARE(s->value("/Name/" + model).toString(), storedAfter);
    }

    // A stored value that names no model gives no driver.
    void unknownVersionGivesNoDriver()
    {
        store("M310-NTC", "rubbish");
        QCOMPARE(createCollection("M310-NTC"), nullptr);
        QCOMPARE(stored("M310-NTC"), QStringLiteral("rubbish"));
    }

    void unwritableConfigStillResolves()
    {
        QFile f("config.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        f.setPermissions(QFile::ReadOwner);
        QCOMPARE(resolveModelVersion("M310-RTD"), QStringLiteral("M310-RTD-V1"));
        QCOMPARE(resolveModelVersion("M310-RTD"), QStringLiteral("M310-RTD-V1"));
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
};

DAQ_TEST_CLASS(TstFactory)
#include "tst_factory.moc"
