/*
 * Tests the store utilities: a vocabulary that maps canonical words to display texts through
 * whatever translator is installed, the model list read from and written back to config.ini in the
 * working directory, a choice list that depends on a Bluetooth probe, unit grouping, quantity
 * kinds, number formatting, list conversions and power sums. Three tests change process-wide
 * state: the translator, the config file and the probe. cleanup() undoes all three after every
 * test function and every data row, so each one starts with no translator, no config.ini and a
 * null probe.
 */
#include "fixtures.h"
#include "testregistry.h"

#include "store/utilities.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QTranslator>


namespace {
// Replaces any earlier config.ini completely. A failing QVERIFY here returns only from this
// helper, so the calling test carries on.
void writeConfig(const QByteArray &text)
{
    QFile f("config.ini");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}
// A missing file and an empty file both read as an empty array.
QByteArray readConfig()
{
    QFile f("config.ini");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// m_english is a member so the translator installed in vocabulary() outlives that function and
// cleanup() can remove it.
class TstUtilities : public QObject
{
    Q_OBJECT

    QTranslator m_english;

private slots:
    // Qt Test calls this after each data row as well. Removing a translator that was never
    // installed, or a file that does not exist, leaves things as they were.
    void cleanup()
    {
        QCoreApplication::removeTranslator(&m_english);
        QFile::remove("config.ini");
        setBluetoothAvailableProbe(nullptr);
    }

    // --- vocabulary ------------------------------------------------------------
    // The words code names are the words the widgets translate: one list.
    void namedWordsAreTheCanonicalOnes()
    {
        // QStringList comparison is ordered, so these accessors must follow the order
        // canonicalWords() returns. A new word has to go into both lists at the same position.
        const QStringList named{
            Word::empty(), Word::bath(), Word::bathR(), Word::dryWell(), Word::dryWellR(), Word::normal(),
            Word::invalid(), Word::automatic(), Word::manual(), Word::other(), CommType::serial(),
            CommType::network(), CommType::bluetooth(), Word::fast(), Word::medium(), Word::slow(),
            Word::byDefault(), Word::standard(), Word::thermocouple(), Word::thermistor(), Word::platinum(),
            Word::dcVoltage(), Word::acVoltage(), Word::resistance(), Word::frequency(), Word::dcCurrent(),
            Word::acCurrent(), Word::internalCompensation(), Word::externalCompensation(),
            Word::fixedColdJunction(), Word::twoWire(), Word::threeWire(), Word::fourWire()};
        QCOMPARE(named, canonicalWords());
    }

    // The rows run in order and cleanup() runs between them, so the first row really runs with no
    // translator.
    void vocabulary_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("no translator") << false;
        QTest::newRow("English") << true;
    }
    void vocabulary()
    {
        QFETCH(bool, english);
        if (english) {
            // Fails the row if the .qm file is missing from the test translations directory.
            QVERIFY(m_english.load(TestSupport::translationsDir() + "/kwd-4100_en.qm"));
            QCoreApplication::installTranslator(&m_english);
        }
        // For every word, toCanonical(toDisplay(w)) must give back w, whether or not a translator
        // is installed.
        const QStringList words = canonicalWords();
        QSet<QString> shown;
        for (const QString &w : words) {
            const QString display = toDisplay(w);
            QCOMPARE(toCanonical(display), w);
            QCOMPARE(toCanonical(w), w); // a canonical word passes in every language
            shown.insert(display);
            // With English loaded, a display text must differ from its word and must not be some
            // other canonical word, or mapping it back would be ambiguous.
            if (english)
                QVERIFY2(display != w && !words.contains(display), qPrintable(w + " -> " + display));
        }
        // The set holds each display text once, so equal sizes mean no two words share one.
        QCOMPARE(shown.size(), words.size()); // display texts are distinct
        if (english) {
            QCOMPARE(toDisplay("串口"), QString("Serial port"));
            QCOMPARE(toCanonical("PRT"), QString("铂电阻"));
            // The unit itself is not in the vocabulary (toDisplay("℃") below returns it
            // unchanged), but its kind is translated. Without a translator the same call gives
            // "温度", as quantityKindTable expects.
            QCOMPARE(quantityKind("℃"), QString("Temperature"));
        }
        // Texts that are no canonical word / no display text pass unchanged.
        QCOMPARE(toDisplay("K60-NTC"), QString("K60-NTC"));
        QCOMPARE(toDisplay("℃"), QString("℃"));
        QCOMPARE(toCanonical("Thermo couple"), QString("Thermo couple"));
        // A model name between two words survives the round trip untouched.
        const QStringList list{"串口", "M450", "四线制"};
        QCOMPARE(toCanonicalList(toDisplayList(list)), list);
        QCOMPARE(toDisplayList({}), QStringList());
    }

    // --- enabledModels ------------------------------------------------------------
    void enabledModelsFromConfig_data()
    {
        // cleanup() removed any earlier file, so a "-" row really runs without one.
        QTest::addColumn<QByteArray>("file"); // "-" for no file
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<bool>("rewritten");
        // Rows marked rewritten expect enabledModels() to store defaultModels() under
        // Acquisition/Mode.
        QTest::newRow("missing file") << QByteArray("-") << defaultModels() << true;
        QTest::newRow("key missing") << QByteArray("[Name]\nM450=V1\n") << defaultModels() << true;
        // Unknown names are dropped and the rest keep their written order. The value is read as a
        // list split on commas.
        QTest::newRow("known and unknown")
            << QByteArray("[Acquisition]\nMode=1586A, NoSuchModel, M450\n") << QStringList{"1586A", "M450"} << false;
        QTest::newRow("case-sensitive") << QByteArray("[Acquisition]\nMode=m450, M450\n") << QStringList{"M450"}
                                        << false;
        QTest::newRow("duplicates kept") << QByteArray("[Acquisition]\nMode=K90, K90\n") << QStringList{"K90", "K90"}
                                         << false;
        // A present but empty key is not the same as a missing one: it yields an empty list and
        // leaves the file alone.
        QTest::newRow("empty value") << QByteArray("[Acquisition]\nMode=\n") << QStringList() << false;
        QTest::newRow("none known") << QByteArray("[Acquisition]\nMode=foo\n") << QStringList() << false;
    }
    void enabledModelsFromConfig()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, models);
        QFETCH(bool, rewritten);
        if (file != "-")
            writeConfig(file);
        // Kept so that the non-rewriting rows can prove the file is byte-for-byte untouched. It is
        // empty when no file exists.
        const QByteArray before = readConfig();
        QCOMPARE(enabledModels(), models);
        if (rewritten) {
            // Read back through QSettings so the check does not depend on how the INI text is laid
            // out.
            QSettings s("config.ini", QSettings::IniFormat);
            QCOMPARE(s.value("/Acquisition/Mode").toStringList(), defaultModels());
            if (file != "-")
                QCOMPARE(s.value("/Name/M450").toString(), QString("V1")); // other keys kept
            // The second call reads the file the first one wrote and must agree with it.
            QCOMPARE(enabledModels(), defaultModels());
        } else {
            QCOMPARE(readConfig(), before);
        }
    }

    // The config.ini that scripts/run copies into run/ offers every model the
    // program drives: nothing it lists is dropped as unknown, the defaults come
    // first in their order, then both scanners.
    void deliveredConfigOffersEveryModel()
    {
        // Reads the copy kept in the source tree, not one in the working directory.
        QFile delivered(TestSupport::sourceDir() + "/resources/config.ini");
        QVERIFY2(delivered.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(delivered.fileName()));
        // The Mode line is parsed by hand, tracking the current [group] header and splitting on
        // commas, so the check does not depend on how enabledModels() reads the file.
        QStringList listed; // the Mode line as written, read without QSettings
        QString group;
        while (!delivered.atEnd()) {
            const QString line = QString::fromUtf8(delivered.readLine()).trimmed();
            if (line.startsWith('['))
                group = line;
            else if (group == "[Acquisition]" && line.startsWith("Mode="))
                for (const QString &model : line.mid(5).split(','))
                    listed << model.trimmed();
        }
        // QFile::copy fails if the destination already exists; cleanup() removes it after every
        // test.
        QVERIFY(QFile::copy(delivered.fileName(), "config.ini"));
        const QStringList models = enabledModels();
        // Equality with the hand-read list means no listed model was dropped as unknown.
        QCOMPARE(models, listed);
        QCOMPARE(models.mid(0, defaultModels().size()), defaultModels());
        const QStringList added = models.mid(defaultModels().size());
        QVERIFY2(added.contains("1586A") && added.contains("159XA"), qPrintable(added.join(", ")));
    }

    // --- choice lists ---------------------------------------------------------------
    void choiceLists()
    {
        // With a null probe only the manual choice is offered. A probe returning true puts the
        // named standard first.
        QCOMPARE(referenceStandards(), QStringList{"手动"});
        setBluetoothAvailableProbe([] { return true; });
        QCOMPARE(referenceStandards(), (QStringList{"NORVALE Y56A", "手动"}));
        setBluetoothAvailableProbe([] { return false; });
        QCOMPARE(referenceStandards(), QStringList{"手动"});
    }

    void unitGroupsTable_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QStringList>("groups");
        // At least two groups always come back, padded with "" when fewer units are given. A
        // temperature unit (℃ or ℉) moves to the front, the rest keep their first appearance, and
        // repeats count once.
        QTest::newRow("none") << QStringList() << QStringList{"", ""};
        QTest::newRow("one twice") << QStringList{"mV", "mV"} << QStringList{"mV", ""};
        QTest::newRow("temperature second") << QStringList{"mV", "℃", "mV"} << QStringList{"℃", "mV"};
        QTest::newRow("temperature first") << QStringList{"℃", "%RH"} << QStringList{"℃", "%RH"};
        QTest::newRow("humidity then temperature") << QStringList{"%RH", "℃"} << QStringList{"℃", "%RH"};
        QTest::newRow("fahrenheit") << QStringList{"V", "℉"} << QStringList{"℉", "V"};
        QTest::newRow("two non-temperature") << QStringList{"V", "mA", "V"} << QStringList{"V", "mA"};
        QTest::newRow("both temperature") << QStringList{"℉", "℃"} << QStringList{"℉", "℃"};
        // An empty unit is a group of its own, not padding.
        QTest::newRow("empty unit counts") << QStringList{"", "℃"} << QStringList{"℃", ""};
        QTest::newRow("three, first appearance")
            << QStringList{"mA", "℃", "mA", "V", "℃"} << QStringList{"mA", "℃", "V"};
    }
    void unitGroupsTable()
    {
        QFETCH(QStringList, units);
        QFETCH(QStringList, groups);
        QCOMPARE(unitGroups(units), groups);
    }

    void quantityKindTable_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("kind");
        // Units are matched by exact code point. The last row holds lookalikes that must fall into
        // "其他": lower-case "kPa", the ohm sign instead of Ω, the micro sign instead of μ,
        // lower-case "v", and the empty unit.
        const QList<QPair<QStringList, QString>> table{
            {{"℃", "℉"}, "温度"},
            {{"%RH"}, "湿度"},
            {{"psi", "mbar", "bar", "Pa", "KPa", "MPa"}, "压力"},
            {{"mV", "V"}, "电压"},
            {{"Ω", "kΩ", "MΩ"}, "电阻"},
            {{"μA", "mA", "A"}, "电流"},
            {{"kPa", QStringLiteral("\u2126") /* ohm sign, not omega */, QStringLiteral("\u00B5A") /* micro sign */,
              "", "v"},
             "其他"},
        };
        // Each row name carries the first character's code in hex, so lookalike units still get
        // distinct, readable row names. The empty unit shows 0.
        for (const auto &row : table)
            for (const QString &u : row.first)
                QTest::newRow(qPrintable(QString("%1 U+%2").arg(u).arg(u.isEmpty() ? 0 : u.at(0).unicode(), 4, 16)))
                    << u << row.second;
    }
    void quantityKindTable()
    {
        QFETCH(QString, unit);
        QFETCH(QString, kind);
        QCOMPARE(quantityKind(unit), kind);
    }

    void formatting()
    {
        // 1.005 and 2.675 are stored as binary doubles just below their halfway points, so they
        // round down. -2.5 with no decimals gives "-3". Large values stay in fixed notation.
        QCOMPARE(formatValues(2, {-3, 0.5, 1.005, 2.675}), (QStringList{"-3.00", "0.50", "1.00", "2.67"}));
        QCOMPARE(formatValues(0, {2.4, 2.6, -2.5}), (QStringList{"2", "3", "-3"}));
        QCOMPARE(formatValues(3, {12345678.9}), QStringList{"12345678.900"});
        QCOMPARE(formatValues(1, {}), QStringList());
    }

    void listConversions()
    {
        // Only the exact text "true" counts as true. Splitting on commas means "" gives one false
        // and " true" (with a space) is false.
        QCOMPARE(parseBoolList(""), QList<bool>{false});
        QCOMPARE(parseBoolList("true,,false"), (QList<bool>{true, false, false}));
        QCOMPARE(parseBoolList("True"), QList<bool>{false});
        QCOMPARE(parseBoolList("true, true"), (QList<bool>{true, false}));
        QCOMPARE(joinBoolList({}), QString(""));
        QCOMPARE(joinBoolList({true, false}), QString("true,false"));
        QCOMPARE(parseBoolList(joinBoolList({false, true, true})), (QList<bool>{false, true, true}));
        // Entries that fail to parse become 0, including "1,5". Exponents and surrounding blanks
        // are accepted.
        QCOMPARE(parseDoubleList({"1.5", "-2e3", "abc", "", "1,5", " 7"}), (QList<double>{1.5, -2000, 0, 0, 0, 7}));
    }

    // The second argument is how many leading values are summed, the third the power. For example,
    // powerSum(x, 2, 2) = 2² + 3² = 13, and powerSum(x, 1, -1) = 2⁻¹ = 0.5. The weighted form
    // multiplies each term by y: 2·10 + 3·100 = 320. A count of zero or less gives 0 without
    // reading the data, so nullptr is accepted there.
    void sums()
    {
        const double x[] = {2, 3};
        const double y[] = {10, 100};
        QCOMPARE(sumValues({}), 0.0);
        QCOMPARE(sumValues({1.5, 2.5, -1}), 3.0);
        QCOMPARE(powerSum(x, 0, 3), 0.0);
        QCOMPARE(powerSum(nullptr, 0, 1), 0.0);
        QCOMPARE(weightedPowerSum(x, y, -1, 2), 0.0);
        QCOMPARE(powerSum(x, 2, 0), 2.0);
        QCOMPARE(powerSum(x, 2, 2), 13.0);
        QCOMPARE(powerSum(x, 1, -1), 0.5);
        QCOMPARE(weightedPowerSum(x, y, 2, 1), 320.0);
        QCOMPARE(weightedPowerSum(x, y, 2, 0), 110.0);
        QCOMPARE(powerSum(QVector<double>{2, 3}, 2, 3), 35.0);
        QCOMPARE(weightedPowerSum(QVector<double>{2, 3}, QVector<double>{1, 1}, 2, 2), 13.0);
    }
};

DAQ_TEST_CLASS(TstUtilities)
#include "tst_utilities.moc"
