#pragma once
// The completion queue of the console's calls, served by one thread of its
// own.
//
// Every call completes here instead of on the library's callback queue.
// That queue is served by several threads, and completions that end
// together (a reply's headers, its message, the end of the stream and the
// status usually arrive in one packet) wake one thread after another, each
// handing the next completion on: most of a small call's thread switches.
// One thread takes them in turn without waking anybody.

#include <grpcpp/completion_queue.h>

#include <memory>
#include <thread>

namespace quillane::rpc {

// What a call asks the queue to do when one of its operations completes:
// the tag of the operation. Runs on the queue's thread.
class QueueStep {
public:
    virtual void completed(bool ok) = 0;

protected:
    ~QueueStep() = default;
};

class CallQueue {
public:
    // The queue shared by every call: made on first use, ended (its thread
    // joined) when nothing holds it any more.
    static std::shared_ptr<CallQueue> shared();

    ~CallQueue();
    CallQueue(const CallQueue&) = delete;
    CallQueue& operator=(const CallQueue&) = delete;

    // Tags given to it must be QueueSteps.
    grpc::CompletionQueue* queue() const { return m_queue.get(); }

private:
    CallQueue();

    std::shared_ptr<grpc::CompletionQueue> m_queue;
    std::thread m_thread;
};

} // namespace quillane::rpc
