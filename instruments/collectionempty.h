#pragma once

#include "collection.h"

// The driver of the model word "空": no instrument. Its option lists allow only
// "空" channels with the unit "℃", its validation accepts exactly such tables,
// and every operation that would need a link fails.
class CollectionEmpty : public Collection
{
    Q_OBJECT

public:
    CollectionEmpty();

    bool listPorts(QStringList &ports) override;
    bool open(QString commType, QString address, QString baudOrPort) override;
    bool close() override;
    bool readReply(QString &reply) override;
    bool sendCommand(QString command) override;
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

    bool syncTime(QDateTime now) override;
    bool setScanInterval(double seconds, int count) override;
    bool readChannelData(QStringList &values) override;
    bool triggerRead() override;
    bool fetchChannelData(QStringList &values) override;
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

private:
    QStringList commTypes;
    QStringList rates;
    QStringList units;
    QStringList compensationModes;
};
