#include "delay.h"

#include <QElapsedTimer>
#include <QThread>

void delayMs(quint32 ms)
{
    if (ms == 0)
        return;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const qint64 left = qint64(ms) - timer.elapsed();
        if (left <= 0)
            return;
        // Short slices keep the wake-up close to the deadline.
        QThread::msleep(quint32(qMin<qint64>(left, 5)));
    }
}
