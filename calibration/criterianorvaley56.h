#pragma once

#include "criteria.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

class BleLink;
struct Y56Channel;

// The Bluetooth LE standard thermometer ("NORVALE Y56A"), addressed by the
// name it advertises (beginning "Y56A"). It pushes its readings as
// notifications (y56protocol.h).
//
// The thermometer has a Bluetooth LE link of its own (bleLink()), separate
// from the one the acquisition instruments share, so both can be connected at
// once; one thermometer is connected at a time. Scans, the connection walk and
// writes are done by that long-lived link on threads of its own or of the
// calling worker, never on the GUI thread, and never by a thread that uses
// this object: deleting the object while its link is still being set up is
// safe, and the link is closed once the set-up ends.
//
// Threads: every operation blocks and is called from a worker thread, listPorts
// included (it scans for Y56Scan).
class CriteriaNorvaleY56 : public Criteria
{
    Q_OBJECT

public:
    // Forgets the thermometers found by earlier scans.
    CriteriaNorvaleY56();
    // Closes a link that is still open or being set up, without waiting.
    ~CriteriaNorvaleY56() override;

    // Scans; `ports` becomes the names heard (each once). False when no scan
    // could run (no Bluetooth LE adapter, radio off).
    bool listPorts(QStringList &ports) override;
    // `address` is the advertised name; the connection type and port are not
    // used. The id comes from the last scan that heard the name, or from up
    // to three new scans. Fails when two devices advertise the name (see
    // lastError), or when the link is not ready within Y56ConnectWait.
    bool open(QString commType, QString address, QString baudOrPort) override;
    // Sends the close command, then closes the link; false when the link had
    // not closed within Y56CloseWait.
    bool close() override;
    bool isOpen() override;
    // The thermometer answers no queries: false.
    bool readReply(QString &reply) override;
    // Writes hexadecimal text (with its check byte) to the thermometer; false
    // when not open, for text that is not hexadecimal, or when the write fails.
    bool sendCommand(QString command) override;
    // The name given to the last open.
    bool readSerialNumber(QString &serialNumber) override;

    // Starts the readings: the set-up command after a short pause.
    bool setupProbe(ChannelRecord probe) override;
    // The next reading notified after the call: one that was waiting already
    // is passed over. False after two waits of Y56ReadWait without one, and at
    // once when the link is lost.
    bool readTemperature(double &value) override;
    QString lastError() const override;

    // The thermometer's own Bluetooth LE link (tests give it a fake back-end).
    static BleLink &bleLink();

private:
    std::shared_ptr<Y56Channel> channel() const;
    std::shared_ptr<Y56Channel> takeChannel();
    void setLastError(const QString &text);

    mutable QMutex m_lock;
    std::shared_ptr<Y56Channel> m_channel; // the link of the last open
    QString deviceName;
    QString m_lastError;
    // 0 closed, 1 ready.
    std::atomic<int> linkState{0};
};
