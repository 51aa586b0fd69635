// The transport's Bluetooth LE side (instruments/bletransport.h), served by the
// shared link.
#include "instruments/bletransport.h"

#include "blelink.h"

namespace {

class SharedLinkTransport : public BleTransport::Link, public BleLinkClient {
public:
    ~SharedLinkTransport() override { BleLink::shared().close(this); }

    Outcome connect(const QString &deviceName, const Events &events) override
    {
        m_events = events;
        // A name without a known device id fails at once, like any other
        // failed connect, so the driver does not wait out its poll.
        return BleLink::shared().connect(deviceName, this) == BleLink::ConnectResult::Connected ? Outcome::Connected
                                                                                              : Outcome::Failed;
    }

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
};

} // namespace

namespace BleTransport {

void transportCreated()
{
    // Nothing to reset: readiness belongs to each link, and every scan starts
    // from empty lists, so a new transport leaves other transports' links alone.
}

bool deviceNames(QStringList &names)
{
    return BleLink::shared().deviceNames(names);
}

std::unique_ptr<Link> createLink()
{
    return std::make_unique<SharedLinkTransport>();
}

} // namespace BleTransport
