/*
 * Converts between the fixed canonical words kept in storage and their translated display texts,
 * supplies the model and choice lists of the pages, groups units for two-axis charts, and holds
 * text and number helpers with the power sums of the least-squares fits. Both directions of the
 * word conversion walk the one Vocabulary array, so index i of canonicalWords() always matches
 * Vocabulary[i]. The model lists are built once in function statics, while enabledModels() reads,
 * and may write, the config file on every call. The Bluetooth probe is state shared across threads
 * behind a mutex.
 */
#include "utilities.h"

#include "configfile.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Must equal the context given to every QT_TRANSLATE_NOOP below, or the lookups miss the entries
// marked there.
const char *const Context = "QObject";

// Order matters: it decides which word wins when two translations coincide.
const char *const Vocabulary[] = {
    QT_TRANSLATE_NOOP("QObject", "空"),       QT_TRANSLATE_NOOP("QObject", "油槽"),
    QT_TRANSLATE_NOOP("QObject", "油槽-R"),   QT_TRANSLATE_NOOP("QObject", "干式炉"),
    QT_TRANSLATE_NOOP("QObject", "干式炉-R"), QT_TRANSLATE_NOOP("QObject", "正常"),
    QT_TRANSLATE_NOOP("QObject", "无效"),     QT_TRANSLATE_NOOP("QObject", "自动"),
    QT_TRANSLATE_NOOP("QObject", "手动"),     QT_TRANSLATE_NOOP("QObject", "其他"),
    QT_TRANSLATE_NOOP("QObject", "串口"),     QT_TRANSLATE_NOOP("QObject", "网络"),
    QT_TRANSLATE_NOOP("QObject", "蓝牙"),     QT_TRANSLATE_NOOP("QObject", "快速"),
    QT_TRANSLATE_NOOP("QObject", "中速"),     QT_TRANSLATE_NOOP("QObject", "慢速"),
    QT_TRANSLATE_NOOP("QObject", "默认"),     QT_TRANSLATE_NOOP("QObject", "标准"),
    QT_TRANSLATE_NOOP("QObject", "热电偶"),   QT_TRANSLATE_NOOP("QObject", "热敏电阻"),
    QT_TRANSLATE_NOOP("QObject", "铂电阻"),   QT_TRANSLATE_NOOP("QObject", "直流电压"),
    QT_TRANSLATE_NOOP("QObject", "交流电压"), QT_TRANSLATE_NOOP("QObject", "电阻"),
    QT_TRANSLATE_NOOP("QObject", "频率"),     QT_TRANSLATE_NOOP("QObject", "直流电流"),
    QT_TRANSLATE_NOOP("QObject", "交流电流"), QT_TRANSLATE_NOOP("QObject", "内部补偿"),
    QT_TRANSLATE_NOOP("QObject", "外部补偿"), QT_TRANSLATE_NOOP("QObject", "固定冷端"),
    QT_TRANSLATE_NOOP("QObject", "二线制"),   QT_TRANSLATE_NOOP("QObject", "三线制"),
    QT_TRANSLATE_NOOP("QObject", "四线制"),
};

// Looks up at each call, so whichever translator is installed at that moment applies.
QString translated(const char *source) { return QCoreApplication::translate(Context, source); }

bool isTemperatureUnit(const QString &unit)
{
    // Matches only the single code points U+2103 and U+2109, not a degree sign followed by a
    // letter.
    return unit == QStringLiteral("\u2103") || unit == QStringLiteral("\u2109");
}

// Guards only the copy of the function object, not the call of the probe.
QMutex g_probeLock;
std::function<bool()> g_bluetoothProbe;

} // namespace

// Built once on first use, with UTF-8 decoded copies in Vocabulary order; toDisplay() depends on
// the indices lining up.
const QStringList &canonicalWords()
{
    static const QStringList words = [] {
        QStringList w;
        for (const char *word : Vocabulary)
            w << QString::fromUtf8(word);
        return w;
    }();
    return words;
}

// Translates every word in turn and returns the first match, so the earlier word wins a shared
// translation; with no translator installed a canonical word maps to itself.
QString toCanonical(const QString &text)
{
    for (const char *word : Vocabulary)
        if (translated(word) == text)
            return QString::fromUtf8(word);
    return text;
}

// Finds the word's index in the decoded list and translates the Vocabulary entry at that same
// index, e.g. Word::empty() at index 0 gives translated(Vocabulary[0]).
QString toDisplay(const QString &word)
{
    const QList<QString> &words = canonicalWords();
    for (int i = 0; i < words.size(); ++i)
        if (words.at(i) == word)
            return translated(Vocabulary[i]);
    return word;
}

namespace {
// Keeps the order and the count of the input.
QStringList mapped(const QStringList &in, QString (*map)(const QString &))
{
    QStringList out;
    out.reserve(in.size());
    for (const QString &s : in)
        out << map(s);
    return out;
}
} // namespace

