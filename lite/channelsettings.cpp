/*
 * Builds the lite editor's starting channels and the ChannelConfig row it stores, and compares two
 * rows. firstChoices gives the channels a new table starts with, storedRow turns edited channels
 * into a row with one entry per channel in every list, and sameSettings tells whether a stored row
 * changed what is measured.
 */
#include "channelsettings.h"

#include "instruments/modeldescription.h"

namespace LiteChannels {

namespace {
// An empty list gives an empty text, so a model that offers no type leaves type, function and
// wiring empty instead of failing.
QString firstOf(const QStringList &list) { return list.isEmpty() ? QString() : list.first(); }
} // namespace

QList<Channel> firstChoices(const ModelDescription &model, int count)
{
    const QStringList numbers = model.channelNumberList(count);
    QList<Channel> channels;
    for (int i = 0; i < count; ++i) {
        Channel c;
        // value() returns an empty text past the end of a short list; toInt() then gives 0 and the
        // type list is asked for channel 0.
        c.number = numbers.value(i);
        c.label = QStringLiteral("CH") + c.number;
        c.type = firstOf(model.channelTypeList(c.number.toInt()));
        c.function = firstOf(model.channelFunctionList(c.type));
        c.wiring = firstOf(model.wiringList(c.type));
        c.unit = QStringLiteral("℃");
        channels << c;
    }
    return channels;
}

ChannelConfigRecord storedRow(const ChannelConfigRecord &settings, const QList<Channel> &channels)
{
    ChannelConfigRecord row;
    row.name = settings.name;
    row.createTime = settings.createTime;
    row.mode = settings.mode;
    row.reserved = settings.reserved;
    row.compensation = settings.compensation;
    row.coldJunction = settings.coldJunction;
    row.channelCount = channels.size();
    const QString zero = QStringLiteral("0");
    // Each channel appends exactly one entry to every per-channel list, so index i of each list
    // describes the same channel and every list has channelCount entries.
    for (const Channel &c : channels) {
        row.channelNo << c.number;
        row.label << c.label;
        row.type << c.type;
        row.function << c.function;
        row.wiring << c.wiring;
        row.unit << c.unit;
        row.gainM << QStringLiteral("-1000");
        for (QStringList *l : {&row.offsetB, &row.a_c0, &row.b_c1, &row.c_c2, &row.d_c3, &row.r0_c4, &row.a4_c5,
                               &row.b4_c6})
            *l << zero;
        row.lowerAlarmOn << false;
        row.lowerAlarm << zero;
        row.upperAlarmOn << false;
        row.upperAlarm << QStringLiteral("100");
    }
    return row;
}

bool sameSettings(const ChannelConfigRecord &a, const ChannelConfigRecord &b)
{
    // Lists compare element by element in order, so the same channels in another order, or an
    // equal value written as other text, count as different settings.
    return a.mode == b.mode && a.reserved == b.reserved && a.channelCount == b.channelCount
        && a.channelNo == b.channelNo && a.label == b.label && a.type == b.type && a.function == b.function
        && a.wiring == b.wiring && a.gainM == b.gainM && a.offsetB == b.offsetB && a.a_c0 == b.a_c0
        && a.b_c1 == b.b_c1 && a.c_c2 == b.c_c2 && a.d_c3 == b.d_c3 && a.r0_c4 == b.r0_c4 && a.a4_c5 == b.a4_c5
        && a.b4_c6 == b.b4_c6 && a.unit == b.unit && a.compensation == b.compensation
        && a.coldJunction == b.coldJunction && a.lowerAlarmOn == b.lowerAlarmOn && a.lowerAlarm == b.lowerAlarm
        && a.upperAlarmOn == b.upperAlarmOn && a.upperAlarm == b.upperAlarm;
}

} // namespace LiteChannels
