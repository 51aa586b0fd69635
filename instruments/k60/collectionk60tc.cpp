/*
 * Builds the K60_TC driver on its protocol-table row, with the module's own reply and probe waits
 * and longest wire frame. It also strips the CRC from every reply, and sends the thermocouple-type
 * write through the same send path the table uses.
 */
#include "instruments/k60/collectionk60tc.h"

#include "instruments/k60/k60timing.h"

#include <QDebug>

CollectionK60_TC::CollectionK60_TC(const ModelDescription &model)
    : ProtocolCollection(model, K60TC::ProtocolTable,
                         RegisterLink{RegisterFrame::Crc::LowFirst, 2, Timing::K60TcReplyWait,
                                      Timing::CommOpenStateWait, 0x0001, RegisterFrame::LongestWireFrame,
                                      Timing::K60TcProbeWait},
                         K60TC::settingsRegisters(), DeviceInfo::HexCase::Upper)
{
}

bool CollectionK60_TC::readReply(QString &reply)
{
    // The module frames every reply with a CRC, over TCP as well.
    if (!DeviceInfoCollection::readReply(reply))
        return false;
    // The last four hex characters are the two CRC bytes, so a reply such as "0103020001ABCD" is
    // handed on as "0103020001".
    reply = reply.left(reply.size() - 4).toUpper();
    return true;
}

bool CollectionK60_TC::writeTcType(const QString &letter)
{
    // Without a learned module address nothing is sent and the write fails.
    if (!haveAddress())
        return false;
    Protocol::Write write;
    if (!K60TC::typeWrite(letter, write)) {
        qWarning().noquote() << QStringLiteral("热电偶类型无效：") + letter;
        return false;
    }
    return send(write);
}
