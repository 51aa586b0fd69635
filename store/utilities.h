#pragma once

#include "delay.h"
#include "vocabulary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Shared helpers of pages, dialogs, runs and the data-access functions.

// --- The canonical vocabulary ------------------------------------------------
// The database, the drivers' option lists and the INI files keep fixed Chinese
// words; widgets show their translations (context "QObject", looked up at the
// moment of the call, so a language switch shows at the next call).

// The 33 canonical words in their fixed order (an earlier word wins when two
// share a translation).
const QStringList &canonicalWords();
// The canonical word whose display text is `text`; `text` itself when none is.
QString toCanonical(const QString &text);
// The display text of a canonical word; any other text unchanged.
QString toDisplay(const QString &word);
QStringList toCanonicalList(const QStringList &texts);
QStringList toDisplayList(const QStringList &words);


// --- Models and choice lists -------------------------------------------------
// The 26 models offered by default, and the 31 models the driver factory knows.
const QStringList &defaultModels();
const QStringList &knownModels();
// The models offered to the user: "/Acquisition/Mode" of "config.ini" in the
// working directory, known models only, in file order. Writes the default list
// there when the key is missing or empty.
QStringList enabledModels();

// Whether a Bluetooth LE standard thermometer can be used on this computer. The
// Bluetooth layer installs its probe at start-up; until then the answer is false.
void setBluetoothAvailableProbe(std::function<bool()> probe);
bool bluetoothAvailable();
// The reference standards of the calibration page: the Bluetooth thermometer
// "NORVALE Y56A" when Bluetooth is available, then always "手动". Not translated.
QStringList referenceStandards();
// The temperature sources of the calibration page, canonical words.
QStringList temperatureSources();

// --- Report support ------------------------------------------------------------
// The distinct units of a channel list for a two-axis chart, in first-appearance
// order: entry 0 the left axis, entry 1 the right axis (a temperature unit goes
// left when one of two units is one). Always at least two entries.
QStringList unitGroups(const QStringList &units);
// The translated name of the quantity a unit measures ("温度", "压力", ... "其他").
QString quantityKind(const QString &unit);
// The same name as it stands inside a phrase ("最大温度", in English "Max temperature").
QString quantityKindInPhrase(const QString &unit);
// Each value in fixed-point notation with `decimals` digits after the point.
QStringList formatValues(int decimals, const QList<double> &values);

// --- List columns --------------------------------------------------------------
// "true"/"false" per entry joined with ","; an empty list gives an empty text.
QString joinBoolList(const QList<bool> &flags);
// Split at "," keeping empty parts; an entry is true exactly when it is "true".
QList<bool> parseBoolList(const QString &text);
// Each entry as a number in C notation; 0.0 for an entry that is no number.
QList<double> parseDoubleList(const QStringList &texts);

// --- Sums for the least-squares fits --------------------------------------------
double sumValues(const QList<double> &values);
// Sum of x[i]^power over i < count (0.0 when count <= 0). The caller guarantees
// that x holds at least count entries.
double powerSum(const double *x, int count, int power);
double powerSum(const QVector<double> &x, int count, int power);
// Sum of x[i]^power * y[i] over i < count (0.0 when count <= 0).
double weightedPowerSum(const double *x, const double *y, int count, int power);
double weightedPowerSum(const QVector<double> &x, const QVector<double> &y, int count, int power);
