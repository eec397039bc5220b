#include "data/LockWait.h"

#include <QSqlDriver>
#include <QVariant>

#include <ibase.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace taven {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::int64_t> g_limitMs{4000};

// One thread for the process: it sleeps until the earliest deadline of the
// writes under way and cancels those still running then. Arming costs a
// lock of a mutex; the thread is woken only when it has nothing to wait for
// or the new deadline comes before the one it sleeps towards.
class Watcher {
public:
    static Watcher& instance()
    {
        static Watcher watcher;
        return watcher;
    }

    std::uint64_t arm(isc_db_handle handle, Clock::time_point deadline)
    {
        std::lock_guard lock(m_mutex);
        const std::uint64_t id = ++m_lastId;
        m_entries.emplace(id, Entry{handle, deadline, false});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
        if (m_idle || deadline < m_wakeAt)
            m_wake.notify_one();
        return id;
    }

    void disarm(std::uint64_t id)
    {
        std::lock_guard lock(m_mutex);
        m_entries.erase(id);
    }

    bool cancelled(std::uint64_t id)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(id);
        return it != m_entries.end() && it->second.cancelled;
    }

private:
    struct Entry {
        isc_db_handle handle;
        Clock::time_point deadline;
        bool cancelled;
    };

    Watcher() = default;
    ~Watcher()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_one();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

    void loop()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (auto& [id, e] : m_entries) {
                if (e.cancelled)
                    continue;
                if (e.deadline <= now) {
                    // The statement fails with "operation was cancelled"; an
                    // attachment with nothing running answers that there is
                    // nothing to cancel and is left as it was.
                    ISC_STATUS_ARRAY status{};
                    isc_db_handle handle = e.handle;
                    fb_cancel_operation(status, &handle, fb_cancel_raise);
                    e.cancelled = true;
                } else if (e.deadline < next) {
                    next = e.deadline;
                }
            }
            m_wakeAt = next;
            m_idle = next == Clock::time_point::max();
            if (m_idle)
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::uint64_t, Entry> m_entries;
    std::uint64_t m_lastId = 0;
    Clock::time_point m_wakeAt = Clock::time_point::max();
    bool m_idle = true;
    bool m_stop = false;
    std::thread m_thread;
};

bool attachmentOf(const QSqlDatabase& db, isc_db_handle& handle)
{
    if (!db.isValid() || !db.isOpen() || !db.driver())
        return false;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || v.metaType() != QMetaType::fromType<isc_db_handle>())
        return false;
    handle = *static_cast<const isc_db_handle*>(v.constData());
    return handle != 0;
}

} // namespace

std::chrono::milliseconds lockWaitLimit() { return std::chrono::milliseconds(g_limitMs.load()); }

void setLockWaitLimit(std::chrono::milliseconds limit) { g_limitMs.store(limit.count()); }

BoundedLockWait::BoundedLockWait(const QSqlDatabase& db)
{
    isc_db_handle handle = 0;
    if (attachmentOf(db, handle))
        m_id = Watcher::instance().arm(handle, Clock::now() + lockWaitLimit());
}

BoundedLockWait::~BoundedLockWait()
{
    if (m_id)
        Watcher::instance().disarm(m_id);
}

bool BoundedLockWait::cancelled() const { return m_id && Watcher::instance().cancelled(m_id); }

void BoundedLockWait::fail(const QSqlError& error, const QString& prefix) const
{
    if (cancelled())
        throw RowLockedError(prefix + QStringLiteral("запись занята другим пользователем (ожидание прервано через %1 с)")
                                          .arg(double(lockWaitLimit().count()) / 1000.0));
    if (isRowConflict(error))
        throw RowLockedError(prefix + QStringLiteral("запись изменена другим пользователем: ") + error.text());
    throw DataError(prefix + error.text());
}

bool isRowConflict(const QSqlError& error)
{
    const QString text = error.text();
    for (const char* sign : {"update conflicts with concurrent update", "deadlock", "lock conflict"})
        if (text.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace taven
