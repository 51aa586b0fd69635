#pragma once

#include "instruments/collection.h"
#include "instruments/fluke/import1586a.h"

#include <atomic>

// Driver of the 1586A scanner ("1586A"): SCPI text lines over a serial port or
// TCP. Channels are numbered module x 100 + input (101-122, 201-222).
//
// The option lists, validation and every command text come from
// protocol1586a.h; this class sends them, waits for the replies and reads the
// instrument's record files (import1586a.h).
class Collection1586A : public Collection
{
    Q_OBJECT

public:
    Collection1586A();

    bool listPorts(QStringList &ports) override;
    bool open(QString commType, QString address, QString baudOrPort) override;
    bool close() override;
    bool readReply(QString &reply) override;
    bool sendCommand(QString command) override;
    // The identification line; true only for a 1586A.
    bool readSerialNumber(QString &serialNumber) override;

    QStringList rateList() override;
    QStringList commTypeList() override;
    QStringList compensationList() override;
    QStringList unitList(QString channelType) override;
    QList<bool> coefficientMask(QString channelFunction) override;
    QStringList wiringList(QString channelType) override;
    QStringList channelTypeList(int channelNumber) override;
    QStringList channelFunctionList(QString channelType) override;
    QStringList channelNumberList(int count) override;
    int maxChannelCount() override;
    bool validateChannels(QList<ChannelRecord> channels, QString &error) override;
    double minScanInterval(QString rate, QList<ChannelRecord> channels) override;

    // Sets the instrument's date and time.
    bool syncTime(QDateTime now) override;
    // The instrument's own timed scan, in whole seconds rounded up (never 0).
    bool setScanInterval(double seconds, int count) override;
    bool readChannelData(QStringList &values) override;
    bool triggerRead() override;
    // Waits for the reply of the last trigger: at least Fluke1586FetchWait, and
    // for a slow table its scan time plus Fluke1586FetchMargin.
    bool fetchChannelData(QStringList &values) override;
    // "*RST", the rate and every channel; a number in the table that does not
    // parse refuses the whole table before anything is sent.
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;
    bool writeCoefficients(ChannelRecord channel) override;
    bool readCoefficients(ChannelRecord &channel) override;
    bool openImportFile(QString path, QList<ChannelRecord> channels) override;
    bool readImportRecord(QDateTime time, QStringList &values) override;
    bool closeImportFile() override;

    QStringList baudRateList() override;
    QStringList filterCountList() override;
    QList<bool> hardwareParamsMask() override;
    bool readHardwareParams(QString &serialNumber, QString &version, QString &address, QString &baudRate,
                            QString &ip, QString &mask, QString &port, QString &filterCount) override;
    bool writeHardwareParams(QString address, QString baudRate, QString ip, QString mask, QString port,
                             QString filterCount, QString &message) override;

    // How long fetchChannelData waits for a measurement reply, in ms.
    qint64 fetchWaitMs() const;

private:
    bool sendAll(const QStringList &commands);
    bool collectReadings(QStringList &values);

    // Scan time of the last table sent by configureChannels, in ms (0: none yet).
    std::atomic<qint64> m_scanMs{0};
    // Where the wanted channels are in the open record file.
    Fluke1586Import::Columns m_importMap;
};
