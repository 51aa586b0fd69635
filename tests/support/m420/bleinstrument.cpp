/*
 * Makes a Bluetooth LE responder that buffers written bytes across calls in a mutex-guarded
 * Pending shared by every copy of the closure. It cuts each complete request by the instrument's
 * requestLength, answers it, and splits each reply into notifications of notifyBytes.
 */
#include "bleinstrument.h"

#include <QMutex>
#include <QMutexLocker>

namespace BleSim {

FakeBleBackend::Responder responder(std::shared_ptr<Sim::Instrument> instrument, int notifyBytes)
{
    struct Pending {
        QMutex mutex;
        QByteArray bytes;
    };
    auto pending = std::make_shared<Pending>();
    return [instrument, pending, notifyBytes](const QByteArray &written) {
        QMutexLocker lock(&pending->mutex);
        pending->bytes.append(written);
        QList<QByteArray> notifications;
        for (;;) {
            // 0 waits for more bytes, and a negative n drops -n leading bytes the instrument
            // cannot frame, then tries again.
            const int n = instrument->requestLength(pending->bytes);
            if (n == 0 || pending->bytes.isEmpty())
                break;
            if (n < 0) {
                pending->bytes.remove(0, -n);
                continue;
            }
            const QByteArray reply = instrument->reply(pending->bytes.left(n));
            pending->bytes.remove(0, n);
            for (int at = 0; at < reply.size(); at += notifyBytes)
                notifications << reply.mid(at, notifyBytes);
        }
        return notifications;
    };
}

} // namespace BleSim
