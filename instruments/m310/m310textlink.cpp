/*
 * Connects, configures and reads the instruments of the M310 text dialect over a text-line link
 * whose longest line is sized from the model's channel count. Every exchange goes through
 * queryLine, which sends a command and reads one reply, and setting, which also demands an
 * acknowledgement; runSettings sends lists of settings built by m310textprotocol.h. configure
 * sends "*RST" and then the table, and keeps the table in channelTable. The readings are then
 * counted, bounded and converted against channelTable, so configure must come before triggerRead
 * and fetchChannelData, or before readChannelData.
 */
#include "instruments/m310/m310textlink.h"

#include "instruments/comm.h"
#include "instruments/m310/m310textprotocol.h"
#include "instruments/m310/m310timing.h"
#include "store/delay.h"
#include "store/vocabulary.h"

#include <QDebug>
#include <QElapsedTimer>

namespace T = M310Text;

namespace {

// The text stored for every coefficient the channel's sensor does not have.
const QString kZero = QStringLiteral("0");

// A log line with a table's problem; stored texts are quoted, so a line end in
// them cannot start a line of its own.
void refused(const char *what, const QString &problem)
{
    (qWarning().noquote() << QString::fromUtf8(what)).quote() << problem;
}

// A short reply: "SET OK" or a setting's value, with its line end.
constexpr int kShortReply = 40;
// The longest reading field the instrument writes, its separator included.
constexpr int kReadingField = 16;
// The reading line of `rows` channels is no longer than this (twice the
// fields' length, to spare), line end included; a longer one is no reading.
int readingLineBytes(int rows)
{
    // Example: 8 rows give 8 * 2 * 16 + 2 = 258 bytes. An empty table counts as one row, which
    // gives 34.
    return qMax(1, rows) * 2 * kReadingField + 2;
}
// Replies other than readings (identity, version, "ip;mask;port", six
// coefficients with 12 decimals) are shorter than this.
constexpr int kLongestOtherReply = 256;

TextLineCollection::TextLink textDialect(int channels)
{
    TextLineCollection::TextLink link;
    link.replyWait = Timing::TextReplyWait;
    link.pauseAfterSend.reset(); // the dialect needs no pause after a command
    link.openStateWait = Timing::CommOpenStateWait;
    // Example: 8 channels give max(256, 258) = 258. 68 channels give 2178. 4 channels give 130, so
    // the 256 for other replies applies.
    link.longestLine = qMax(kLongestOtherReply, readingLineBytes(channels));
    return link;
}

} // namespace

M310TextLink::M310TextLink(const ModelDescription &model)
    : TextLineCollection(model, textDialect(model.maxChannels))
{
}

// --- link -------------------------------------------------------------------------------

bool M310TextLink::open(QString commType, QString address, QString baudOrPort)
{
    if (!TextLineCollection::open(commType, address, baudOrPort))
        return false;
    // The result is isOpen() only after the lock was acknowledged. A refused or unanswered lock
    // emits Close_signals and reports false.
    if (setKeyLock(true))
        return isOpen();
    emit Close_signals();
    return false;
}

bool M310TextLink::close()
{
    setKeyLock(false); // nothing goes out when the link is already down
    return TextLineCollection::close();
}

bool M310TextLink::serialLinkInUse() const
{
    return comm->transport.load() == Comm::Serial;
}

qint64 M310TextLink::replyWaitFor(const QString &command, int replyBytes) const
{
    // The wait passed on depends on the command's length and the expected reply size as well as
    // the dialect's reply wait.
    return lineWaitMs(Timing::ms(link.replyWait), command.size(), replyBytes);
}

// --- helpers ----------------------------------------------------------------------------

bool M310TextLink::queryLine(const QString &command, QString &reply)
{
    // A failed send skips the read. Every query is given the wait of a short reply, and its length
    // is bounded by the link's longest line.
    return sendCommand(command) && readTextLine(reply, replyWaitFor(command, kShortReply));
}

bool M310TextLink::setting(const QString &command)
{
    QString reply;
    // A reply that arrives but is not the acknowledgement fails the same way as no reply at all.
    return queryLine(command, reply) && T::isAcknowledgement(reply);
}

bool M310TextLink::runSettings(const QList<T::Setting> &settings)
{
    for (const T::Setting &s : settings) {
        if (!setting(s.command))
            return false;
        // A pause follows only a setting that was acknowledged, and it comes before the next
        // command. ColdJunction uses the M450's pause.
        if (s.pause == T::Setting::GainToOffset)
            delayMs(quint32(Timing::ms(Timing::M310TextGainOffsetPause)));
        else if (s.pause == T::Setting::ChannelsOn)
            delayMs(quint32(Timing::ms(Timing::M310TextChannelsOnPause)));
        else if (s.pause == T::Setting::ColdJunction)
            delayMs(quint32(Timing::ms(Timing::M450ColdJunctionPause)));
    }
    return true;
}

bool M310TextLink::readIdentity(QString &reply)
{
    return queryLine(T::identityQuery(), reply);
}

