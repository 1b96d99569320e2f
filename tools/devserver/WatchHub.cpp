/*
 * Keeps every published event in one growing vector under a mutex. Each reader holds its own index
 * into it, so readers never take events from one another. publish, close and wake each notify the
 * single condition variable.
 */
#include "tools/devserver/WatchHub.h"

namespace quillane::devserver {

size_t WatchHub::position() const
{
    std::lock_guard lock(m_mutex);
    return m_events.size();
}

void WatchHub::publish(cv1::ChangeEvent event)
{
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    m_signal.notify_all();
}

std::vector<cv1::ChangeEvent> WatchHub::next(size_t& position, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Saving the wake count lets wake() end the wait without a new event; next then returns an
    // empty vector.
    const unsigned wakes = m_wakes;
    m_signal.wait_for(lock, timeout,
                      [&] { return m_closed || m_wakes != wakes || m_events.size() > position; });
    if (m_closed || m_events.size() <= position)
        return {};
    std::vector<cv1::ChangeEvent> events(m_events.begin() + std::ptrdiff_t(position), m_events.end());
    position = m_events.size();
    return events;
}

void WatchHub::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_signal.notify_all();
}

bool WatchHub::closed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

void WatchHub::wake()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_wakes;
    }
    m_signal.notify_all();
}

} // namespace quillane::devserver
