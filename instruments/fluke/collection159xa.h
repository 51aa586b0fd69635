#pragma once

#include "instruments/fluke/flukecollection.h"

#include <QMutex>
#include <atomic>

// Driver of the 159x thermometer readouts ("159XA"): SCPI text lines over a
// serial port or TCP. Input n measures through the probe definition "CH" + n,
// which open() makes sure exists; readings come from continuous measurement,
// fetched channel by channel.
//
// Option lists, validation and command texts: protocol159x.h.
class Collection159XA : public FlukeCollection
{
    Q_OBJECT

public:
    Collection159XA();
    explicit Collection159XA(const ModelDescription &model);

    // Connects, adds the missing probe definitions "CH1" ... "CH14" and assigns
    // definition "CHn" to input n.
    bool open(QString commType, QString address, QString baudOrPort) override;
    // Stops continuous measurement, then closes the link.
    bool close() override;

    // Both read every channel of the last route scan; the first call after
    // open starts continuous measurement. A channel that gives no reading
    // fails the whole call (no value is made up).
    bool readChannelData(QStringList &values) override;
    bool fetchChannelData(QStringList &values) override;
    // The route scan and each input's probe settings, with a settling pause
    // before and after.
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;
    // Through the probe definition "CHn" of the channel's input.
    bool writeCoefficients(ChannelRecord channel) override;
    bool readCoefficients(ChannelRecord &channel) override;

    // The identification line and the firmware version.
    bool readHardwareParams(HardwareParams &params) override;

private:
    bool listProbeNames(QStringList &names);
    bool ensureProbes();
    bool identifyProbes();
    bool fetchReadings(QStringList &values);
    QList<int> scanList() const;

    // Continuous measurement has been started since the last open or close.
    std::atomic<bool> m_fetchStarted{false};
    mutable QMutex m_scanMutex;
    int m_referenceChannel = -1;
    QList<int> m_scanChannels; // of the last route scan, in scan order
};