bool M310TextLink::readSoftwareVersion(QString &reply)
{
    return queryLine(T::versionQuery(), reply);
}

bool M310TextLink::readBaudRate(QString &reply)
{
    return queryLine(T::baudRateQuery(), reply);
}

bool M310TextLink::readFilterCount(QString &reply)
{
    return queryLine(T::filterCountQuery(), reply);
}

bool M310TextLink::readNetwork(QString &ip, QString &mask, QString &port)
{
    QString reply;
    return queryLine(T::networkQuery(), reply) && T::parseNetwork(reply, ip, mask, port);
}

bool M310TextLink::writeBaudRate(const QString &baud)
{
    QString command;
    // A rate outside baudRateList() is refused before anything is sent.
    if (!T::baudRateCommand(baud, baudRateList(), command))
        return false;
    if (serialLinkInUse())
        return sendCommand(command); // the answer would come at the new rate
    return setting(command);
}

bool M310TextLink::writeNetwork(const QString &ip, const QString &mask, const QString &port)
{
    QString wanted;
    if (!T::networkSetting(ip, mask, port, wanted))
        return false;
    QString current;
    if (!queryLine(T::networkQuery(), current))
        return false;
    // The reply is compared as text with the setting built from the arguments. Equal texts send
    // nothing and count as success.
    if (current == wanted)
        return true;
    const QString command = T::networkCommand(wanted);
    if (comm->transport.load() == Comm::Tcp)
        return sendCommand(command); // the answer would come over the new address
    return setting(command);
}

bool M310TextLink::resetInstrument()
{
    return setting(T::resetCommand());
}

bool M310TextLink::setKeyLock(bool locked)
{
    return setting(T::keyLockCommand(locked));
}

bool M310TextLink::readScaleGainOffset(int channel, float &gain, float &offset)
{
    QString reply;
    double value = 0.0;
    if (!queryLine(T::gainQuery(channel), reply) || !T::parseNumber(reply, &value))
        return false;
    gain = float(value);
    if (!queryLine(T::offsetQuery(channel), reply) || !T::parseNumber(reply, &value))
        return false;
    offset = float(value);
    return true;
}

bool M310TextLink::readNtcCoefficients(int channel, QVector<double> &coefficients)
{
    QString reply;
    // Any count other than 4 numbers in the reply fails.
    return queryLine(T::ntcCoefficientQuery(channel), reply) && T::parseNumbers(reply, 4, coefficients);
}

bool M310TextLink::readRtdCoefficients(int channel, QVector<double> &coefficients)
{
    QString reply;
    // Any count other than 6 numbers in the reply fails.
    return queryLine(T::rtdCoefficientQuery(channel), reply) && T::parseNumbers(reply, 6, coefficients);
}

// --- identity and clock -------------------------------------------------------------------

bool M310TextLink::readSerialNumber(QString &serialNumber)
{
    return readIdentity(serialNumber);
}

bool M310TextLink::syncTime(QDateTime now)
{
    return setting(T::clockCommand(now));
}

// --- readings -----------------------------------------------------------------------------

qint64 M310TextLink::readingWait() const
{
    // This expects one field per row plus the line end, half the bound of readingLineBytes. For
    // example, 8 rows expect 130 bytes.
    return lineWaitMs(Timing::ms(link.replyWait), T::readingQuery().size(),
                      channelTable.size() * kReadingField + 2);
}

bool M310TextLink::convert(const QString &reply, QStringList &values) const
{
    QStringList units;
    for (const ChannelRecord &r : channelTable)
        units << r.unit;
    return T::convertReadings(reply, units, scalesReadings(), values);
}

bool M310TextLink::triggerRead()
{
    return sendCommand(T::readingQuery());
}

int M310TextLink::longestReadingLine() const
{
    // Without a table, any reply up to the link's longest line is accepted.
    return channelTable.isEmpty() ? link.longestLine : readingLineBytes(channelTable.size());
}

bool M310TextLink::readChannelData(QStringList &values)
{
    QString reply;
    // Sends and waits in one step, whereas triggerRead and fetchChannelData split the same
    // exchange.
    if (!sendCommand(T::readingQuery()) || !readTextLine(reply, readingWait(), longestReadingLine()))
        return false;
    return convert(reply, values);
}

bool M310TextLink::fetchChannelData(QStringList &values)
{
    // Three reply waits, as one deadline: a reply that pauses keeps its head.
    // A line longer than the table's readings can be, or one holding a
    // control byte, ends it.
    const QDeadlineTimer deadline(3 * readingWait());
    QString reply;
    for (;;) {
        bool badLine = false;
        // Only a Rejected line without a control byte, read before the deadline, lets the loop
        // read another line. With a 400 ms reading wait, every try shares one 1200 ms deadline.
        const Reply r = readLine(reply, deadline, longestReadingLine(), &badLine);
        if (r == Reply::Complete)
            return convert(reply, values);
        if (r != Reply::Rejected || badLine || deadline.hasExpired())
            return false;
    }
}

// --- configuration and coefficients -------------------------------------------------------

