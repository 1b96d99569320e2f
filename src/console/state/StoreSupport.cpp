#include "console/state/StoreSupport.h"

#include "console/state/NumberParsing.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quillane {

namespace {

// One thread that runs releases in the order they were handed over. It is
// made on first use and drained and joined when the process exits.
class Releaser {
public:
    Releaser()
        : m_thread([this] { run(); })
    {
    }

    ~Releaser()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
        s_gone = true;
    }

    static Releaser* instance()
    {
        if (s_gone)
            return nullptr;
        static Releaser releaser;
        return &releaser;
    }

    void post(std::function<void()> release)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(release));
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return; // stopping, and everything handed over is done
            std::function<void()> release = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            try {
                release();
            } catch (...) {
                // Destructors do not throw; nothing may end this thread early.
            }
            release = nullptr; // what the release captured goes here too
            lock.lock();
        }
    }

    static inline std::atomic<bool> s_gone = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::thread m_thread; // last: it starts once the rest is ready
};

} // namespace

void releaseElsewhere(std::function<void()> release)
{
    if (!release)
        return;
    if (Releaser* releaser = Releaser::instance())
        releaser->post(std::move(release));
    else
        release();
}

ApiError storeGone()
{
    return ApiError(grpc::StatusCode::CANCELLED, ApiError::statusName(grpc::StatusCode::CANCELLED));
}

qint32 wireNumber(qint64 value)
{
    if (!fitsWireNumber(value))
        throw ApiError(grpc::StatusCode::INVALID_ARGUMENT, QStringLiteral("The number %1 is out of range.").arg(value));
    return qint32(value);
}

} // namespace quillane
