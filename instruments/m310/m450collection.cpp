#include "instruments/m310/m450collection.h"

#include <QCoreApplication>

namespace T = M310Text;

CollectionM450::CollectionM450(DriverEdition edition)
    : m_edition(M450::edition(edition))
{
    options.rates = M450::rates();
    options.compensations = M450::compensations();
    options.units = M450::units();
    options.wirings = M450::wirings();
    options.channelTypes = M450::types();
    options.channelNumbers = M450::channelNumberList(0);
    options.maxChannels = M450::kChannels;
    // The address is not a setting; baud rate, network and filter count are.
    options.hardwareMask = {false, true, true, true, true, true};
}

// --- option lists ---------------------------------------------------------------------

QStringList CollectionM450::unitList(QString channelType)
{
    return M450::unitList(channelType);
}

QList<bool> CollectionM450::coefficientMask(QString channelFunction)
{
    return M450::coefficientMask(channelFunction);
}

QStringList CollectionM450::channelFunctionList(QString channelType)
{
    return M450::channelFunctionList(channelType);
}

QStringList CollectionM450::channelNumberList(int count)
{
    return M450::channelNumberList(count);
}

bool CollectionM450::validateChannels(QList<ChannelRecord> channels, QString &error)
{
    return M450::validateChannels(channels, error);
}

double CollectionM450::minScanInterval(QString rate, QList<ChannelRecord>)
{
    return M450::minScanInterval(rate);
}

// --- configuration ----------------------------------------------------------------------

bool CollectionM450::configureChannels(QString rate, QList<ChannelRecord> channels)
{
    return configure(channels, [&](const QList<ChannelRecord> &rows, QList<T::Setting> &settings, QString &problem) {
        return M450::configurationSettings(m_edition, rate, rows, settings, problem);
    });
}

bool CollectionM450::probeTypeSettings(const ChannelRecord &row, QList<T::Setting> &settings, QString &problem) const
{
    return M450::probeTypeSettings(m_edition, row, settings, problem);
}

// --- hardware settings ------------------------------------------------------------------

bool CollectionM450::readHardwareParams(QString &serialNumber, QString &version, QString &address, QString &baudRate,
                                        QString &ip, QString &mask, QString &port, QString &filterCount)
{
    return readSettings(serialNumber, version, address, baudRate, ip, mask, port, filterCount, true);
}

bool CollectionM450::writeHardwareParams(QString, QString baudRate, QString ip, QString mask, QString port,
                                         QString filterCount, QString &message)
{
    const bool ok = writeSettings(baudRate, ip, mask, port, filterCount, true);
    message = ok ? QCoreApplication::translate("CollectionM450", "设置成功,请断开连接重连。")
                 : QCoreApplication::translate("CollectionM450", "设置失败。");
    return ok;
}