QStringList toCanonicalList(const QStringList &texts)
{
    return mapped(texts, toCanonical);
}

QStringList toDisplayList(const QStringList &words)
{
    return mapped(words, toDisplay);
}

// Exact, case-sensitive comparison with the canonical words, so a display text must go through
// toCanonical() first.
bool CommType::isKnown(const QString &word)
{
    return word == serial() || word == network() || word == bluetooth();
}

const QStringList &defaultModels()
{
    static const QStringList models{
        QStringLiteral("K60-NTC"),      QStringLiteral("K60-TC"),        QStringLiteral("K60-RTD"),
        QStringLiteral("K60-Plus"),     QStringLiteral("K60-32CH"),      QStringLiteral("K60-NTC-36CH"),
        QStringLiteral("K60-RTD-36CH"), QStringLiteral("K70"),           QStringLiteral("K70-NTC-32CH"),
        QStringLiteral("K70-RTD-32CH"), QStringLiteral("QV27N"),         QStringLiteral("QV27R"),
        QStringLiteral("M320"),         QStringLiteral("M420"),          QStringLiteral("M450"),
        QStringLiteral("M310-NTC-V1"),  QStringLiteral("M310-NTC-V1.1"), QStringLiteral("M310-NTC-V2"),
        QStringLiteral("M310-RTD-V1"),  QStringLiteral("M310-RTD-V2"),   QStringLiteral("M310-TC"),
        QStringLiteral("M310-VS"),      QStringLiteral("M310-HT"),       QStringLiteral("M310-PCR"),
        QStringLiteral("M580"),         QStringLiteral("K90")};
    return models;
}

const QStringList &knownModels()
{
    // The default models first, then five further names the factory accepts but does not offer by
    // default.
    static const QStringList models = defaultModels()
        + QStringList{QStringLiteral("K60"), QStringLiteral("M310-NTC"), QStringLiteral("M310-RTD"),
                      QStringLiteral("159XA"), QStringLiteral("1586A")};
    return models;
}

// When the key is missing or empty, the defaults are written and synced, so the next call reads
// them from the file.
QStringList enabledModels()
{
    ConfigFile config;
    const QStringList stored = config.value(QStringLiteral("/Acquisition/Mode")).toStringList();
    if (stored.isEmpty()) {
        config.setValue(QStringLiteral("/Acquisition/Mode"), defaultModels());
        config.sync();
        return defaultModels();
    }
    // Unknown names are dropped and duplicates kept; if no stored name is known the result is
    // empty and nothing is written back.
    QStringList out;
    for (const QString &m : stored)
        if (knownModels().contains(m))
            out << m;
    return out;
}

void setBluetoothAvailableProbe(std::function<bool()> probe)
{
    QMutexLocker lock(&g_probeLock);
    g_bluetoothProbe = std::move(probe);
}

bool bluetoothAvailable()
{
    // Copying under the lock and calling outside it keeps a slow or re-entrant probe from holding
    // the mutex; an empty function means no probe is installed yet.
    std::function<bool()> probe;
    {
        QMutexLocker lock(&g_probeLock);
        probe = g_bluetoothProbe;
    }
    return probe ? probe() : false;
}

QStringList referenceStandards()
{
    QStringList out;
    if (bluetoothAvailable())
        out << QStringLiteral("NORVALE Y56A");
    // The manual entry always comes last, after the optional Bluetooth standard.
    out << Word::manual();
    return out;
}

QStringList temperatureSources()
{
    return {Word::bath(), Word::bathR(), Word::dryWell(), Word::dryWellR(), Word::manual()};
}

QStringList unitGroups(const QStringList &units)
{
    // Deduplicates in first-appearance order, e.g. ["V", "℃", "V"] gives ["V", "℃"], and the swap
    // below turns it into ["℃", "V"].
    QStringList distinct;
    QSet<QString> seen;
    for (const QString &u : units) {
        if (!seen.contains(u)) {
            seen.insert(u);
            distinct << u;
        }
    }
    // Pads to two entries: none gives two empty texts, one gives the unit and an empty text; three
    // or more units come back unchanged, without reordering.
    if (distinct.isEmpty())
        return {QString(), QString()};
    if (distinct.size() == 1)
        return {distinct.first(), QString()};
    if (distinct.size() == 2 && !isTemperatureUnit(distinct.first()) && isTemperatureUnit(distinct.last()))
        distinct.swapItemsAt(0, 1);
    return distinct;
}

