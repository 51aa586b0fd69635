/*
 * Turns a channel table for the 12-channel thermocouple module into what ProtocolCollection writes
 * and reads. validateChannels checks the rows. plan maps each row to a channel index, and from
 * those builds the enable mask and the span of values a block must cover. configuration turns that
 * plan into two writes, the type and then the mask, plus one reading block per unit the rows need;
 * each row gets a Value that points into its block. blockValues decodes each block's data as
 * consecutive 4-byte floats, and ProtocolTable ties these functions together.
 */
#include "instruments/k60/k60tcprotocol.h"

#include "instruments/channelrecord.h"
#include "instruments/k60/k60registers.h"
#include "instruments/k60/k60timing.h"
#include "instruments/logtext.h"
#include "instruments/registerframe.h"
#include "store/vocabulary.h"

#include <QCoreApplication>
#include <QSet>

namespace K60TC {

namespace {

// The translation context must match the literal in each QT_TRANSLATE_NOOP below, because
// translate looks texts up by this context.
const char *const kContext = "CollectionK60_TC";
// Only this exact text selects the temperature block; every other unit reads the millivolt block.
const QString kCelsius = QStringLiteral("℃");

// The register value of each type letter is its position here.
const QString kTypeOrder = QStringLiteral("BEJKNRST");

} // namespace

// Fields not assigned here keep whatever DeviceInfo::RegisterTable gives them by default.
DeviceInfo::RegisterTable settingsRegisters()
{
    DeviceInfo::RegisterTable t;
    t.ipAddress = 0x0008;
    t.subnetMask = 0x000A;
    t.port = 0x000C;
    t.filterCount = 0x000D;
    t.serialNumber = 0x0014;
    t.version = 0x0019;
    return t;
}

// --- channel model -----------------------------------------------------------------

QString channelType()
{
    return Word::thermocouple();
}

QStringList thermocouples()
{
    // This order is for display and for contains() checks only; a letter's register code comes
    // from its position in kTypeOrder, so "T" has code 7 although it is listed first.
    return {QStringLiteral("T"), QStringLiteral("K"), QStringLiteral("B"), QStringLiteral("E"),
            QStringLiteral("J"), QStringLiteral("N"), QStringLiteral("R"), QStringLiteral("S")};
}

QStringList units()
{
    return {kCelsius, QStringLiteral("mV")};
}

QStringList wirings()
{
    return {Word::twoWire()};
}

QStringList channelNumberList(int count)
{
    // A count of 3 gives "101", "102" and "103", while 0, a negative count or 13 gives all 12
    // numbers.
    if (count <= 0 || count > ChannelCount)
        count = ChannelCount;
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(101 + i);
    return out;
}

// A text parseChannelNumber rejects gives -1; otherwise "105" gives 4, and "100" or "113" fall
// outside 0..11 and give -1.
int channelIndex(const QString &channelNo)
{
    int number = 0;
    if (!parseChannelNumber(channelNo, 3, &number))
        return -1;
    const int index = number - 101;
    return index >= 0 && index < ChannelCount ? index : -1;
}

// Runs three passes, each ending at its first failure: each row on its own, then the order of
// channel numbers, then how many different texts each field holds across the table.
bool validateChannels(const QList<ChannelRecord> &channels, QString &error)
{
    if (channels.isEmpty()) {
        error = QCoreApplication::translate(kContext, "通道未设置！");
        return false;
    }
    for (const ChannelRecord &ch : channels) {
        const char *problem = nullptr;
        if (channelIndex(ch.channelNo) < 0)
            problem = QT_TRANSLATE_NOOP("CollectionK60_TC", ":通道号错误！");
        else if (ch.type != channelType())
            problem = QT_TRANSLATE_NOOP("CollectionK60_TC", ":类型错误！");
        else if (!thermocouples().contains(ch.function))
            problem = QT_TRANSLATE_NOOP("CollectionK60_TC", ":功能错误！");
        else if (!wirings().contains(ch.wiring))
            problem = QT_TRANSLATE_NOOP("CollectionK60_TC", ":接线线制错误！");
        else if (!units().contains(ch.unit))
            problem = QT_TRANSLATE_NOOP("CollectionK60_TC", ":单位错误！");
        if (problem) {
            error = ch.channelNo + QCoreApplication::translate(kContext, problem);
            return false;
        }
    }
    // The comparison is strict, so a repeated "101" fails as well as "103" followed by "102";
    // every row already has a valid index from the first pass.
    for (int i = 1; i < channels.size(); ++i) {
        if (channelIndex(channels.at(i).channelNo) <= channelIndex(channels.at(i - 1).channelNo)) {
            error = QCoreApplication::translate(kContext, "通道号需要递增！");
            return false;
        }
    }
    // How many different texts a field may hold in one table, checked in this order.
    static const struct {
        // A pointer to member lets one loop count the distinct texts of any field; the unit allows
        // two because ℃ and mV rows may be mixed, while the module has only one thermocouple type.
        QString ChannelRecord::*field;
        int most;
        const char *error;
    } alike[] = {
        {&ChannelRecord::type, 1, QT_TRANSLATE_NOOP("CollectionK60_TC", "通道类型不许超过1个！")},
        {&ChannelRecord::function, 1, QT_TRANSLATE_NOOP("CollectionK60_TC", "通道功能不许超过1个！")},
        {&ChannelRecord::wiring, 1, QT_TRANSLATE_NOOP("CollectionK60_TC", "接线方式不许超过1个！")},
        {&ChannelRecord::unit, 2, QT_TRANSLATE_NOOP("CollectionK60_TC", "通道单位不许超过2个！")},
    };
    for (const auto &rule : alike) {
        QSet<QString> seen;
        for (const ChannelRecord &ch : channels)
            seen.insert(ch.*rule.field);
        if (seen.size() > rule.most) {
            error = QCoreApplication::translate(kContext, rule.error);
            return false;
        }
    }
    return true;
}

// --- configuration ---------------------------------------------------------------------

bool typeCode(const QString &letter, QString &code)
{
    // The length check matters because a multi-letter text such as "BE" is a substring of
    // kTypeOrder and indexOf would return a position for it; "K" sits at position 3 and is written
    // as 0300.
    const int position = letter.size() == 1 ? kTypeOrder.indexOf(letter) : -1;
    if (position < 0)
        return false;
    code = RegisterFrame::hex16LowFirst(position);
    return true;
}

// blocks is reset on entry and again on failure, so a false return never leaves a partial plan.
// For rows "103" (℃) and "105" (mV), indexes become 2 and 4, span becomes 5 (10 registers), both
// block flags are set, and the mask has bits 2 and 4 set.
bool plan(const QList<ChannelRecord> &channels, Blocks &blocks, QString &problem)
{
    blocks = Blocks();
    if (channels.isEmpty()) {
        problem = QStringLiteral("通道表为空");
        return false;
    }
    for (const ChannelRecord &ch : channels) {
        const int index = channelIndex(ch.channelNo);
        if (index < 0) {
            problem = QStringLiteral("通道号不在本设备上：“%1”").arg(LogText::printable(ch.channelNo));
            blocks = Blocks();
            return false;
        }
        const bool celsius = ch.unit == kCelsius;
        blocks.indexes << index;
        blocks.celsius << celsius;
        (celsius ? blocks.temperatures : blocks.millivolts) = true;
        blocks.span = qMax(blocks.span, index + 1);
    }
    blocks.mask = K60::mask(blocks.indexes, MaskBytes);
    return true;
}

// --- values ------------------------------------------------------------------------------

QList<double> blockValues(const QByteArray &data)
{
    // Only whole 4-byte floats are read, so 20 bytes give five values and any trailing 1 to 3
    // bytes are dropped.
    QList<double> out;
    for (int at = 0; at + 4 <= data.size(); at += 4)
        out << double(K60::floatAt(data, at));
    return out;
}

// --- the protocol table -----------------------------------------------------------------

bool typeWrite(const QString &letter, Protocol::Write &write)
{
    QString code;
    if (!typeCode(letter, code))
        return false;
    // The four hex digits of the code become the write's two data bytes, already low byte first.
    write = Protocol::Write{Reg::TcType, QByteArray::fromHex(code.toLatin1()), 4, true};
    return true;
}

namespace {

// Calls plan first, so an empty table or a channel outside the module stops the configuration
// before anything is queued. out is assigned only at the end, which leaves the caller's plan
// unchanged on any failure.
bool configuration(const QList<ChannelRecord> &channels, Protocol::Plan &out, QString &problem)
{
    Blocks blocks;
    if (!plan(channels, blocks, problem))
        return false;
    Protocol::Plan planned;
    // The first row's thermocouple type stands for every channel.
    const ChannelRecord &first = channels.first();
    if (!first.isEmptyRow()) {
        Protocol::Write type;
        if (!typeWrite(first.function, type)) {
            problem = QStringLiteral("热电偶类型无效：") + first.function;
            return false;
        }
        planned.writes << type;
    }
    planned.writes << Protocol::Write{Reg::ChannelMask, blocks.mask};

    // The value -1 marks a block that is not planned. A row only refers to the block its own unit
    // added, so -1 never reaches a Value. When both blocks are present, temperatures is block 0
    // and millivolts is block 1; when only one is present, it is block 0.
    int temperatures = -1, millivolts = -1;
    if (blocks.temperatures) {
        temperatures = planned.reading.blocks.size();
        planned.reading.blocks << Protocol::Block{Reg::Temperatures, blocks.registers(), "读取温度失败！"};
    }
    if (blocks.millivolts) {
        millivolts = planned.reading.blocks.size();
        planned.reading.blocks << Protocol::Block{Reg::Millivolts, blocks.registers(), "读取电压失败！"};
    }
    // Both blocks start at channel 101 and hold span values, so a row's channel index is also its
    // position within the block.
    for (int i = 0; i < blocks.indexes.size(); ++i)
        planned.reading.values << Protocol::Value{blocks.celsius.at(i) ? temperatures : millivolts,
                                                  blocks.indexes.at(i), QString()};
    out = planned;
    return true;
}

// Without a configuration there are no blocks and no values, so nothing is read.
Protocol::Reading unconfigured()
{
    return {};
}

} // namespace

const Protocol::Table ProtocolTable{
    configuration, unconfigured, blockValues,
    false,                          // a failed reading empties the list
    1, std::nullopt,                // one try per block
    std::nullopt, std::nullopt,     // no pause between the blocks or after a write
    Timing::K60TcConfigureSettle,   // the module settles after a configuration
    nullptr, nullptr, nullptr,      // no coefficients
    QtWarningMsg, "通道配置未发送：", nullptr,
};

} // namespace K60TC
