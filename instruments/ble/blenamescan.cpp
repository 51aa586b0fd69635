/*
 * Runs BleLink::deviceNames on a new QThread for each start() and hands the result back through a
 * queued finished() signal. Before making the next thread, the previous one is joined and deleted.
 * The destructor joins the last thread, so the lambda's `this` stays valid while the scan runs.
 */
#include "blenamescan.h"

#include "blelink.h"

BleNameScan::BleNameScan(QObject *parent) : QObject(parent) {}

BleNameScan::~BleNameScan()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool BleNameScan::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool BleNameScan::start(BleLink &link, int durationMs)
{
    if (isRunning())
        return false;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
    m_thread = QThread::create([this, &link, durationMs] {
        QStringList names;
        const bool ok = link.deviceNames(names, durationMs);
        // Queued to this object's thread; dropped if the object is gone by then.
        QMetaObject::invokeMethod(
            this, [this, ok, names] { emit finished(ok, names); }, Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("bluetooth scan"));
    m_thread->start();
    return true;
}
