#pragma once
// Small helpers for coroutines on the Qt event loop.

#include <QCoreApplication>
#include <QCoroTask>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <functional>
#include <utility>

namespace quillane {

namespace detail {

// An action waiting for the end of the current frame.
class AfterFrameEvent final : public QEvent {
public:
    AfterFrameEvent(QObject* context, std::function<void()> action)
        : QEvent(eventType())
        , context(context)
        , bound(context != nullptr)
        , action(std::move(action))
    {
    }

    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    QPointer<QObject> context;
    bool bound;
    std::function<void()> action;
};

// Runs the waiting actions on the main thread.
class AfterFrameDispatcher final : public QObject {
public:
    static AfterFrameDispatcher* instance()
    {
        static QPointer<AfterFrameDispatcher> dispatcher;
        if (!dispatcher && QCoreApplication::instance())
            dispatcher = new AfterFrameDispatcher(QCoreApplication::instance());
        return dispatcher;
    }

protected:
    using QObject::QObject;

    bool event(QEvent* e) override
    {
        if (e->type() != AfterFrameEvent::eventType())
            return QObject::event(e);
        auto* waiting = static_cast<AfterFrameEvent*>(e);
        if (waiting->bound && !waiting->context)
            return true;
        try {
            waiting->action();
        } catch (...) {
            // Nothing may reach the event loop, and the console logs nothing.
        }
        return true;
    }
};

} // namespace detail

// Runs `action` after the current frame: on a later turn of the event loop,
// after the repaints already requested, and never once `context` is gone.
// Widgets post their repaint requests at low priority, so the action waits
// at that priority too (in order) instead of overtaking them. Main thread only.
inline void runAfterFrame(QObject* context, std::function<void()> action)
{
    if (!action)
        return;
    if (auto* dispatcher = detail::AfterFrameDispatcher::instance()) {
        QCoreApplication::postEvent(dispatcher, new detail::AfterFrameEvent(context, std::move(action)),
                                    Qt::LowEventPriority);
    }
}

// Starts a task that nobody awaits. Whatever it throws is swallowed here so
// that nothing reaches the event loop; `onError` may report it.
template <typename T>
void detach(QCoro::Task<T>&& task, std::function<void(std::exception_ptr)> onError = {})
{
    [](QCoro::Task<T> t, std::function<void(std::exception_ptr)> report) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            if (report)
                report(std::current_exception());
        }
    }(std::move(task), std::move(onError));
}

// Waits for `ms` milliseconds on the event loop. A zero or negative delay
// still yields once, so callers interleave the same way in tests.
QCoro::Task<> sleepFor(int ms);

} // namespace quillane
