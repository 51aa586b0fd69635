#pragma once

#include "instruments/comm.h"
#include "instruments/fluke/fluketiming.h"
#include "instruments/textlinecollection.h"

// A text-line driver for exercising the driver base: the text-line base's
// open, close, line reader and line writer (with the Fluke pause), nothing of
// its own but the identification query.
class LineDriver : public TextLineCollection
{
public:
    LineDriver()
        : TextLineCollection(ModelDescription{}, TextLink{Timing::TextReplyWait, Timing::TextCommandPause, Timing::FlukeOpenStateWait})
    {
    }

    bool readSerialNumber(QString &serialNumber) override { return query(QStringLiteral("*IDN?\r\n"), serialNumber); }

    Comm *transport() const { return comm; }
    QByteArray buffer() { return receiveBuffer(); }
};
