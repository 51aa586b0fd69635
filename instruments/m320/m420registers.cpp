/*
 * Packs and unpacks the M420's register data: the register numbers the shared identity code uses,
 * the six clock bytes, the two socket temperatures from the value registers, and the framing test
 * for incoming register replies. Each function works on bytes alone and sends nothing.
 * checkRegisterReply can be asked again as more bytes arrive, and NeedMore turns into Complete
 * once the frame's full length is present.
 */
#include "instruments/m320/m420registers.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace M420 {

namespace {

constexpr int kSocket2Value = 20; // byte of socket 2's float in the value registers

// Copies the four little-endian bytes at `at` into a float's bits, so the result does not depend
// on the host byte order; socketValues calls it only after checking for 24 bytes, so offsets 0 and
// 20 stay in range.
float floatLE(const QByteArray &data, int at)
{
    const quint32 bits = qFromLittleEndian<quint32>(data.constData() + at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

DeviceInfo::RegisterTable deviceInfoRegisters()
{
    DeviceInfo::RegisterTable t;
    t.moduleAddress = Reg::Address;
    t.filterCount = Reg::FilterCount;
    t.serialNumber = Reg::SerialNumber;
    t.version = Reg::Version;
    return t;
}

bool clockData(const QDateTime &time, QByteArray &data)
{
    if (!time.isValid())
        return false;
    const QDate d = time.date();
    const QTime t = time.time();
    // The register holds the year as one byte counted from 2000: 2000 gives 0 and 2255 gives 255,
    // while 1999 gives -1 and is refused.
    const int year = d.year() - 2000;
    if (year < 0 || year > 255)
        return false;
    // The buffer is cleared only after the time is known to fit, so a refused time leaves `data`
    // as it was.
    data.clear();
    for (int v : {year, d.month(), d.day(), t.hour(), t.minute(), t.second()})
        data.append(char(v));
    return true;
}

bool socketValues(const QByteArray &data, float &socket1, float &socket2)
{
    // Twelve registers make 24 data bytes; any other size, shorter or longer, is refused before
    // either float is read.
    if (data.size() != 2 * Reg::ValueRegisters)
        return false;
    socket1 = floatLE(data, 0);
    socket2 = floatLE(data, kSocket2Value);
    return true;
}

ReplyCheck checkRegisterReply(const QByteArray &bytes, int unit)
{
    ReplyCheck check;
    if (bytes.size() < 3)
        return check;
    // A negative unit, such as -1 while the address is unknown, skips the address check.
    if (unit >= 0 && quint8(bytes.at(0)) != unit) {
        check.status = ReplyCheck::Rejected;
        return check;
    }
    int length = 0;
    switch (quint8(bytes.at(1))) {
    case 0x03:
    case 0x10:
        // Read and multiple-write replies are address, function, count byte, data and a two-byte
        // CRC; a count of 24 gives 3 + 24 + 2 = 29 bytes.
        length = 3 + quint8(bytes.at(2)) + 2;
        break;
    case 0x06:
        length = 8;
        break;
    default:
        check.status = ReplyCheck::Rejected;
        return check;
    }
    // Complete reports only the frame's own length, so any bytes after it are not counted.
    if (bytes.size() >= length) {
        check.status = ReplyCheck::Complete;
        check.length = length;
    }
    return check;
}

} // namespace M420
