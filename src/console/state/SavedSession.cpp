#include "console/state/SavedSession.h"

#include "rpc/RpcCall.h"

#include <nlohmann/json.hpp>

namespace quillane {

QString SavedSession::toJson() const
{
    nlohmann::ordered_json object;
    object["username"] = utf8(username);
    object["token"] = utf8(token);
    object["identity"] = identity;
    return QString::fromStdString(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<SavedSession> SavedSession::fromJson(const QString& text)
{
    const nlohmann::json value = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    const auto username = value.find("username");
    const auto token = value.find("token");
    if (username == value.end() || !username->is_string() || token == value.end() || !token->is_string())
        return std::nullopt;
    SavedSession session;
    session.username = qs(username->get<std::string>());
    session.token = qs(token->get<std::string>());
    // The token goes into the metadata of every call: one the transport
    // would refuse is as good as none.
    if (!rpc::isUsableToken(session.token))
        return std::nullopt;
    const auto identity = value.find("identity");
    session.identity = identity != value.end() && identity->is_boolean() && identity->get<bool>();
    return session;
}

KeychainSessionStore::KeychainSessionStore(std::shared_ptr<SecureStore> secure)
    : m_secure(std::move(secure))
{
    m_last.deliver()(true); // nothing to wait for yet
}

KeychainSessionStore::Turn KeychainSessionStore::takeTurn()
{
    FirstAnswer<bool> previous = std::exchange(m_last, FirstAnswer<bool>());
    return Turn{previous, m_last.deliver()};
}

// Each request waits for the answer of the one made before it and gives its
// own to the next, whatever it ends with. The coroutines hold what they use
// themselves, so they never reach back into a session store that is gone
// when they resume.

namespace {

QCoro::Task<std::optional<SavedSession>> readRecord(std::shared_ptr<SecureStore> secure)
{
    std::optional<QString> text;
    try {
        text = co_await secure->read(KeychainSessionStore::key);
    } catch (...) {
        co_return std::nullopt; // a locked or refusing store: no saved session
    }
    if (!text)
        co_return std::nullopt;
    co_return SavedSession::fromJson(*text);
}

} // namespace

QCoro::Task<std::optional<SavedSession>> KeychainSessionStore::read()
{
    std::shared_ptr<SecureStore> secure = m_secure;
    Turn turn = takeTurn();
    co_await turn.previous;
    std::optional<SavedSession> saved = co_await readRecord(secure);
    turn.done(true);
    co_return saved;
}

QCoro::Task<> KeychainSessionStore::write(SavedSession session)
{
    std::shared_ptr<SecureStore> secure = m_secure;
    Turn turn = takeTurn();
    co_await turn.previous;
    try {
        co_await secure->write(key, session.toJson());
    } catch (...) {
        // The next start simply asks for a sign-in.
    }
    turn.done(true);
}

QCoro::Task<> KeychainSessionStore::clear()
{
    std::shared_ptr<SecureStore> secure = m_secure;
    Turn turn = takeTurn();
    co_await turn.previous;
    try {
        co_await secure->remove(key);
    } catch (...) {
        // A record left behind is refused by the server at the next restore
        // (status 16), which deletes it again.
    }
    turn.done(true);
}

} // namespace quillane
