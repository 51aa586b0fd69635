/*
 * Runs the register traffic of a K60-family module through K60Link, with every model difference
 * handed to m_layout. configureChannels asks the layout for the whole plan, then sends it step by
 * step. readValues and the coefficient methods likewise take their addresses, counts and decoding
 * from the layout.
 */
#include "instruments/k60/collectionk60.h"

#include "instruments/k60/k60timing.h"
#include "store/delay.h"

#include <QDebug>

// m_layout is a reference, so the layout passed in must outlive the driver.
CollectionK60::CollectionK60(const ModelDescription &description, const K60::Layout &layout)
    : K60Link(description)
    , m_layout(layout)
{
}

// --- configuration ---------------------------------------------------------------------------

bool CollectionK60::configureChannels(QString rate, QList<ChannelRecord> channels)
{
    QList<K60::ConfigStep> steps;
    QString problem;
    // The layout plans every step before anything is sent, so a refused table sends nothing.
    if (!m_layout.configuration(rate, channels, steps, problem)) {
        qWarning().noquote() << QStringLiteral("通道配置未发送：") + problem;
        return false;
    }
    // The table is kept before sending, so it stays kept even when a later step fails.
    keepTable(channels);

    for (const K60::ConfigStep &step : steps) {
        // A step with table bytes is read, modified and written back. Any other step writes its
        // data directly, and the first failure stops the sequence.
        if (!(step.tableBytes > 0 ? editTable(step) : writeRegisters(quint16(step.first), step.data)))
            return false;
        if (step.pauseAfter)
            delayMs(quint32(Timing::ms(Timing::K60CoefficientPause)));
    }
    return true;
}

// A two-bit table: read (3 tries, K60ReadRetryPause apart), the pairs of the
// configured channels set, written back. Nothing is written when the read fails.
bool CollectionK60::editTable(const K60::ConfigStep &step)
{
    QByteArray table;
    // Two bytes per register, e.g. 8 table bytes are read as 4 registers.
    if (!readRegisters(quint16(step.first), step.tableBytes / 2, table, 3, Timing::ms(Timing::K60ReadRetryPause)))
        return false;
    K60::setPairs(table, step.pairs);
    return writeRegisters(quint16(step.first), table);
}

// --- values ---------------------------------------------------------------------------------

// The block's values for channels 101 .. 100 + span.
bool CollectionK60::readValues(bool temperatures, QList<double> &values)
{
    values.clear();
    const K60::ValueBlock &block = m_layout.values(temperatures);
    const int count = K60::blockRegisters(block, channelSpan());
    QByteArray data;
    const bool read = block.binary
                          ? readBlock(quint16(block.first), count, data)
                          : readRegisters(quint16(block.first), count, data, 3, Timing::ms(Timing::K60ReadRetryPause));
    if (!read) {
        logReadFailure(temperatures);
        return false;
    }
    values = K60::blockValues(block, data, channelSpan());
    return true;
}

// --- coefficients -----------------------------------------------------------------------------

bool CollectionK60::writeCoefficients(ChannelRecord channel)
{
    int first = 0;
    QByteArray data;
    QString problem;
    if (!m_layout.coefficientWrite(channel, first, data, problem)) {
        qWarning().noquote() << QStringLiteral("系数未写入：") + problem;
        return false;
    }
    return writeRegisters(quint16(first), data);
}

bool CollectionK60::readCoefficients(ChannelRecord &channel)
{
    int first = 0, count = 0;
    QString problem;
    if (!m_layout.coefficientRead(channel, first, count, problem)) {
        // The layout may refuse with an empty problem, and then the call fails without a warning.
        if (!problem.isEmpty())
            qWarning().noquote() << QStringLiteral("系数未读取：") + problem;
        return false;
    }
    QByteArray data;
    if (!readRegisters(quint16(first), count, data))
        return false;
    // Applied only after a successful read, so a failed read leaves the record untouched.
    m_layout.applyCoefficients(data, channel);
    return true;
}
