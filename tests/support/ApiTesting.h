#pragma once
// Helpers for tests of code that talks to the servers: awaiting a failure,
// and a signals receiver that records what the channels hand over.

#include "rpc/ApiError.h"
#include "support/Wait.h"
#include "update/ServerSignals.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace quillane::test {

// Awaits `task` and returns the ApiError it failed with; fails the test
// when it succeeds or fails otherwise.
template <typename T>
ApiError failureOf(QCoro::Task<T>&& task, int timeoutMs = defaultWaitMs)
{
    try {
        await(std::move(task), timeoutMs);
    } catch (const ApiError& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "failed with something else: " << other.what();
        return ApiError(-1, QString());
    }
    ADD_FAILURE() << "the operation succeeded";
    return ApiError(-1, QString());
}

// Installed for its lifetime; records every hand-over and checks that it
// arrives on the main thread.
class RecordingReceiver : public ServerSignalsReceiver {
public:
    RecordingReceiver() { ServerSignalsReceiver::install(this); }
    ~RecordingReceiver() override
    {
        if (ServerSignalsReceiver::installed() == this)
            ServerSignalsReceiver::install(nullptr);
    }

    void noteSignals(const ServerSignals& found) override
    {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        received.push_back(found);
    }

    std::vector<ServerSignals> received;
};

} // namespace quillane::test
