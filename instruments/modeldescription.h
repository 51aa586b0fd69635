#pragma once

#include "instruments/channelrecord.h"
#include "instruments/driveredition.h"
#include "store/timing.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <type_traits>

class Collection;
class RecordReader;

// One model string as the program knows it without a driver: the option lists
// the channel editors and the device pages offer, the check of a channel
// table, the shortest scan interval, the waits of its family and how its
// driver is built. A family describes each of its model strings in its own
// folder and hands the descriptions to the factory (DAQ_DRIVER_FAMILY,
// factory.h); pages read them there (modelDescription) without building a
// driver, and every driver answers its option lists from the description it
// was built with (Collection::model()).
//
// A list that depends on its argument may have a function beside it; without
// the function the list serves every argument. A description is made once and
// never changes afterwards, so any thread may read it.
struct ModelDescription {
    // The model string (exact: case and blanks count).
    QString model;

    // --- what the channel editors and the device page offer --------------------
    QStringList rates;
    QStringList commTypes;
    QStringList compensations;
    int maxChannels = 0;
    QStringList units;
    std::function<QStringList(const QString &channelType)> unitsOf;
    QStringList wirings;
    std::function<QStringList(const QString &channelType)> wiringsOf;
    QStringList channelTypes;
    std::function<QStringList(int channelNumber)> channelTypesOf;
    QStringList channelFunctions;
    std::function<QStringList(const QString &channelType)> channelFunctionsOf;
    QStringList channelNumbers;
    std::function<QStringList(int count)> channelNumbersOf;
    // Nine flags A/B0, B/B1, C/B2, D/B3, R0/C4, A4/C5, B4/C6, M, B: the
    // coefficients a channel function takes.
    QList<bool> coefficients = flags(9, false);
    std::function<QList<bool>(const QString &channelFunction)> coefficientsOf;

    // --- tables ------------------------------------------------------------------
    // The check of a channel table: false with the first fault as a translated
    // message. Every model of the program has one (a test's stand-in driver may
    // go without: then every table passes).
    std::function<bool(const QList<ChannelRecord> &channels, QString &error)> validate;
    // The shortest scan interval in seconds, for any rate and table unless the
    // function says otherwise.
    double scanInterval = 0.0;
    std::function<double(const QString &rate, const QList<ChannelRecord> &channels)> scanIntervalOf;
    // Whether a calibration run can read the table raw (resistance
    // thermometers in "Ohm", gain 1, offset 0); none: every table can.
    std::function<bool(const QList<ChannelRecord> &channels, QString &error)> validateRaw;
    // Whether the driver sends the channels' gains to the instrument (with
    // the table, with the coefficients or both). Its tables then refuse a
    // gain of 0 (checkGains in channelrecord.h), which its driver refuses too.
    bool sendsGains = false;

    // --- hardware settings ---------------------------------------------------------
    QStringList baudRates{QStringLiteral("9600")};
    QStringList filterCounts{QStringLiteral("0")};
    // Which settings the model has: address, baud rate, IP, mask, port, filter count.
    QList<bool> hardwareMask = flags(6, false);

    // The waits and pauses of the model's family (its timing header), for
    // the tests that scale or pin every key of every model.
    QVector<Timing::Key> timingKeys;

    // --- record files -------------------------------------------------------------
    // Makes the reader of the model's record files (recordreader.h), one for
    // each driver; none for a model that keeps no record files.
    std::function<std::unique_ptr<RecordReader>()> recordReader;

    // Builds the driver of this description for the program's edition.
    Collection *(*create)(const ModelDescription &model, DriverEdition edition) = nullptr;

    // --- the reads (Collection's option lists answer with these) ------------------
    QStringList unitList(const QString &channelType) const;
    QStringList wiringList(const QString &channelType) const;
    QStringList channelTypeList(int channelNumber) const;
    QStringList channelFunctionList(const QString &channelType) const;
    QStringList channelNumberList(int count) const;
    QList<bool> coefficientMask(const QString &channelFunction) const;
    // The model's check, then (for a model that sends gains) checkGains.
    bool validateChannels(const QList<ChannelRecord> &channels, QString &error) const;
    // checkGains for a model that sends gains; true for the others. The
    // check that a table goes through before it is sent to an instrument.
    bool checkGains(const QList<ChannelRecord> &channels, QString &error) const;
    double minScanInterval(const QString &rate, const QList<ChannelRecord> &channels) const;
    bool validateRawChannels(const QList<ChannelRecord> &channels, QString &error) const;

    // `count` copies of `value`.
    static QList<bool> flags(int count, bool value);

    // A description of `model` whose driver is a `Driver`: built from the
    // description (and the program's edition when it takes one).
    template <class Driver>
    static ModelDescription of(const QString &model)
    {
        ModelDescription d;
        d.model = model;
        d.create = [](const ModelDescription &self, DriverEdition edition) -> Collection * {
            if constexpr (std::is_constructible_v<Driver, const ModelDescription &, DriverEdition>)
                return new Driver(self, edition);
            else {
                (void)edition;
                return new Driver(self);
            }
        };
        return d;
    }
};