namespace {
// A quantity: its name, the same name as it stands inside a phrase (lower
// case in English: "Max temperature"), and its units.
struct Quantity {
    const char *name;
    struct {
        const char *source;
        const char *comment;
    } inPhrase;
    QStringList units;
};

// Linear search with exact, case-sensitive unit matches; any unlisted unit gets the shared "other"
// entry.
const Quantity &quantityOf(const QString &unit)
{
    // The in-phrase form carries the "in a phrase" disambiguation, so translators get a second
    // entry for the same source text.
    static const Quantity kinds[] = {
        {QT_TRANSLATE_NOOP("QObject", "温度"), QT_TRANSLATE_NOOP3("QObject", "温度", "in a phrase"),
         {QStringLiteral("\u2103"), QStringLiteral("\u2109")}},
        {QT_TRANSLATE_NOOP("QObject", "湿度"), QT_TRANSLATE_NOOP3("QObject", "湿度", "in a phrase"),
         {QStringLiteral("%RH")}},
        {QT_TRANSLATE_NOOP("QObject", "压力"), QT_TRANSLATE_NOOP3("QObject", "压力", "in a phrase"),
         {QStringLiteral("psi"), QStringLiteral("mbar"), QStringLiteral("bar"), QStringLiteral("Pa"),
          QStringLiteral("KPa"), QStringLiteral("MPa")}},
        {QT_TRANSLATE_NOOP("QObject", "电压"), QT_TRANSLATE_NOOP3("QObject", "电压", "in a phrase"),
         {QStringLiteral("mV"), QStringLiteral("V")}},
        {QT_TRANSLATE_NOOP("QObject", "电阻"), QT_TRANSLATE_NOOP3("QObject", "电阻", "in a phrase"),
         {QStringLiteral("\u03A9"), QStringLiteral("k\u03A9"), QStringLiteral("M\u03A9")}},
        {QT_TRANSLATE_NOOP("QObject", "电流"), QT_TRANSLATE_NOOP3("QObject", "电流", "in a phrase"),
         {QStringLiteral("\u03BCA"), QStringLiteral("mA"), QStringLiteral("A")}},
    };
    static const Quantity other{QT_TRANSLATE_NOOP("QObject", "其他"),
                                QT_TRANSLATE_NOOP3("QObject", "其他", "in a phrase"), {}};
    for (const Quantity &kind : kinds)
        if (kind.units.contains(unit))
            return kind;
    return other;
}
} // namespace

QString quantityKind(const QString &unit) { return translated(quantityOf(unit).name); }

QString quantityKindInPhrase(const QString &unit)
{
    const Quantity &kind = quantityOf(unit);
    // Passing the disambiguation selects the in-phrase translation rather than the one
    // quantityKind() returns.
    return QCoreApplication::translate(Context, kind.inPhrase.source, kind.inPhrase.comment);
}

// Rounds to the requested digits, e.g. decimals 2 turns 3.14159 into "3.14".
QStringList formatValues(int decimals, const QList<double> &values)
{
    QStringList out;
    out.reserve(values.size());
    for (const double v : values)
        out << QString::number(v, 'f', decimals);
    return out;
}

QString joinBoolList(const QList<bool> &flags)
{
    QStringList words;
    words.reserve(flags.size());
    for (const bool f : flags)
        words << (f ? QStringLiteral("true") : QStringLiteral("false"));
    return words.join(QLatin1Char(','));
}

// Case-sensitive, e.g. "true,,false,TRUE" gives [true, false, false, false]; an empty text yields
// one false entry, not an empty list.
QList<bool> parseBoolList(const QString &text)
{
    QList<bool> out;
    for (const QStringRef &part : text.splitRef(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive))
        out << (part == QLatin1String("true"));
    return out;
}

QList<double> parseDoubleList(const QStringList &texts)
{
    QList<double> out;
    out.reserve(texts.size());
    for (const QString &t : texts)
        out << t.toDouble(); // 0.0 when the text is no number
    return out;
}

double sumValues(const QList<double> &values)
{
    double sum = 0.0;
    for (const double v : values)
        sum += v;
    return sum;
}

// power 0 adds 1 per entry, since pow(x, 0) is 1 even for x = 0; e.g. x = {1, 2, 3}, count 3,
// power 2 gives 14.
double powerSum(const double *x, int count, int power)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += std::pow(x[i], double(power));
    return sum;
}

double powerSum(const QVector<double> &x, int count, int power)
{
    // Clamps count to the vector's size so the loop never reads past its end.
    return powerSum(x.constData(), qMin(count, x.size()), power);
}

// e.g. x = {1, 2}, y = {3, 4}, power 1 gives 1*3 + 2*4 = 11.
double weightedPowerSum(const double *x, const double *y, int count, int power)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += std::pow(x[i], double(power)) * y[i];
    return sum;
}

double weightedPowerSum(const QVector<double> &x, const QVector<double> &y, int count, int power)
{
    // Clamps count to the shorter of the two vectors.
    return weightedPowerSum(x.constData(), y.constData(), qMin(count, qMin(x.size(), y.size())), power);
}
