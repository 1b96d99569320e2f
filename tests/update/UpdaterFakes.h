#pragma once
// Stand-ins for the updater's collaborators: an update store whose answers
// the test gives one by one, an installer whose steps the test can hold or
// fail, and a fixture that builds an updater around them.

#include "ManifestSigner.h"

#include "update/InstallSteps.h"
#include "update/Updater.h"

#include <QCoroTask>
#include <QStringList>
#include <QTemporaryDir>

#include <coroutine>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

namespace quillane::test {

// A wait that ends when the test says so, with a value or a failure.
template <typename T>
class Pending {
public:
    struct State {
        std::optional<T> value;
        std::exception_ptr failure;
        std::coroutine_handle<> waiter;
        bool done() const { return value.has_value() || failure; }
    };

    Pending() : m_state(std::make_shared<State>()) {}

    bool settled() const { return m_state->done(); }
    void resolve(T value)
    {
        m_state->value = std::move(value);
        wake();
    }
    void fail(std::exception_ptr failure)
    {
        m_state->failure = std::move(failure);
        wake();
    }

    // Awaits the outcome.
    static QCoro::Task<T> wait(std::shared_ptr<State> state)
    {
        // The awaiter is a named local holding a plain pointer: the frame's
        // parameter keeps the state alive.
        struct Awaiter {
            State* state;
            bool await_ready() const { return state->done(); }
            void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
            T await_resume()
            {
                if (state->failure)
                    std::rethrow_exception(state->failure);
                return *state->value;
            }
        };
        Awaiter awaiter{state.get()};
        T value = co_await awaiter;
        co_return value;
    }
    const std::shared_ptr<State>& state() const { return m_state; }

private:
    void wake()
    {
        if (auto waiter = std::exchange(m_state->waiter, {}))
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};

// The update store: every fetch waits until the test answers it, unless an
// answer has been given in advance for all fetches.
class FakeUpdateStore {
public:
    FakeUpdateStore();
    // Both fail every fetch still held by the store they end, so that no
    // check is left waiting.
    ~FakeUpdateStore();
    FakeUpdateStore& operator=(FakeUpdateStore&& other) noexcept;

    UpdaterSetup::Fetch fetcher();

    // Every fetch from now on ends at once with this text (or failure).
    void answerAlways(const QString& text);
    void failAlways(std::exception_ptr failure);
    // Fetches are held until `answer` or `fail` (the default).
    void holdFetches();

    int fetchCount() const;
    // The oldest held fetch that has not been answered, if any.
    bool holding() const;
    void answer(const QString& text);
    void fail(std::exception_ptr failure);

    struct Shared;

private:
    void failHeld();

    std::shared_ptr<Shared> m_shared;
};

// The installer: records every step and completes it at once, unless the
// test fails it or holds it (then it waits for `release`).
class FakeInstaller {
public:
    FakeInstaller();
    // Both fail a held step of the installer they end, so that no
    // installation is left waiting.
    ~FakeInstaller();
    FakeInstaller& operator=(FakeInstaller&& other) noexcept;

    InstallStepsFactory factory();

    // "download 11", "unpack <archive>", "check <app> 11", "handOff <cur> <new>".
    QStringList calls() const;
    // Bytes received to report during the download, one report each.
    void reportDuringDownload(std::vector<qint64> received);
    void failAt(const QString& step, std::exception_ptr failure);
    void holdAt(const QString& step);
    bool held() const;
    void release();

    struct Shared;

private:
    void failHeld();

    std::shared_ptr<Shared> m_shared;
};

// A manifest text signed by `signer`, with this application's entry
// offering `latestBuild` and optional extra entry fields.
QString signedManifest(const ManifestSigner& signer, qint64 latestBuild, qint64 seq = 5,
                       const nlohmann::json& extraEntryFields = nlohmann::json::object());

// A temporary application bundle whose folder can be written, so that it
// has no location problem: <tmp>/Applications/Quillane.app/Contents/MacOS/Quillane.
struct TemporaryBundle {
    QTemporaryDir root;
    QString appPath() const;
    QString executablePath() const;
};

} // namespace quillane::test
