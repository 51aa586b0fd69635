/*
 * Simulates the M420 on DeviceInfoSim::Module with RTU framing. It adds memory frames, marked by
 * 0x0B (read) or 0x09 (write) at offset 1, that read and write one byte image per socket.
 * requestLength, reply and corruptChecksum each test isMemoryFrame first and otherwise defer to
 * the base class. readOther serves six little-endian floats at 0x004B. Tests build images with
 * image(), seed them with setImage, read back with imageOf or doublesOf, and can queue replacement
 * memory answers or change the probe's data size.
 */
#include "m420sim.h"

#include "m580sim.h"

#include <QMutexLocker>
#include <QtEndian>
#include <cstring>

namespace M420Sim {

namespace {

constexpr quint8 kRead = 0x0B;
constexpr quint8 kWrite = 0x09;
constexpr quint16 kClock = 0x0020;
constexpr quint16 kValues = 0x004B;
constexpr int kValueCount = 6;       // floats in the value registers
constexpr int kImageHeader = 13;     // kind, sub-kind, text field, date
constexpr int kKeptBytes = 8;

DeviceInfoSim::Registers m420Registers()
{
    DeviceInfoSim::Registers r;
    r.address = 0x0016;
    r.filterCount = 0x0015;
    r.serialNumber = 0x0001;
    r.version = 0x001D;
    return r;
}

// A valid memory frame XORs to 0 over all its bytes, checksum included.
quint8 xorOf(const QByteArray &bytes)
{
    quint8 x = 0;
    for (const char b : bytes)
        x ^= quint8(b);
    return x;
}

} // namespace

Module::Module(quint8 address)
    : DeviceInfoSim::Module(address, Framing::Rtu, m420Registers())
    , m_values(kValueCount)
{
    addSet(kClock, 3);
    setSerialNumber("M420A00001");
    setVersion(0x01, 0x0a);
    // The other four floats are the sockets' resistances and two spares: a
    // reader taking the wrong ones shows.
    m_values = {0.0f, 110.5f, -1.0f, -2.0f, 2250.0f, 0.0f};
}

bool Module::isMemoryFrame(const QByteArray &bytes)
{
    // Only byte 1 decides, so this test runs before any register framing.
    return bytes.size() >= 2 && (quint8(bytes.at(1)) == kRead || quint8(bytes.at(1)) == kWrite);
}

QByteArray Module::memoryFrame(const QByteArray &body)
{
    // The length byte counts the body and the checksum, and the checksum makes the whole frame XOR
    // to 0, e.g. body 0B 01 00 gives 04 0B 01 00 0E.
    QByteArray out;
    out.append(char(body.size() + 1));
    out.append(body);
    out.append(char(xorOf(out)));
    return out;
}

int Module::requestLength(const QByteArray &pending)
{
    if (!isMemoryFrame(pending))
        return DeviceInfoSim::Module::requestLength(pending);
    const int total = quint8(pending.at(0)) + 1;
    return pending.size() >= total ? total : 0;
}

QByteArray Module::reply(const QByteArray &request)
{
    if (isMemoryFrame(request))
        return memoryReply(request);
    int probeBytes;
    {
        QMutexLocker lock(&m_mutex);
        probeBytes = m_probeBytes;
    }
    const QByteArray probe = QByteArray::fromHex("000300160001");
    // The probe matches on function, register and count whatever the address byte. With a probe
    // data size other than 2 it is answered here: the address, then zeros, e.g. size 1 gives 03 01
    // and the address. The size must be at least 1.
    if (probeBytes != 2 && request.size() == 8 && request.mid(1, 5) == probe.mid(1)) {
        QByteArray pdu;
        pdu.append(char(0x03));
        pdu.append(char(probeBytes));
        pdu.append(char(address()));
        pdu.append(QByteArray(probeBytes - 1, '\0'));
        return frame(pdu);
    }
    return DeviceInfoSim::Module::reply(request);
}

QByteArray Module::corruptChecksum(QByteArray reply)
{
    // A complete memory frame is corrupted by inverting its one checksum byte.
    if (isMemoryFrame(reply) && reply.size() == quint8(reply.at(0)) + 1) {
        reply[reply.size() - 1] = char(~quint8(reply.at(reply.size() - 1)));
        return reply;
    }
    return DeviceInfoSim::Module::corruptChecksum(reply);
}

QByteArray Module::memoryReply(const QByteArray &request)
{
    QMutexLocker lock(&m_mutex);
    // Every request is logged first, including those answered from the queue.
    m_memoryRequests << request;
    // Queued answers are used one per request, and an empty entry falls through to normal
    // handling.
    const QByteArray instead = m_memoryAnswers.isEmpty() ? QByteArray() : m_memoryAnswers.takeFirst();
    if (!instead.isEmpty())
        return instead;
    // A bad checksum, a frame under four bytes or a socket other than 1 or 2 gets no answer.
    if (xorOf(request) != 0 || request.size() < 4)
        return {};
    const quint8 socket = quint8(request.at(2));
    if (socket != 1 && socket != 2)
        return {};
    QByteArray &image = m_images[socket - 1];
    QByteArray body;
    if (quint8(request.at(1)) == kRead) {
        body.append(char(kRead));
        body.append(char(socket));
        // A socket with no image reads as a single zero byte.
        body.append(image.isEmpty() ? QByteArray(1, '\0') : image);
        return memoryFrame(body);
    }
    // The bytes between the socket and the checksum become the image, and the write is confirmed
    // with 09, socket, 00.
    image = request.mid(3, request.size() - 4);
    body.append(char(kWrite));
    body.append(char(socket));
    body.append('\0');
    return memoryFrame(body);
}

QByteArray Module::readOther(quint16 start, int count)
{
    // Only the exact read of all 12 value registers is served; anything else returns empty.
    if (start != kValues || count != 2 * kValueCount)
        return {};
    QByteArray data;
    for (const float v : qAsConst(m_values)) {
        quint32 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char le[4];
        qToLittleEndian(bits, le);
        data.append(le, 4);
    }
    return data;
}

void Module::setValue(int socket, float value)
{
    QMutexLocker lock(&m_mutex);
    // Socket 1 sets the first float and any other socket the last, leaving the four middle floats
    // untouched.
    m_values[socket == 1 ? 0 : kValueCount - 1] = value;
}

QByteArray Module::image(quint8 kind, quint8 subKind, const QVector<double> &doubles, const QByteArray &text,
                         const QByteArray &date, const QByteArray &kept)
{
    // Layout: kind, sub-kind, text padded or cut to 8 bytes, date to 3, the doubles, then the kept
    // bytes to 8.
    QByteArray out;
    out.append(char(kind));
    out.append(char(subKind));
    out.append(text.leftJustified(8, '\0', true));
    out.append(date.leftJustified(3, '\0', true));
    out.append(M580Sim::doubleBytes(doubles));
    out.append(kept.leftJustified(kKeptBytes, '\0', true));
    return out;
}

void Module::setImage(int socket, const QByteArray &image)
{
    // socket must be 1 or 2.
    QMutexLocker lock(&m_mutex);
    m_images[socket - 1] = image;
}

QByteArray Module::imageOf(int socket) const
{
    QMutexLocker lock(&m_mutex);
    return m_images[socket - 1];
}

QVector<double> Module::doublesOf(int socket) const
{
    const QByteArray image = imageOf(socket);
    // Drops the 13-byte header and the 8 kept bytes; an image shorter than 21 bytes gives no
    // doubles.
    if (image.size() < kImageHeader + kKeptBytes)
        return {};
    return M580Sim::doublesOf(image.mid(kImageHeader, image.size() - kImageHeader - kKeptBytes));
}

void Module::answerMemoryRequests(const QList<QByteArray> &answers)
{
    QMutexLocker lock(&m_mutex);
    m_memoryAnswers = answers;
}

void Module::setProbeDataBytes(int count)
{
    QMutexLocker lock(&m_mutex);
    m_probeBytes = count;
}

QList<QByteArray> Module::memoryRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_memoryRequests;
}

} // namespace M420Sim
