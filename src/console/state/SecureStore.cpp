#include "console/state/SecureStore.h"

#include <coroutine>
#include <memory>
#include <utility>

namespace quillane {

namespace {

// The answer of one plug-in request. The plug-in may answer at once (inside
// the request) or later on the event loop; both resume the waiting coroutine.
template <class T>
class Answer {
public:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

    // The callback for the plug-in. It holds only the shared state, so a late
    // answer after the waiter has gone touches nothing else.
    auto deliver() const
    {
        return [state = m_state](auto&&... args) {
            if (state->value)
                return; // a second answer is ignored
            state->value.emplace(std::forward<decltype(args)>(args)...);
            if (auto waiter = std::exchange(state->waiter, nullptr))
                waiter.resume();
        };
    }

    bool await_ready() const noexcept { return m_state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    T await_resume() { return std::move(*m_state->value); }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

using Status = KeychainPlugin::Status;

KeychainPlugin& pluginOrFail(KeychainPlugin* plugin)
{
    if (!plugin)
        throw SecureStoreError("No secure store is available.");
    return *plugin;
}

void check(Status status)
{
    if (status == Status::failed)
        throw SecureStoreError("The secure store refused the request.");
}

} // namespace

SecureStore::SecureStore(KeychainPlugin* plugin)
    : m_plugin(plugin)
{
}

QCoro::Task<std::optional<QString>> SecureStore::read(QString key)
{
    KeychainPlugin& plugin = pluginOrFail(m_plugin);
    Answer<std::pair<Status, QString>> answer;
    auto deliver = answer.deliver();
    plugin.read(key, [deliver](Status status, QString value) mutable { deliver(status, std::move(value)); });
    auto [status, value] = co_await answer;
    check(status);
    if (status == Status::notFound)
        co_return std::nullopt;
    co_return value;
}

QCoro::Task<> SecureStore::write(QString key, QString value)
{
    KeychainPlugin& plugin = pluginOrFail(m_plugin);
    Answer<Status> answer;
    auto deliver = answer.deliver();
    plugin.write(key, value, [deliver](Status status) mutable { deliver(status); });
    check(co_await answer);
}

QCoro::Task<> SecureStore::remove(QString key)
{
    KeychainPlugin& plugin = pluginOrFail(m_plugin);
    Answer<Status> answer;
    auto deliver = answer.deliver();
    plugin.remove(key, [deliver](Status status) mutable { deliver(status); });
    const Status status = co_await answer;
    if (status != Status::notFound)
        check(status);
}

} // namespace quillane
