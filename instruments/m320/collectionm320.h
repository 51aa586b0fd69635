#pragma once

#include "instruments/m320/m320registers.h"
#include "instruments/registercollection.h"

// Driver of the M320 scanner ("M320"): 26 channels (101-126) reached over a
// serial port or TCP with register frames carried as hex text, the CRC low
// byte first on both links.
//
// Every request, reply length and decoding comes from m320registers.h, every
// operation's writes from m320plans.h, the channel model from m320model.h;
// this class sends them and waits. Open learns the module's address with the
// probe; every register operation needs it.
//
// A measurement is one trigger (register 0x101A := 1) whose reply carries one
// float per channel of the last configured table, behind function 06 or in the
// layout of a read reply (function 03); a reply is taken by its address, CRC
// and length.
class CollectionM320 : public RegisterCollection
{
    Q_OBJECT

public:
    CollectionM320();
    explicit CollectionM320(const ModelDescription &model);

    // The ten bytes of text in registers 0x1000-0x1004.
    bool readSerialNumber(QString &serialNumber) override;

    bool syncTime(QDateTime now) override;
    // The module's own scan interval, in whole hundredths of a second; the
    // count is not used.
    bool setScanInterval(double seconds, int count) override;
    // Triggers a scan and collects it; a reply with the wrong number of values
    // triggers once more.
    bool readChannelData(QStringList &values) override;
    bool triggerRead() override;
    // Collects the scan of the last triggerRead; a reply with the wrong
    // number of values fails at once.
    bool fetchChannelData(QStringList &values) override;
    // The speed, then every channel's configuration word, coefficients and
    // gain/offset, the cold junction, and the enable mask last. A table with
    // anything that cannot be sent is refused before the first write; a write
    // that fails stops the configuration.
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;
    bool writeCoefficients(ChannelRecord channel) override;
    // The record changes only when every read succeeded.
    bool readCoefficients(ChannelRecord &channel) override;

    // Address, version "1", serial number, baud rate, IP address, subnet mask
    // and port; the filter count is left as it is.
    bool readHardwareParams(HardwareParams &params) override;
    // Address, baud rate, IP address, subnet mask and port, each checked before
    // the first is written, then written to the module one after the other;
    // the module takes them at its next start.
    bool writeHardwareParams(const HardwareParams &params, QString &message) override;

    // How long one scan's reply is waited for, in ms.
    qint64 scanWaitMs() const;

protected:
    // One exchange of the module's map, sent to the module's address: true on
    // a reply of the map's length (`reply`: its hex text without CRC), sent
    // again up to its tries. False at once without an address.
    bool exchange(const M320::Exchange &e, QString &reply);
    bool exchange(const M320::Exchange &e);

private:
    enum class Scan { Values, WrongCount, Failed };
    Scan collectScan(QStringList &values);
    bool sendTrigger();
    // The trigger as it goes to the module: its address, function and data.
    QByteArray triggerFrame() const;
};
