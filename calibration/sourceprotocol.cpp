/*
 * Implements both source dialects: shared set-point and number helpers, then the dry well's and
 * the bath's command builders, strict reply parsers and model lookups. Replies are cleaned of
 * spaces, line ends or the unit letter and must then match a whole-text pattern, so stray text
 * gives a refusal rather than a partial value. Model names and limits both come from the same
 * constant tables through two templates, so a new row reaches both.
 */
#include "sourceprotocol.h"

#include <QRegularExpression>

#include <cmath>

namespace SourceProtocol {

namespace {

// Model tables: model, stability band, lowest and highest set point, as the
// texts the calibration pages show. A model not listed gets the row's band
// and a range of "0" to "0".
struct ModelRow {
    const char *model;
    const char *band;
    const char *minimum;
    const char *maximum;
};

// Dry wells.
constexpr ModelRow kDryWells[] = {
    {"NVKA-1", "0.2", "33", "350"},
    {"NVKA-2", "0.35", "50", "660"},
};
constexpr const char *kDryWellOtherBand = "0.35";

// Baths.
constexpr ModelRow kBaths[] = {
    {"NVLB-1", "0.01", "-20", "150"},
    {"NVLB-2", "0.01", "-45", "150"},
    {"NVLB-3", "0.01", "-80", "100"},
    {"NVLB-4", "0.01", "35", "95"},
    {"NVLB-5", "0.01", "35", "300"},
};
constexpr const char *kBathOtherBand = "0.01";

// N is deduced from the array, so the loop covers every row of whichever table is passed.
template <size_t N>
QStringList modelNames(const ModelRow (&rows)[N])
{
    QStringList names;
    for (const ModelRow &row : rows)
        names << QString::fromLatin1(row.model);
    return names;
}

template <size_t N>
ModelLimits modelLimits(const ModelRow (&rows)[N], const char *otherBand, const QString &model)
{
    // Exact, case-sensitive comparison; the first matching row wins.
    for (const ModelRow &row : rows)
        if (model == QLatin1String(row.model))
            return {QString::fromLatin1(row.band), QString::fromLatin1(row.minimum), QString::fromLatin1(row.maximum)};
    return {QString::fromLatin1(otherBand), QStringLiteral("0"), QStringLiteral("0")};
}

// At most 18 digits keeps any match inside qint64, whose maximum has 19, so toLongLong cannot
// overflow; a sign is allowed, but no spaces, decimal point or exponent.
bool isInteger(const QString &text, qint64 &value)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    if (!integer.match(text).hasMatch())
        return false;
    value = text.toLongLong();
    return true;
}

// The text after `prefix` with every " " removed; false without the prefix.
bool afterPrefix(const QString &reply, const QString &prefix, QString &rest)
{
    // The prefix is matched before spaces are removed, so "st :1" fails while "st: 1" gives "1".
    if (!reply.startsWith(prefix))
        return false;
    rest = reply.mid(prefix.size());
    rest.remove(QLatin1Char(' '));
    return true;
}

} // namespace

QString setpointText(double temperature)
{
    // NaN or infinity gives an empty text; otherwise there are always two decimals, e.g. 25.5
    // gives "25.50".
    if (!std::isfinite(temperature))
        return QString();
    return QString::number(temperature, 'f', 2);
}

bool parseNumber(const QString &text, double &value)
{
    // Accepts "25", "25.", ".5" and "-1.2e3"; refuses "", ".", "1e", " 25" and "25C".
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!number.match(text).hasMatch())
        return false;
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    // value is written only on success; on refusal the caller's variable keeps what it held.
    value = parsed;
    return true;
}

