#pragma once

#include "instruments/channelrecord.h"
#include "instruments/device.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>

class Field;

// A standard thermometer: the reference temperature of each calibration point.
// After the seven operations of Device come setupProbe and readTemperature.
//
// This class is itself the built-in reference of a source that carries one
// (the dry well's "READ?", the bath's "r"): it follows the source it is
// built with, which it does not own. It is open exactly when the source was
// open at the moment of its open; its identification and readings are the
// source's. Without a source every instrument operation fails.
//
// Threads: created and deleted on the GUI thread; the operations that reach an
// instrument are called from worker threads (see Field).
class Criteria : public Device
{
    Q_OBJECT

public:
    explicit Criteria(Field *source);
    Criteria();

    // --- Device -------------------------------------------------------------
    bool listPorts(QStringList &ports) override;
    // The arguments are not used: copies the source's open state.
    bool open(QString commType, QString address, QString baudOrPort) override;
    // Forgets the open state; the source is not touched.
    bool close() override;
    bool isOpen() override;
    bool readReply(QString &reply) override;
    bool sendCommand(QString command) override;
    bool readSerialNumber(QString &serialNumber) override;

    // --- Criteria -------------------------------------------------------------
    // Makes the standard ready to deliver readings after open. The record is
    // not used (callers pass one with empty texts).
    virtual bool setupProbe(ChannelRecord probe);
    // One reading in degrees Celsius.
    virtual bool readTemperature(double &value);
    // Why the last open failed, in the user's language, when the standard can
    // tell more than that it failed; empty otherwise.
    virtual QString lastError() const;

protected:
    std::atomic<bool> connected{false};

private:
    QPointer<Field> source;
};
