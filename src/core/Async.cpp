/*
 * Implements sleepFor by awaiting a single-shot timer, with negative delays clamped to zero.
 */
#include "core/Async.h"

#include <QCoroTimer>
#include <chrono>

namespace quillane {

QCoro::Task<> sleepFor(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(std::max(ms, 0)));
    co_await timer;
}

} // namespace quillane
