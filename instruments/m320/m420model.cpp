/*
 * Holds the M420's fixed option lists and the rules for its two-socket channel tables. The lists
 * are built once on first use and shared by reference; the function and coefficient lists depend
 * on the channel type or function text they are asked about. socketOf and channelOf convert
 * between channel numbers and sockets, and validateChannels and measurableTable both rely on that
 * mapping to check a table's rows and their order.
 */
#include "instruments/m320/m420model.h"

#include "instruments/registers/m580protocol.h"
#include "store/vocabulary.h"

#include <QCoreApplication>
#include <QVector>

namespace M420 {

namespace {


} // namespace

const QStringList &rates()
{
    static const QStringList list{Word::standard()};
    return list;
}

const QStringList &commTypes()
{
    static const QStringList list{CommType::serial(), CommType::bluetooth()};
    return list;
}

const QStringList &compensations()
{
    static const QStringList list{Word::internalCompensation()};
    return list;
}

const QStringList &units()
{
    static const QStringList list{QStringLiteral("℃")};
    return list;
}

QString automatic()
{
    return Word::automatic();
}

const QStringList &wirings()
{
    static const QStringList list{automatic()};
    return list;
}

const QStringList &channelTypes()
{
    static const QStringList list{automatic(), Word::platinum(), Word::thermistor(), Word::thermocouple()};
    return list;
}

const QStringList &baudRates()
{
    static const QStringList list{QStringLiteral("115200")};
    return list;
}

const QStringList &filterCounts()
{
    // The same sixteen filter settings as the M580.
    static const QStringList list = M580::filterCounts();
    return list;
}

QStringList channelFunctionList(const QString &channelType)
{
    if (channelType == Word::thermocouple())
        return {"B", "C", "E", "J", "K", "M", "N", "R", "S", "T", "L", "U"};
    if (channelType == Word::thermistor())
        return {QStringLiteral("R(T)")};
    if (channelType == Word::platinum())
        return {QStringLiteral("ITS90"), QStringLiteral("PT100"), QStringLiteral("CVD")};
    // Any type not named above, "自动" included, offers only the automatic function.
    return {automatic()};
}

QStringList channelNumberList(int count)
{
    // Any count but 1, including 0 or more than two, offers both channels.
    if (count == 1)
        return {channelOf(1)};
    return {channelOf(1), channelOf(2)};
}

QList<bool> coefficientMask(const QString &f)
{
    //                        A      B      C      D      R0     A4     B4     M      B
    if (f == QLatin1String("PT100"))
        return {false, false, false, false, true, false, false, false, false};
    if (f == QLatin1String("ITS90"))
        return {true, true, true, false, true, true, true, false, false};
    if (f == QLatin1String("CVD"))
        return {true, true, true, false, true, false, false, false, false};
    if (f == QLatin1String("R(T)") || f == QLatin1String("S"))
        return {true, true, true, true, false, false, false, false, false};
    // Every other function, including thermocouples other than "S" and "自动", gets nine false
    // flags.
    return QVector<bool>(9, false).toList();
}

int socketOf(const QString &channelNo)
{
    if (channelNo == QLatin1String("101"))
        return 1;
    if (channelNo == QLatin1String("102"))
        return 2;
    return 0;
}

QString channelOf(int socket)
{
    // No range check: channelOf(3) gives "103", which socketOf maps to 0.
    return QString::number(100 + socket);
}

bool validateChannels(const QList<ChannelRecord> &channels, QString &error)
{
    if (channels.isEmpty()) {
        error = QCoreApplication::translate("CollectionM420", "通道未设置！");
        return false;
    }
    for (const ChannelRecord &c : channels) {
        const char *problem = nullptr;
        // Type is checked before function because the function list depends on the type; only the
        // first problem of the first bad row is reported.
        if (!channelTypes().contains(c.type))
            problem = QT_TRANSLATE_NOOP("CollectionM420", ":类型错误！");
        else if (!channelFunctionList(c.type).contains(c.function))
            problem = QT_TRANSLATE_NOOP("CollectionM420", ":功能错误！");
        else if (!wirings().contains(c.wiring))
            problem = QT_TRANSLATE_NOOP("CollectionM420", ":接线线制错误！");
        else if (!units().contains(c.unit))
            problem = QT_TRANSLATE_NOOP("CollectionM420", ":单位错误！");
        if (problem) {
            error = c.channelNo + QCoreApplication::translate("CollectionM420", problem);
            return false;
        }
    }
    // Compared as numbers, so "102" after "101" passes and a repeated "101" fails.
    for (int i = 1; i < channels.size(); ++i) {
        if (channels.at(i).channelNo.toInt() <= channels.at(i - 1).channelNo.toInt()) {
            error = QCoreApplication::translate("CollectionM420", "通道号需要递增！");
            return false;
        }
    }
    return true;
}

bool measurableTable(const QList<ChannelRecord> &channels)
{
    if (channels.isEmpty() || channels.size() > ChannelCount)
        return false;
    int last = 0;
    for (const ChannelRecord &c : channels) {
        const int socket = socketOf(c.channelNo);
        // socket <= last refuses an unknown channel (socket 0), a repeat and a decrease: "102"
        // then "101" gives 1 <= 2.
        if (socket <= last)
            return false;
        last = socket;
    }
    return true;
}

} // namespace M420
