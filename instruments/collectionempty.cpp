#include "collectionempty.h"

#include "factory.h"
#include "store/utilities.h"

#include <QSet>

CollectionEmpty::CollectionEmpty()
{
    const QString empty = QStringLiteral("空");
    options.commTypes = QStringList{CommType::serial()};
    options.rates = QStringList{QStringLiteral("快速")};
    options.units = QStringList{QStringLiteral("℃")};
    options.compensations = QStringList{QStringLiteral("内部补偿")};
    options.wirings = QStringList{empty};
    options.channelTypes = QStringList{empty};
    options.channelFunctions = QStringList{empty};
    for (int n = 101; n <= 164; ++n)
        options.channelNumbers << QString::number(n);
    options.channelNumbers << QStringLiteral("001");
    options.maxChannels = 64;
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

bool CollectionEmpty::setScanInterval(double, int)
{
    return false;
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

// The model word of a configuration without an instrument.
DAQ_DRIVER_FAMILY(framework)
{
    return {DriverModel::of<CollectionEmpty>("空")};
}
