#include "instruments/m310/m310textcollection.h"

#include "instruments/m310/m310textprotocol.h"

#include <QCoreApplication>

namespace T = M310Text;

CollectionM310::CollectionM310(const ModelDescription &description, T::Model m)
    : M310TextLink(description)
    , textModel(T::model(m))
{
}

// --- configuration and coefficients -----------------------------------------------------

bool CollectionM310::configureChannels(QString rate, QList<ChannelRecord> channels)
{
    return configure(channels, [&](const QList<ChannelRecord> &rows, QList<T::Setting> &settings, QString &problem) {
        return T::configurationSettings(textModel, rate, rows, settings, problem);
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
    return readSettings(serialNumber, version, address, baudRate, ip, mask, port, filterCount, textModel.filterCount);
}

bool CollectionM310::writeHardwareParams(QString, QString baudRate, QString ip, QString mask, QString port,
                                         QString filterCount, QString &message)
{
    const bool ok = writeSettings(baudRate, ip, mask, port, filterCount, textModel.filterCount);
    message = QCoreApplication::translate("CollectionM310", ok ? textModel.writeSucceeded : textModel.writeFailed);
    return ok;
}
