#pragma once

#include "instruments/device.h"

#include <QString>
#include <QStringList>

// A temperature source: the dry well or bath that a calibration drives through
// its set points. After the seven operations of Device come the eight of a
// source, in this order.
//
// Threads: a source is created and deleted on the GUI thread and its link is
// served by the GUI thread's event loop. The operations that talk to the
// instrument (open and everything after it) block and are called from a worker
// thread while the GUI thread keeps running its event loop; called on the GUI
// thread they would wait for replies that cannot arrive. The model lists and
// tables answer at once on any thread.
class Field : public Device
{
    Q_OBJECT

public:
    using Device::Device;

    // The models of this kind of source.
    virtual QStringList modelList() = 0;
    // The connection types it offers (canonical words).
    virtual QStringList commTypeList() = 0;
    // The stability band text of a model ("0.2").
    virtual void stabilityBand(QString model, QString &band) = 0;
    // The set-point range texts of a model.
    virtual void temperatureRange(QString model, QString &minimum, QString &maximum) = 0;
    // After open: switches the source into operation.
    virtual bool startSource() = 0;
    // The source's reading in degrees Celsius.
    virtual bool readTemperature(double &value) = 0;
    // Writes the set point and confirms it by reading it back.
    virtual bool setSetpoint(double temperature) = 0;
    // Asks whether the source is stable; false when it gave no usable answer
    // (`stable` is then left as it was).
    virtual bool readStability(bool &stable) = 0;
};

// The serial ports the system reports, appended to `ports`, the whole list
// then sorted; always true. The port list of the sources and the built-in
// reference standard.
bool calibrationSerialPorts(QStringList &ports);
