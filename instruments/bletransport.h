#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The Bluetooth LE side of the transport. Comm knows Bluetooth only through the
// interface BleTransport::Link and the two functions below, which
// bletransport.cpp serves with the shared link of the Bluetooth layer
// (instruments/ble).
//
// Bluetooth state is process-wide (one device connected at a time, shared by
// every transport); how the layer keeps it is its own affair.
namespace BleTransport {

class Link
{
public:
    enum class Outcome {
        Connected, // link set up; the transport reports true
        Failed,    // the transport reports false and destroys the link
    };

    // Callbacks into the owning transport. Both may be called on any thread, but
    // never after close() has returned or the link has been destroyed.
    struct Events {
        std::function<void(const QByteArray &)> received; // bytes notified by the device
        std::function<void(bool)> connectionChanged;       // the device connected (true) or was lost (false)
    };

    virtual ~Link() = default;

    // Connects to the device advertising under `deviceName`. Called on the
    // transport thread; blocks that thread while the platform answers, until
    // abort().
    virtual Outcome connect(const QString &deviceName, const Events &events) = 0;
    // Any thread: a connect in progress, or the next one, fails at once.
    virtual void abort() = 0;
    // Starts writing the bytes; false when the link is not set up or the write
    // failed at once (the transport then reports false). Transport thread.
    virtual bool write(const QByteArray &data) = 0;
    // Releases the device. Transport thread; the transport destroys the link right after.
    virtual void close() = 0;
};

// Scans (blocking the caller) and appends the names the user can pick; false
// when no scan was possible.
bool deviceNames(QStringList &names);
// A new, unconnected link.
std::unique_ptr<Link> createLink();

} // namespace BleTransport
