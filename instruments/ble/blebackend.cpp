#include "blebackend.h"

#include <QMutexLocker>

// Hooks are copied under the lock and run outside it, so a hook may destroy a Watch or call
// cancelled() without deadlocking. Only the first cancel runs them.
void BleCancel::cancel()
{
    std::map<int, std::function<void()>> hooks;
    {
        QMutexLocker locker(&m_lock);
        if (m_cancelled)
            return;
        m_cancelled = true;
        hooks = m_hooks;
    }
    for (auto &hook : hooks)
        hook.second();
}

bool BleCancel::cancelled() const
{
    QMutexLocker locker(&m_lock);
    return m_cancelled;
}

BleCancel::Watch BleCancel::watch(std::function<void()> onCancel)
{
    {
        QMutexLocker locker(&m_lock);
        if (!m_cancelled) {
            const int id = m_next++;
            m_hooks.emplace(id, std::move(onCancel));
            return Watch(this, id);
        }
    }
    // Already cancelled: the hook runs at once, outside the lock, and the returned empty Watch
    // removes nothing.
    onCancel();
    return Watch();
}

BleCancel::Watch::~Watch()
{
    if (!m_owner)
        return;
    QMutexLocker locker(&m_owner->m_lock);
    m_owner->m_hooks.erase(m_id);
}
