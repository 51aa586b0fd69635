/*
 * Describes the driver of a configuration without an instrument. description() builds its option
 * lists, and the DAQ_DRIVER_FAMILY block hands that description to the factory. validateTable,
 * named in the description, checks a channel table against those lists. Every link operation
 * overridden here just returns false without reaching the transport.
 */
#include "collectionempty.h"

#include "factory.h"
#include "store/utilities.h"

#include <QSet>

namespace {

// The one unit the description offers, and the one validateTable requires of every row.
const QString kCelsius = QStringLiteral("℃");

} // namespace

// Delegates to the model-taking constructor with builtInModel(Word::empty()).
CollectionEmpty::CollectionEmpty()
    : CollectionEmpty(builtInModel(Word::empty()))
{
}

CollectionEmpty::CollectionEmpty(const ModelDescription &model)
    : Collection(model)
{
}

ModelDescription CollectionEmpty::description()
{
    ModelDescription d = ModelDescription::of<CollectionEmpty>(Word::empty());
    d.commTypes = QStringList{CommType::serial()};
    d.rates = QStringList{Word::fast()};
    d.units = QStringList{kCelsius};
    d.compensations = QStringList{Word::internalCompensation()};
    d.wirings = QStringList{Word::empty()};
    d.channelTypes = QStringList{Word::empty()};
    d.channelFunctions = QStringList{Word::empty()};
    // Channel numbers 101 to 164 in order, then "001" last: 65 entries.
    for (int n = 101; n <= 164; ++n)
        d.channelNumbers << QString::number(n);
    d.channelNumbers << QStringLiteral("001");
    d.maxChannels = 64;
    // Makes validateTable the check the description applies to a channel table.
    d.validate = &CollectionEmpty::validateTable;
    return d;
}

// With no link to open, this fails at once and never emits Open_signals.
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

bool CollectionEmpty::validateTable(const QList<ChannelRecord> &channels, QString &error)
{
    // An empty table is refused before any row is looked at.
    if (channels.isEmpty()) {
        error = tr("通道未设置！");
        return false;
    }
    QSet<QString> unitsSeen;
    for (const ChannelRecord &ch : channels) {
        // Every row is "空", its function and wiring too, in "℃".
        if (ch.type != Word::empty()) {
            // The first mismatching row ends the check, and its channel number leads the message,
            // e.g. "101:类型错误！".
            error = ch.channelNo + tr(":类型错误！");
            return false;
        }
        if (ch.function != Word::empty()) {
            error = ch.channelNo + tr(":功能错误！");
            return false;
        }
        if (ch.wiring != Word::empty()) {
            error = ch.channelNo + tr(":接线线制错误！");
            return false;
        }
        if (ch.unit != kCelsius) {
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

// The model word of a configuration without an instrument.
DAQ_DRIVER_FAMILY(framework)
{
    // Registers this single description under the framework family.
    return {CollectionEmpty::description()};
}
