#pragma once

#include "instruments/collectionempty.h"
#include "instruments/comm.h"
#include "store/timing.h"

// A text-line driver for exercising the driver base: the empty driver's lists
// with the shared open, close, line reader, line writer and identification.
class LineDriver : public CollectionEmpty
{
public:
    qint64 stateWaitMs = 1200;

    bool open(QString commType, QString address, QString baudOrPort) override
    {
        return openLink(commType, address, baudOrPort, stateWaitMs);
    }
    bool close() override { return closeAndWait(); }
    bool readReply(QString &reply) override { return readTextLine(reply, Timing::ms(Timing::TextReplyWait)); }
    bool sendCommand(QString command) override { return sendTextCommand(command); }
    bool readSerialNumber(QString &serialNumber) override { return identify(serialNumber); }

    Comm *transport() const { return comm; }
    QByteArray buffer() { return receiveBuffer(); }
};
