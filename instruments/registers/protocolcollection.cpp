/*
 * Runs a register module as its family's protocol table describes it, with the table's functions
 * and pauses doing all family-specific work. A configuration asks the table for a plan, keeps the
 * channels and the plan's reading, then sends the plan's writes in order. Readings replay the kept
 * reading, which starts as the table's unconfigured one: each block is read with retries, then
 * each row's value is picked by block position and index and turned into text. A coefficient
 * operation whose table function is null succeeds without sending anything.
 */
#include "instruments/registers/protocolcollection.h"

#include "instruments/valuetext.h"
#include "store/delay.h"

#include <QDebug>

namespace {

// The reply to a single-register write: address, function 06, register and value.
constexpr int kSingleReplyBytes = 6;

void pause(const std::optional<Timing::Key> &key)
{
    // An unset key means the family wants no pause here.
    if (key)
        delayMs(quint32(Timing::ms(*key)));
}

void log(const Protocol::Table &table, const char *prefix, const QString &problem)
{
    const QString line = QString::fromUtf8(prefix) + problem;
    // Only QtWarningMsg raises the line to a warning; any other level logs as debug.
    if (table.logLevel == QtWarningMsg)
        qWarning().noquote() << line;
    else
        qDebug().noquote() << line;
}

} // namespace

ProtocolCollection::ProtocolCollection(const ModelDescription &model, const Protocol::Table &table)
    : ProtocolCollection(model, table,
                         RegisterLink{RegisterFrame::Crc::LowFirst, 2, Timing::RegisterReplyWait,
                                      Timing::CommOpenStateWait},
                         DeviceInfo::RegisterTable{}, DeviceInfo::HexCase::Lower)
{
}

ProtocolCollection::ProtocolCollection(const ModelDescription &model, const Protocol::Table &table,
                                       const RegisterLink &link, const DeviceInfo::RegisterTable &registers,
                                       DeviceInfo::HexCase versionCase)
    : DeviceInfoCollection(model, link, registers, versionCase)
    , m_table(table)
    , m_reading(table.unconfigured())
{
}

// --- configuration --------------------------------------------------------------------

bool ProtocolCollection::configureChannels(QString, QList<ChannelRecord> channels)
{
    Protocol::Plan plan;
    QString problem;
    // On a refused plan nothing is sent, and the channel table and reading from the last accepted
    // configuration stay.
    if (!m_table.configuration(channels, plan, problem)) {
        log(m_table, m_table.refusedConfiguration, problem);
        return false;
    }
    // These are replaced before any write goes out, so a write that fails later still leaves the
    // new plan's reading in place.
    channelTable = channels;
    m_reading = plan.reading;
    for (const Protocol::Write &write : qAsConst(plan.writes)) {
        if (!send(write))
            return false;
        if (write.pauseAfter)
            pause(m_table.coefficientPause);
    }
    // The settle pause comes only after every write went through; a failed write returns before
    // it.
    pause(m_table.settle);
    return true;
}

bool ProtocolCollection::send(const Protocol::Write &write)
{
    // Function-10 writes use the generic register write; a single write is framed here as address,
    // "06", register and data in hex, and must be answered by exactly six bytes.
    if (!write.single)
        return writeRegisters(write.first, write.data, write.tries);
    if (!haveAddress())
        return false;
    QByteArray reply;
    return transact(moduleAddress + QStringLiteral("06") + RegisterFrame::hex16(write.first)
                        + QString::fromLatin1(write.data.toHex()),
                    ReplyShape::exact(kSingleReplyBytes), reply, write.tries);
}

// --- readings ----------------------------------------------------------------------------

bool ProtocolCollection::readBlock(const Protocol::Block &block, QList<double> &values)
{
    // A blockTries of 0 or less makes no attempt, and the block fails.
    for (int attempt = 0; attempt < m_table.blockTries; ++attempt) {
        QByteArray data;
        if (readRegisters(block.first, block.registers, data)) {
            values = m_table.blockValues(data);
            return true;
        }
        if (!isOpen())
            break; // a dropped link ends the reading at once
        pause(m_table.retryPause);
    }
    // A block with a null failure text fails without a log line.
    if (block.failure)
        qDebug().noquote() << QString::fromUtf8(block.failure);
    return false;
}

bool ProtocolCollection::readChannelData(QStringList &values)
{
    if (!haveAddress())
        return false;
    // Emptied before any read, so a failure part-way leaves an empty list unless the table keeps
    // values.
    if (!m_table.keepsValuesOnFailure)
        values.clear();
    QList<QList<double>> blocks;
    for (const Protocol::Block &block : qAsConst(m_reading.blocks)) {
        // The gap goes only between blocks, never before the first.
        if (!blocks.isEmpty())
            pause(m_table.blockGap);
        QList<double> read;
        if (!readBlock(block, read))
            return false;
        blocks << read;
    }
    QStringList texts;
    for (const Protocol::Value &value : qAsConst(m_reading.values)) {
        // A block position past the blocks read gives an empty list, so the index check fails it:
        // with two blocks read, block 2 index 0 returns false.
        const QList<double> block = blocks.value(value.block);
        if (value.index < 0 || value.index >= block.size())
            return false;
        texts << ValueText::reading(block.at(value.index), value.unit);
    }
    // The caller's list is set only once every row has its text.
    values = texts;
    return true;
}

// --- coefficients ---------------------------------------------------------------------------

bool ProtocolCollection::writeCoefficients(ChannelRecord channel)
{
    if (!m_table.coefficientWrite)
        return true; // the module keeps no coefficients
    Protocol::Write write;
    QString problem;
    if (!m_table.coefficientWrite(channel, write, problem)) {
        log(m_table, m_table.refusedCoefficients, problem);
        return false;
    }
    // Empty data means the function has no coefficient set: success without sending.
    return write.data.isEmpty() || send(write);
}

bool ProtocolCollection::readCoefficients(ChannelRecord &channel)
{
    if (!m_table.coefficientBlock)
        return true;
    quint16 first = 0;
    const int count = m_table.coefficientBlock(channel, first);
    // -1 means the channel's set is not on this module.
    if (count < 0)
        return false;
    if (count > 0) {
        QByteArray data;
        if (!readRegisters(first, count, data))
            return false;
        if (!m_table.applyCoefficients(channel, data)) {
            qDebug().noquote() << QStringLiteral("读回的系数不是有限数：") + QString::fromLatin1(data.toHex());
            return false;
        }
    }
    // Reached only after a successful read, or when the function has no set.
    channel.gain = 1.0f;
    channel.offset = 0.0f;
    return true;
}
