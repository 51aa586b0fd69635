#pragma once

#include "collection.h"

// The driver of the model word "空": no instrument. Its option lists allow only
// "空" channels with the unit "℃", its validation accepts exactly such tables,
// and every operation that would need a link fails (the base's "not supported"
// results, and false for open, close and the scan interval).
class CollectionEmpty : public Collection
{
    Q_OBJECT

public:
    CollectionEmpty();
    explicit CollectionEmpty(const ModelDescription &model);

    bool open(QString commType, QString address, QString baudOrPort) override;
    bool close() override;
    bool readReply(QString &reply) override;
    bool sendCommand(QString command) override;
    bool readSerialNumber(QString &serialNumber) override;

    bool setScanInterval(double seconds, int count) override;

    // The description of the model word "空".
    static ModelDescription description();

private:
    static bool validateTable(const QList<ChannelRecord> &channels, QString &error);
};
