#pragma once
// The one owner of a user's session: signs in (identity service first, the
// console server's own sign-in as fallback), keeps the token in the saved
// session so that a restarted console resumes, restores it at start, and ends
// the session on sign-out or when the server no longer accepts the token.

#include "console/api/ConsoleClient.h"
#include "console/state/ConsoleSettings.h"
#include "console/state/Permissions.h"
#include "console/state/SavedSession.h"
#include "console/state/Timers.h"
#include "console/state/Workspace.h"
#include "core/Observable.h"
#include "identity/IdentitySignIn.h"
#include "rpc/Endpoint.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillane {

struct SessionOptions {
    // The console server every session talks to.
    Endpoint endpoint;
    WorkspaceOptions workspace;
    // How long a restore waits for the saved session: a keyring that is
    // locked (its unlock prompt left open) or a secret service that never
    // answers must not keep the console from its sign-in page.
    std::chrono::milliseconds keychainWait{10'000};
    // For that wait; null: Qt timers. Must outlive the controller.
    TimerSource* timers = nullptr;
    // Where the last user name is kept between runs (ConsoleSettings); empty:
    // nowhere. The entry gives the user's settings file.
    QString settingsFile;

    // The built-in console endpoint and the product's timings.
    static SessionOptions product();
};

class SessionController : public Observable {
    Q_OBJECT
public:
    // Makes the client of one session attempt; `onExpired` becomes the
    // client's expiry callback.
    using ApiFactory =
        std::function<std::unique_ptr<ConsoleClient>(const Endpoint& endpoint, std::function<void()> onExpired)>;

    static constexpr const char* sessionEndedText = "Your session ended. Sign in again.";
    static constexpr const char* noConsoleRoleText =
        "Your Keldrin account has no Quillane role yet. Ask an admin in Keldrin.";
    static constexpr const char* firstSignInText =
        "Finish your first sign-in in Keldrin (new password and second factor), then sign in here.";
    static constexpr const char* secondFactorText = "second factor required";

    SessionController(ApiFactory apiFactory, std::shared_ptr<IdentitySignIn> identity,
                      std::shared_ptr<SessionStore> store, SessionOptions options = SessionOptions::product(),
                      QObject* parent = nullptr);
    ~SessionController() override;

    // Completes once the session is open; fails with ApiError and then
    // leaves the controller as it was. `code` is the second-factor code and
    // may be empty; the user name and the code are trimmed, the password is
    // sent as typed.
    QCoro::Task<> signIn(QString username, QString password, QString code);
    // Resumes the saved session if there is one. Never fails: the outcome
    // is in the fields (signed in, restoreError, or signed out).
    QCoro::Task<> restore();
    // Forgets a failed restore and deletes the saved session.
    QCoro::Task<> discardSaved();
    // Logs the token out at its issuer (ignoring failures) and closes the session.
    QCoro::Task<> signOut();

    // Null while signed out.
    Workspace* workspace() const { return m_workspace; }
    const std::optional<cv1::User>& user() const { return m_user; }
    bool signedIn() const { return m_workspace && m_user; }
    // Of the last sign-in or restored session; kept after it ends, and
    // between runs in the settings, so that it is known before (or without)
    // the saved session.
    const QString& username() const { return m_username; }
    bool restoring() const { return m_restoring; }
    const std::optional<QString>& restoreError() const { return m_restoreError; }
    bool viaIdentity() const { return m_viaIdentity; }
    // Banner text for the sign-in screen.
    const std::optional<QString>& notice() const { return m_notice; }
    Permissions permissions() const;
    const Endpoint& endpoint() const { return m_options.endpoint; }

private:
    struct Attempt {
        std::unique_ptr<ConsoleClient> client;
        quint64 session = 0;
    };

    Attempt makeClient();
    QCoro::Task<> signInWithIdentityToken(QString username, QString token);
    QCoro::Task<> signInAtConsole(QString username, QString password, QString code);
    void open(std::unique_ptr<ConsoleClient> client, cv1::User user, quint64 session);
    QCoro::Task<std::optional<SavedSession>> readSaved();
    void keepSaved(const SavedSession& session);
    void rememberUser(const QString& username);
    void forgetSaved();
    QCoro::Task<> close();
    void expired(quint64 session);
    static ApiError identityError(const IdentityResult& outcome);

    ApiFactory m_apiFactory;
    std::shared_ptr<IdentitySignIn> m_identity;
    std::shared_ptr<SessionStore> m_store;
    SessionOptions m_options;
    ConsoleSettings m_settings;
    QPointer<Workspace> m_workspace;
    std::optional<cv1::User> m_user;
    QString m_username;
    bool m_restoring = false;
    std::optional<QString> m_restoreError;
    bool m_viaIdentity = false;
    std::optional<QString> m_notice;
    // Every client gets the number of its attempt; only the open session's
    // number may end the session, so a late refusal on an old client never
    // ends a newer one.
    quint64 m_lastAttempt = 0;
    quint64 m_openSession = 0;
    quint64 m_signingOut = 0; // the session being signed out, if any
};

} // namespace quillane
