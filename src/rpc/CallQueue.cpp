#include "rpc/CallQueue.h"

#include <mutex>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace quillane::rpc {

namespace {

// Runs each completion's step until the queue is shut down and drained.
// Holds the queue itself: the CallQueue may end on this thread, from one
// of the steps.
void serve(std::shared_ptr<grpc::CompletionQueue> queue)
{
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "rpc-calls");
#endif
    void* tag = nullptr;
    bool ok = false;
    while (queue->Next(&tag, &ok))
        static_cast<QueueStep*>(tag)->completed(ok);
}

} // namespace

std::shared_ptr<CallQueue> CallQueue::shared()
{
    static std::mutex guard;
    static std::weak_ptr<CallQueue> current;
    const std::lock_guard lock(guard);
    std::shared_ptr<CallQueue> queue = current.lock();
    if (!queue) {
        queue.reset(new CallQueue());
        current = queue;
    }
    return queue;
}

CallQueue::CallQueue() : m_queue(std::make_shared<grpc::CompletionQueue>()), m_thread(serve, m_queue) {}

CallQueue::~CallQueue()
{
    // Nothing is queued any more: every call holds its queue until its last
    // operation completed.
    m_queue->Shutdown();
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach(); // ended by one of its own steps; it drains and stops
    else
        m_thread.join();
}

} // namespace quillane::rpc