bool M310TextLink::configure(const QList<ChannelRecord> &channels, const Plan &plan)
{
    QList<ChannelRecord> rows;
    QList<T::Setting> settings;
    QString problem;
    // An empty table skips the conversion and the plan. It then reaches the reset, and the call
    // returns false after "*RST".
    if (!channels.isEmpty() && (!T::toInstrumentRows(channels, rows, problem) || !plan(rows, settings, problem))) {
        refused("通道配置未发送：", problem);
        return false;
    }
    // The reset goes out first, also for an empty table.
    if (!resetInstrument() || channels.isEmpty())
        return false;
    // The table is kept once "*RST" is acknowledged, before its settings go out. A setting that
    // fails later still leaves this table for the readings.
    channelTable = rows;
    return runSettings(settings);
}

bool M310TextLink::writeCoefficients(ChannelRecord channel)
{
    QList<ChannelRecord> rows;
    QList<T::Setting> types, settings;
    QString problem;
    // probeSettings receives the sensor-type commands and builds the whole list that runSettings
    // sends.
    if (!T::toInstrumentRows({channel}, rows, problem) || !probeTypeSettings(rows.first(), types, problem)
        || !T::probeSettings(rows.first(), types, settings, problem)) {
        refused("系数未发送：", problem);
        return false;
    }
    return runSettings(settings);
}

bool M310TextLink::readCoefficients(ChannelRecord &channel)
{
    QList<ChannelRecord> rows;
    QList<T::Setting> types;
    QString problem;
    if (!T::toInstrumentRows({channel}, rows, problem) || !probeTypeSettings(rows.first(), types, problem)) {
        refused("系数无法读取：", problem);
        return false;
    }
    // The row carries the instrument number, so a configured "103" is addressed as 3.
    const int n = rows.first().channelNo.toInt();
    // The values are gathered in a copy, so any failing step below leaves `channel` as it was.
    ChannelRecord read = channel;
    QVector<double> c;
    // The instrument is told the channel's sensor type first.
    if (!runSettings(types))
        return false;
    if (channel.type == Word::thermistor()) {
        if (!readNtcCoefficients(n, c))
            return false;
        // A thermistor's four numbers fill a to d in reply order.
        read.a_c0 = T::formatReadBack(c.at(0));
        read.b_c1 = T::formatReadBack(c.at(1));
        read.c_c2 = T::formatReadBack(c.at(2));
        read.d_c3 = T::formatReadBack(c.at(3));
        read.r0_c4 = read.a4_c5 = read.b4_c6 = kZero;
    } else if (channel.type == Word::platinum()) {
        if (!readRtdCoefficients(n, c))
            return false;
        // A platinum resistance's reply starts with r0, followed by a, b, c, a4 and b4.
        read.r0_c4 = T::formatReadBack(c.at(0));
        read.a_c0 = T::formatReadBack(c.at(1));
        read.b_c1 = T::formatReadBack(c.at(2));
        read.c_c2 = T::formatReadBack(c.at(3));
        read.a4_c5 = T::formatReadBack(c.at(4));
        read.b4_c6 = T::formatReadBack(c.at(5));
        read.d_c3 = kZero;
    } else {
        read.a_c0 = read.b_c1 = read.c_c2 = read.d_c3 = read.r0_c4 = read.a4_c5 = read.b4_c6 = kZero;
    }
    // The result is not checked. A gain or offset not read keeps the copy's value, and the read
    // still succeeds.
    readScaleGainOffset(n, read.gain, read.offset);
    channel = read;
    return true;
}

// --- hardware settings --------------------------------------------------------------------

bool M310TextLink::readSettings(HardwareParams &params, bool withFilter)
{
    // The address is not asked for and is always reported as "01".
    params.address = QStringLiteral("01");
    if (!readIdentity(params.serialNumber) || !readSoftwareVersion(params.version) || !readBaudRate(params.baudRate)
        || !readNetwork(params.ip, params.mask, params.port))
        return false;
    return !withFilter || readFilterCount(params.filterCount);
}

bool M310TextLink::writeSettings(const HardwareParams &params, bool withFilter)
{
    QString check;
    // `check` only proves that both values can be sent. The second call overwrites it, and it is
    // then dropped.
    if (!T::baudRateCommand(params.baudRate, baudRateList(), check)
        || !T::networkSetting(params.ip, params.mask, params.port, check)) {
        qWarning().noquote() << QStringLiteral("设备设置未发送：波特率或网络设置无效");
        return false;
    }
    if (withFilter) {
        QString command;
        if (!T::filterCountCommand(params.filterCount, filterCountList(), command)) {
            qWarning().noquote() << QStringLiteral("设备设置未发送：滤波次数无效");
            return false;
        }
        if (!setting(command))
            return false;
    }
    // The setting of the link in use goes last: it is not answered.
    if (serialLinkInUse())
        return writeNetwork(params.ip, params.mask, params.port) && writeBaudRate(params.baudRate);
    return writeBaudRate(params.baudRate) && writeNetwork(params.ip, params.mask, params.port);
}
