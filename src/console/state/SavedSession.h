#pragma once
// The session that survives a restart: user name, bearer token and where
// the token came from, kept as one item of the platform's secure store.

#include "console/state/FirstAnswer.h"
#include "console/state/SecureStore.h"

#include <QCoroTask>
#include <QString>

#include <functional>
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
// Requests run one after another in the order they were made, each once the
// one before it has been answered, so a caller need not wait for a write
// before it asks for a delete: the delete comes last.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<SavedSession>> read() = 0;
    virtual QCoro::Task<> write(SavedSession session) = 0;
    virtual QCoro::Task<> clear() = 0;
};

// The saved session as the item "session.v1" of the secure store, whose
// service (keychain account) is the program's, "Quillane". The platform's
// store may take its requests in any order (a write waiting for the desktop
// to unlock the keyring, a delete answered before it), so each request is
// made only once the one before it has been answered.
class KeychainSessionStore final : public SessionStore {
public:
    static constexpr const char* key = "session.v1";

    explicit KeychainSessionStore(std::shared_ptr<SecureStore> secure);

    QCoro::Task<std::optional<SavedSession>> read() override;
    QCoro::Task<> write(SavedSession session) override;
    QCoro::Task<> clear() override;

private:
    // A request's place in line: it waits for `previous`, the answer of the
    // request made before it, and calls `done` once its own is in.
    struct Turn {
        FirstAnswer<bool> previous;
        std::function<void(bool)> done;
    };
    Turn takeTurn();

    std::shared_ptr<SecureStore> m_secure;
    FirstAnswer<bool> m_last; // answered once the request made last has been
};

} // namespace quillane
