/*
 * Turns the keychain plug-in's callback requests into awaitable tasks: each call takes the
 * plug-in, sends the request with a callback that delivers into a FirstAnswer, awaits that answer,
 * and raises SecureStoreError on a failed status.
 */
#include "console/state/SecureStore.h"

#include "console/state/FirstAnswer.h"

#include <utility>

namespace quillane {

namespace {

using Status = KeychainPlugin::Status;

// A null plug-in throws here, before any request is sent.
KeychainPlugin& pluginOrFail(KeychainPlugin* plugin)
{
    if (!plugin)
        throw SecureStoreError("No secure store is available.");
    return *plugin;
}

// Only `failed` raises; `notFound` is left for each caller to interpret.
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
    // The plug-in may answer at once (inside the request) or later on the
    // event loop; both resume this coroutine.
    FirstAnswer<std::pair<Status, QString>> answer;
    // The deliverer exists before the request, so an answer given inside the request call still
    // reaches the awaited answer.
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
    FirstAnswer<Status> answer;
    auto deliver = answer.deliver();
    plugin.write(key, value, [deliver](Status status) mutable { deliver(status); });
    check(co_await answer);
}

QCoro::Task<> SecureStore::remove(QString key)
{
    KeychainPlugin& plugin = pluginOrFail(m_plugin);
    FirstAnswer<Status> answer;
    auto deliver = answer.deliver();
    plugin.remove(key, [deliver](Status status) mutable { deliver(status); });
    const Status status = co_await answer;
    // A missing key counts as deleted, not as a refusal.
    if (status != Status::notFound)
        check(status);
}

} // namespace quillane
