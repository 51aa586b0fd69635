#include "instruments/m310/m310textcollection.h"

#include "instruments/m310/m310textprotocol.h"

#include <QCoreApplication>

namespace T = M310Text;

CollectionM310::CollectionM310(T::Model m)
    : model(T::model(m))
{
    options.rates = model.rates;
    options.compensations = model.compensations;
    options.units = model.units;
    options.wirings = model.wirings;
    options.channelTypes = model.types;
    options.channelNumbers = T::channelNumberList(model, 0);
    options.maxChannels = model.channelCount;
    options.hardwareMask = T::hardwareParamsMask(model);
}

// --- option lists ---------------------------------------------------------------------

QStringList CollectionM310::unitList(QString channelType)
{
    return T::unitList(model, channelType);
}

QList<bool> CollectionM310::coefficientMask(QString channelFunction)
{
    return T::coefficientMask(model, channelFunction);
}

QStringList CollectionM310::wiringList(QString channelType)
{
    return T::wiringList(model, channelType);
}

QStringList CollectionM310::channelTypeList(int channelNumber)
{
    return T::channelTypeList(model, channelNumber);
}

QStringList CollectionM310::channelFunctionList(QString channelType)
{
    return T::channelFunctionList(model, channelType);
}

QStringList CollectionM310::channelNumberList(int count)
{
    return T::channelNumberList(model, count);
}

bool CollectionM310::validateChannels(QList<ChannelRecord> channels, QString &error)
{
    return T::validateChannels(model, channels, error);
}

double CollectionM310::minScanInterval(QString rate, QList<ChannelRecord>)
{
    return T::minScanInterval(model, rate);
}

// --- configuration and coefficients -----------------------------------------------------

bool CollectionM310::configureChannels(QString rate, QList<ChannelRecord> channels)
{
    return configure(channels, [&](const QList<ChannelRecord> &rows, QList<T::Setting> &settings, QString &problem) {
        return T::configurationSettings(model, rate, rows, settings, problem);
    });
}

bool CollectionM310::probeTypeSettings(const ChannelRecord &row, QList<T::Setting> &settings, QString &problem) const
{
    return T::probeTypeSettings(row, settings, problem);
}

// --- hardware settings ------------------------------------------------------------------

bool CollectionM310::readHardwareParams(QString &serialNumber, QString &version, QString &address, QString &baudRate,
                                        QString &ip, QString &mask, QString &port, QString &filterCount)
{
    return readSettings(serialNumber, version, address, baudRate, ip, mask, port, filterCount, model.filterCount);
}

bool CollectionM310::writeHardwareParams(QString, QString baudRate, QString ip, QString mask, QString port,
                                         QString filterCount, QString &message)
{
    const bool ok = writeSettings(baudRate, ip, mask, port, filterCount, model.filterCount);
    message = QCoreApplication::translate("CollectionM310", ok ? model.writeSucceeded : model.writeFailed);
    return ok;
}
