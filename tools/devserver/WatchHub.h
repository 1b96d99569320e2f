#pragma once
// The change events of the server, kept in order, for the open change
// streams to follow. Thread-safe.

#include "wire/Wire.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace quillane::devserver {

class WatchHub {
public:
    // The position of the next event: a stream opened now starts there.
    size_t position() const;
    void publish(cv1::ChangeEvent event);

    // Waits until an event after `position` exists, the hub closes, or
    // `timeout` passes; returns the events from `position` on (and moves
    // it past them). Empty on time-out and after close.
    std::vector<cv1::ChangeEvent> next(size_t& position, std::chrono::milliseconds timeout);

    void close();
    bool closed() const;
    // Wakes every waiting stream so that it checks its session again.
    void wake();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_signal;
    std::vector<cv1::ChangeEvent> m_events;
    bool m_closed = false;
    unsigned m_wakes = 0;
};

} // namespace quillane::devserver
