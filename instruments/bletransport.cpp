// The transport's Bluetooth LE side (bletransport.h), served by the shared link
// of the Bluetooth layer.
#include "bletransport.h"

#include "ble/blelink.h"

namespace {

class SharedLinkTransport : public BleTransport::Link, public BleLinkClient {
public:
    ~SharedLinkTransport() override { BleLink::shared().close(this); }

    Outcome connect(const QString &deviceName, const Events &events) override
    {
        m_events = events;
        // A name without a known device id fails at once, like any other
        // failed connect, so the driver does not wait out its poll.
        return BleLink::shared().connect(deviceName, this, m_cancel) == BleLink::ConnectResult::Connected
                   ? Outcome::Connected
                   : Outcome::Failed;
    }

    void abort() override { m_cancel->cancel(); }

    bool write(const QByteArray &data) override { return BleLink::shared().write(this, data); }

    void close() override { BleLink::shared().close(this); }

    // BleLinkClient
    void bleReceived(const QByteArray &bytes) override
    {
        if (m_events.received)
            m_events.received(bytes);
    }
    void bleLinkLost() override
    {
        if (m_events.connectionChanged)
            m_events.connectionChanged(false);
    }

private:
    Events m_events;
    const std::shared_ptr<BleCancel> m_cancel = std::make_shared<BleCancel>();
};

} // namespace

namespace BleTransport {

bool deviceNames(QStringList &names)
{
    return BleLink::shared().deviceNames(names);
}

std::unique_ptr<Link> createLink()
{
    return std::make_unique<SharedLinkTransport>();
}

} // namespace BleTransport
