#pragma once

#include "instruments/registercollection.h"

// The register base alone, as the benchmarks drive it against the kit's
// Modbus module: a read of two registers from 0x0010, and the address probe,
// in RTU framing or (tcpFraming, set before the open) Modbus TCP framing.
class BenchRegisterDriver : public RegisterCollection
{
public:
    BenchRegisterDriver()
        : RegisterCollection(ModelDescription{}, RegisterLink{RegisterFrame::Crc::LowFirst, 2, Timing::RegisterReplyWait,
                                                              Timing::CommOpenStateWait})
    {
    }
    bool readSerialNumber(QString &) override { return false; }
    bool tcpFraming = false;
    bool readTwo(QByteArray &reply, int tries = 1)
    {
        return transact(moduleAddress + QStringLiteral("0300100002"), ReplyShape::read(4), reply, tries);
    }
    bool probe() { return probeModuleAddress(); }

protected:
    bool learnAddress() override
    {
        framing.tcp = tcpFraming;
        return RegisterCollection::learnAddress();
    }
};