namespace DryWell {

QString setpointCommand(const QString &setpointText)
{
    return QStringLiteral("s ") + setpointText;
}

QString stripReply(const QString &reply)
{
    // Removal applies everywhere, not only at the ends: " 2 5.3\r\n" becomes "25.3".
    QString text = reply;
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

bool isIdentification(const QString &line)
{
    return line.startsWith(QLatin1String("NORVALE-ELEC"));
}

bool parseTemperature(const QString &reply, double &value)
{
    return parseNumber(stripReply(reply), value);
}

Stability parseStability(const QString &reply)
{
    qint64 value = 0;
    if (!isInteger(stripReply(reply), value))
        return Stability::Invalid;
    // Any sign is accepted: "-1" and "+2" count as stable, while "0", "-0" and "00" all parse to 0
    // and count as unstable.
    return value == 0 ? Stability::Unstable : Stability::Stable;
}

bool setpointConfirmed(const QString &reply, const QString &setpointText)
{
    double readBack = 0;
    double wanted = 0;
    // Both texts go through parseNumber, so doubles are compared: reply " 25.0\r" gives 25.0,
    // equal to "25.00"; a set-point text that does not parse never confirms.
    return parseTemperature(reply, readBack) && parseNumber(setpointText, wanted) && readBack == wanted;
}

QStringList models()
{
    return modelNames(kDryWells);
}

ModelLimits limits(const QString &model)
{
    return modelLimits(kDryWells, kDryWellOtherBand, model);
}

} // namespace DryWell

namespace Bath {

QStringList startCommands()
{
    return {QStringLiteral("lf=on"), QStringLiteral("u=C"),   QStringLiteral("sa=n"),
            QStringLiteral("pc=s"),  QStringLiteral("co=au"), QStringLiteral("hg=auto")};
}

QString setpointCommand(const QString &setpointText)
{
    return QStringLiteral("s=") + setpointText;
}

bool parseSerialNumber(const QString &reply, QString &serialNumber)
{
    if (!reply.startsWith(QLatin1String("sn:")))
        return false;
    // indexOf finds the prefix's own ":", so "sn: AB:12" gives "AB:12".
    serialNumber = reply.mid(reply.indexOf(QLatin1Char(':')) + 1).trimmed();
    return true;
}

bool parseValue(const QString &reply, const QString &prefix, double &value)
{
    // The prefix is checked on the raw reply, before any cleaning.
    if (!reply.startsWith(prefix))
        return false;
    QString text = reply;
    text.remove(QLatin1Char(' '));
    // Every "C" is removed, not only the unit: "r: 25.31 C" becomes "r:25.31", and the text after
    // its first ":" gives 25.31.
    text.remove(QLatin1Char('C'));
    return parseNumber(text.mid(text.indexOf(QLatin1Char(':')) + 1), value);
}

bool parseTemperature(const QString &reply, double &value)
{
    return parseValue(reply, QStringLiteral("r:"), value);
}

bool setpointConfirmed(const QString &reply, double requested)
{
    // The bath shows two decimals: a read-back 0.01 away still confirms. The
    // small allowance keeps 25.00 against 25.01 on the inclusive side of the
    // binary subtraction.
    constexpr double kTolerance = 0.01 + 1e-9;
    double readBack = 0;
    // A reply without the "set:" prefix or a finite number never confirms; with 25.00 requested,
    // 24.99 confirms and 24.98 does not.
    return parseValue(reply, QStringLiteral("set:"), readBack) && std::fabs(readBack - requested) <= kTolerance;
}

Stability parseStability(const QString &reply)
{
    QString rest;
    if (!afterPrefix(reply, QStringLiteral("st:"), rest))
        return Stability::Invalid;
    // Only exactly "1" or "0" after space removal answers; "01" or "1.0" is no answer.
    if (rest == QLatin1String("1"))
        return Stability::Stable;
    if (rest == QLatin1String("0"))
        return Stability::Unstable;
    return Stability::Invalid;
}

QStringList models()
{
    return modelNames(kBaths);
}

ModelLimits limits(const QString &model)
{
    return modelLimits(kBaths, kBathOtherBand, model);
}

} // namespace Bath

} // namespace SourceProtocol
