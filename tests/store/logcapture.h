/*
 * Installs a Qt message handler for as long as the object lives, appending every message, of any
 * type, to a mutex-guarded list, and puts the previous handler back on destruction; messages go to
 * whichever capture was built last, through one static pointer.
 */
#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Collects the debug and warning lines written while it lives.
class LogCapture
{
public:
    LogCapture() { s_current = this, s_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture()
    {
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    QStringList lines() const
    {
        QMutexLocker lock(&m_lock);
        return m_lines;
    }
    void clear()
    {
        QMutexLocker lock(&m_lock);
        m_lines.clear();
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (LogCapture *c = s_current) {
            // The lock lets messages from other threads arrive while lines() or clear() runs.
            QMutexLocker lock(&c->m_lock);
            c->m_lines << message;
        }
    }
    mutable QMutex m_lock;
    QStringList m_lines;
    static inline LogCapture *s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};
