/*
 * Answers a description's option lists and checks: each read calls the function stored beside its
 * field when one is set, and otherwise returns the field itself for every argument.
 */
#include "modeldescription.h"

QList<bool> ModelDescription::flags(int count, bool value)
{
    QList<bool> out;
    // A count of zero or less gives an empty list.
    for (int i = 0; i < count; ++i)
        out << value;
    return out;
}

QStringList ModelDescription::unitList(const QString &channelType) const
{
    return unitsOf ? unitsOf(channelType) : units;
}

QStringList ModelDescription::wiringList(const QString &channelType) const
{
    return wiringsOf ? wiringsOf(channelType) : wirings;
}

QStringList ModelDescription::channelTypeList(int channelNumber) const
{
    return channelTypesOf ? channelTypesOf(channelNumber) : channelTypes;
}

QStringList ModelDescription::channelFunctionList(const QString &channelType) const
{
    return channelFunctionsOf ? channelFunctionsOf(channelType) : channelFunctions;
}

QStringList ModelDescription::channelNumberList(int count) const
{
    return channelNumbersOf ? channelNumbersOf(count) : channelNumbers;
}

QList<bool> ModelDescription::coefficientMask(const QString &channelFunction) const
{
    return coefficientsOf ? coefficientsOf(channelFunction) : coefficients;
}

bool ModelDescription::validateChannels(const QList<ChannelRecord> &channels, QString &error) const
{
    // The model's own check runs first, so its fault is the one reported; without a check every
    // table goes on to the gain check.
    if (validate && !validate(channels, error))
        return false;
    return checkGains(channels, error);
}

bool ModelDescription::checkGains(const QList<ChannelRecord> &channels, QString &error) const
{
    // The leading :: calls the free checkGains of channelrecord.h, not this member; a model that
    // sends no gains passes every table.
    return !sendsGains || ::checkGains(channels, error);
}

double ModelDescription::minScanInterval(const QString &rate, const QList<ChannelRecord> &channels) const
{
    return scanIntervalOf ? scanIntervalOf(rate, channels) : scanInterval;
}

bool ModelDescription::validateRawChannels(const QList<ChannelRecord> &channels, QString &error) const
{
    return validateRaw ? validateRaw(channels, error) : true;
}
