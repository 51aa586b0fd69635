#include "instruments/m310/m310textcollection.h"

#include "instruments/m310/m310textprotocol.h"

#include <QCoreApplication>
#include <QDebug>

namespace T = M310Text;

namespace {

const QString kThermistor = QStringLiteral("热敏电阻");
const QString kPlatinum = QStringLiteral("铂电阻");
const QString kZero = QStringLiteral("0");

// A log line with a table's problem; stored texts are quoted, so a line end in
// them cannot start a line of its own.
void refused(const char *what, const QString &problem)
{
    (qWarning().noquote() << QString::fromUtf8(what)).quote() << problem;
}

} // namespace

CollectionM310::CollectionM310(T::Model m)
    : model(T::model(m))
{
    options.rates = model.rates;
    options.compensations = model.compensations;
    options.units = model.units;
    options.wirings = model.wirings;
    options.channelTypes = model.types;
    options.channelNumbers = T::channelNumberList(model, 0);
    options.maxChannels = model.channelCount;
    options.hardwareMask = T::hardwareParamsMask(model);
}

// --- option lists ---------------------------------------------------------------------

QStringList CollectionM310::unitList(QString channelType)
{
    return T::unitList(model, channelType);
}

QList<bool> CollectionM310::coefficientMask(QString channelFunction)
{
    return T::coefficientMask(model, channelFunction);
}

QStringList CollectionM310::wiringList(QString channelType)
{
    return T::wiringList(model, channelType);
}

QStringList CollectionM310::channelTypeList(int channelNumber)
{
    return T::channelTypeList(model, channelNumber);
}

QStringList CollectionM310::channelFunctionList(QString channelType)
{
    return T::channelFunctionList(model, channelType);
}

QStringList CollectionM310::channelNumberList(int count)
{
    return T::channelNumberList(model, count);
}

bool CollectionM310::validateChannels(QList<ChannelRecord> channels, QString &error)
{
    return T::validateChannels(model, channels, error);
}

double CollectionM310::minScanInterval(QString rate, QList<ChannelRecord>)
{
    return T::minScanInterval(model, rate);
}

// --- configuration and coefficients -----------------------------------------------------

bool CollectionM310::configureChannels(QString rate, QList<ChannelRecord> channels)
{
    QList<ChannelRecord> rows;
    QList<T::Setting> settings;
    QString problem;
    if (!channels.isEmpty()
        && (!T::toInstrumentRows(channels, rows, problem)
            || !T::configurationSettings(model, rate, rows, settings, problem))) {
        refused("通道配置未发送：", problem);
        return false;
    }
    // The reset goes out first, also for an empty table.
    if (!resetInstrument() || channels.isEmpty())
        return false;
    channelTable = rows;
    return runSettings(settings);
}

bool CollectionM310::writeCoefficients(ChannelRecord channel)
{
    QList<ChannelRecord> rows;
    QList<T::Setting> settings;
    QString problem;
    if (!T::toInstrumentRows({channel}, rows, problem) || !T::coefficientSettings(rows.first(), settings, problem)) {
        refused("系数未发送：", problem);
        return false;
    }
    return runSettings(settings);
}

bool CollectionM310::readCoefficients(ChannelRecord &channel)
{
    QList<ChannelRecord> rows;
    QString problem;
    if (!T::toInstrumentRows({channel}, rows, problem)) {
        refused("系数无法读取：", problem);
        return false;
    }
    const ChannelRecord &row = rows.first();
    const int n = row.channelNo.toInt();
    ChannelRecord read = channel;
    QList<T::Setting> type;
    QVector<double> c;
    if (channel.type == kThermistor) {
        // The instrument is told the channel's curve first.
        if (!T::stepSettings(T::Step::NtcTypes, QString(), rows, type, problem) || !runSettings(type)
            || !readNtcCoefficients(n, c))
            return false;
        read.a_c0 = T::formatReadBack(c.at(0));
        read.b_c1 = T::formatReadBack(c.at(1));
        read.c_c2 = T::formatReadBack(c.at(2));
        read.d_c3 = T::formatReadBack(c.at(3));
        read.r0_c4 = read.a4_c5 = read.b4_c6 = kZero;
    } else if (channel.type == kPlatinum) {
        if (!T::stepSettings(T::Step::RtdTypes, QString(), rows, type, problem) || !runSettings(type)
            || !readRtdCoefficients(n, c))
            return false;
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
    // Gain and offset as far as the instrument gives them; what it does not
    // give keeps the record's value, and the read still counts.
    readScaleGainOffset(n, read.gain, read.offset);
    channel = read;
    return true;
}

// --- hardware settings ------------------------------------------------------------------

bool CollectionM310::readHardwareParams(QString &serialNumber, QString &version, QString &address, QString &baudRate,
                                        QString &ip, QString &mask, QString &port, QString &filterCount)
{
    return readSettings(serialNumber, version, address, baudRate, ip, mask, port, filterCount, model.filterCount);
}

bool CollectionM310::writeHardwareParams(QString, QString baudRate, QString ip, QString mask, QString port,
                                         QString filterCount, QString &message)
{
    const bool ok = writeSettings(baudRate, ip, mask, port, filterCount, model.filterCount);
    message = QCoreApplication::translate("CollectionM310", ok ? model.writeSucceeded : model.writeFailed);
    return ok;
}
