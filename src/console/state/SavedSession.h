#pragma once
// The session that survives a restart: user name, bearer token and where
// the token came from, kept as one item of the platform's secure store.

#include "console/state/SecureStore.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace quillane {

struct SavedSession {
    QString username; // as the session was opened with it (trimmed)
    QString token; // the session's bearer token; never logged or shown
    bool identity = false; // the token came from the identity service

    bool operator==(const SavedSession&) const = default;

    // The stored form: {"username", "token", "identity"} in this order.
    QString toJson() const;
    // None unless `text` is a JSON object whose "username" and "token" are
    // strings and whose token can go into call metadata (printable ASCII).
    // "identity" counts only when it is the JSON value true.
    static std::optional<SavedSession> fromJson(const QString& text);
};

// Where the controller keeps the saved session. Never fails: a record that
// cannot be read counts as none, and failed writes and deletes are ignored.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<SavedSession>> read() = 0;
    virtual QCoro::Task<> write(SavedSession session) = 0;
    virtual QCoro::Task<> clear() = 0;
};

// The saved session as the item "session.v1" of the secure store, whose
// service (keychain account) is the program's, "Quillane".
class KeychainSessionStore final : public SessionStore {
public:
    static constexpr const char* key = "session.v1";

    explicit KeychainSessionStore(std::shared_ptr<SecureStore> secure);

    QCoro::Task<std::optional<SavedSession>> read() override;
    QCoro::Task<> write(SavedSession session) override;
    QCoro::Task<> clear() override;

private:
    std::shared_ptr<SecureStore> m_secure;
};

} // namespace quillane
