#include "collectionempty.h"

#include "factory.h"

#include <QSet>

namespace {
const QString kEmpty = QStringLiteral("空");
}

CollectionEmpty::CollectionEmpty()
{
    commTypes << QStringLiteral("串口");
    rates << QStringLiteral("快速");
    units << QStringLiteral("℃");
    compensationModes << QStringLiteral("内部补偿");
}

bool CollectionEmpty::listPorts(QStringList &ports)
{
    return serialPortList(ports);
}

bool CollectionEmpty::open(QString, QString, QString)
{
    return false;
}

bool CollectionEmpty::close()
{
    return false;
}

bool CollectionEmpty::readReply(QString &)
{
    return false;
}

bool CollectionEmpty::sendCommand(QString)
{
    return false;
}

bool CollectionEmpty::readSerialNumber(QString &)
{
    return false;
}

QStringList CollectionEmpty::rateList()
{
    return rates;
}

QStringList CollectionEmpty::commTypeList()
{
    return commTypes;
}

QStringList CollectionEmpty::compensationList()
{
    return compensationModes;
}

QStringList CollectionEmpty::unitList(QString)
{
    return units;
}

QList<bool> CollectionEmpty::coefficientMask(QString)
{
    QList<bool> mask;
    for (int i = 0; i < 9; ++i)
        mask << false;
    return mask;
}

QStringList CollectionEmpty::wiringList(QString)
{
    return {kEmpty};
}

QStringList CollectionEmpty::channelTypeList(int)
{
    return {kEmpty};
}

QStringList CollectionEmpty::channelFunctionList(QString)
{
    return {kEmpty};
}

QStringList CollectionEmpty::channelNumberList(int)
{
    QStringList numbers;
    for (int n = 101; n <= 164; ++n)
        numbers << QString::number(n);
    numbers << QStringLiteral("001");
    return numbers;
}

int CollectionEmpty::maxChannelCount()
{
    return 64;
}

bool CollectionEmpty::validateChannels(QList<ChannelRecord> channels, QString &error)
{
    if (channels.isEmpty()) {
        error = tr("通道未设置！");
        return false;
    }
    QSet<QString> unitsSeen;
    for (const ChannelRecord &ch : channels) {
        if (!channelTypeList(0).contains(ch.type)) {
            error = ch.channelNo + tr(":类型错误！");
            return false;
        }
        if (!channelFunctionList(ch.type).contains(ch.function)) {
            error = ch.channelNo + tr(":功能错误！");
            return false;
        }
        if (!wiringList(ch.type).contains(ch.wiring)) {
            error = ch.channelNo + tr(":接线线制错误！");
            return false;
        }
        if (!unitList(ch.type).contains(ch.unit)) {
            error = ch.channelNo + tr(":单位错误！");
            return false;
        }
        unitsSeen.insert(ch.unit);
    }
    if (unitsSeen.size() > 2) {
        error = tr("单位不许超过2个！");
        return false;
    }
    return true;
}

double CollectionEmpty::minScanInterval(QString, QList<ChannelRecord>)
{
    return 0.0;
}

bool CollectionEmpty::syncTime(QDateTime)
{
    return true;
}

bool CollectionEmpty::setScanInterval(double, int)
{
    return false;
}

bool CollectionEmpty::readChannelData(QStringList &)
{
    return false;
}

bool CollectionEmpty::triggerRead()
{
    return true;
}

bool CollectionEmpty::fetchChannelData(QStringList &)
{
    return false;
}

bool CollectionEmpty::configureChannels(QString, QList<ChannelRecord>)
{
    return false;
}

bool CollectionEmpty::writeCoefficients(ChannelRecord)
{
    return false;
}

bool CollectionEmpty::readCoefficients(ChannelRecord &)
{
    return false;
}

bool CollectionEmpty::openImportFile(QString, QList<ChannelRecord>)
{
    return false;
}

bool CollectionEmpty::readImportRecord(QDateTime, QStringList &)
{
    return false;
}

bool CollectionEmpty::closeImportFile()
{
    return false;
}

QStringList CollectionEmpty::baudRateList()
{
    return defaultBaudRates();
}

QStringList CollectionEmpty::filterCountList()
{
    return defaultFilterCounts();
}

QList<bool> CollectionEmpty::hardwareParamsMask()
{
    return defaultHardwareMask();
}

bool CollectionEmpty::readHardwareParams(QString &, QString &, QString &, QString &, QString &, QString &, QString &,
                                         QString &)
{
    return false;
}

bool CollectionEmpty::writeHardwareParams(QString, QString, QString, QString, QString, QString, QString &)
{
    return false;
}

// The model word of a configuration without an instrument.
DAQ_DRIVER_FAMILY(framework)
{
    return {DriverModel::of<CollectionEmpty>("空")};
}
