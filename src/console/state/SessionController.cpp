#include "console/state/SessionController.h"

#include "console/state/FirstAnswer.h"
#include "console/state/StoreSupport.h"
#include "core/Async.h"
#include "rpc/Connections.h"

namespace quillane {

namespace {


// Closes a client that no session took; it lives until the close is done.
void closeLater(std::unique_ptr<ConsoleClient> client)
{
    if (!client)
        return;
    detach([](std::unique_ptr<ConsoleClient> owned) -> QCoro::Task<> {
        co_await owned->close();
    }(std::move(client)));
}

// Disposes a workspace that is no longer published, then deletes it on a
// later turn, once none of its coroutines is running.
QCoro::Task<> disposeAndDelete(QPointer<Workspace> workspace)
{
    co_await workspace->dispose();
    if (workspace)
        workspace->deleteLater();
}

// Reads the saved session and hands it to `give`, however late.
template <class Give>
QCoro::Task<> readInto(std::shared_ptr<SessionStore> store, Give give)
{
    std::optional<SavedSession> saved = co_await store->read();
    give(std::move(saved));
}

} // namespace

SessionOptions SessionOptions::product()
{
    SessionOptions options;
    options.endpoint = consoleEndpoint();
    return options;
}

SessionController::SessionController(ApiFactory apiFactory, std::shared_ptr<IdentitySignIn> identity,
                                     std::shared_ptr<SessionStore> store, SessionOptions options,
                                     QObject* parent)
    : Observable(parent)
    , m_apiFactory(std::move(apiFactory))
    , m_identity(std::move(identity))
    , m_store(std::move(store))
    , m_options(std::move(options))
    , m_settings(m_options.settingsFile)
    , m_username(m_settings.lastUserName())
{
}

SessionController::~SessionController() = default;

Permissions SessionController::permissions() const
{
    return m_user ? Permissions::forUser(*m_user) : Permissions();
}

SessionController::Attempt SessionController::makeClient()
{
    Attempt attempt;
    attempt.session = ++m_lastAttempt;
    QPointer<SessionController> self(this);
    auto onExpired = [self, session = attempt.session] {
        if (self)
            self->expired(session);
    };
    try {
        attempt.client = m_apiFactory(m_options.endpoint, std::move(onExpired));
    } catch (...) {
        throw ApiError::from(std::current_exception());
    }
    if (!attempt.client)
        throw ApiError(grpc::StatusCode::UNKNOWN, QStringLiteral("No connection to the server could be made."));
    return attempt;
}

// --- sign-in -------------------------------------------------------------------------

QCoro::Task<> SessionController::signIn(QString username, QString password, QString code)
{
    QPointer<SessionController> self(this);
    const QString name = username.trimmed();
    const QString totp = code.trimmed();
    std::shared_ptr<IdentitySignIn> identity = m_identity;
    const IdentityResult outcome = co_await identity->login(name, password, totp);
    if (!self)
        throw storeGone();

    if (const auto* ok = std::get_if<IdentityOk>(&outcome)) {
        co_await signInWithIdentityToken(name, ok->token);
        co_return;
    }
    const auto* refused = std::get_if<IdentityRefused>(&outcome);
    if (std::holds_alternative<IdentityUnavailable>(outcome) || (refused && refused->consoleFallback)) {
        co_await signInAtConsole(name, password, totp);
        co_return;
    }
    throw identityError(outcome);
}

QCoro::Task<> SessionController::signInWithIdentityToken(QString username, QString token)
{
    QPointer<SessionController> self(this);
    std::shared_ptr<IdentitySignIn> identity = m_identity;
    Attempt attempt;
    std::optional<ApiError> failure;
    try {
        attempt = makeClient();
        attempt.client->setToken(token);
        cv1::User user = co_await attempt.client->whoAmI();
        if (!self)
            throw storeGone();
        rememberUser(username);
        m_viaIdentity = true;
        keepSaved(SavedSession{username, token, true});
        m_notice.reset();
        open(std::move(attempt.client), std::move(user), attempt.session);
        co_return;
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }

    // The console refused the identity token: give it back to its issuer
    // before the error reaches the screen.
    closeLater(std::move(attempt.client));
    co_await identity->logout(token);
    if (failure->code() == grpc::StatusCode::PERMISSION_DENIED)
        throw ApiError(grpc::StatusCode::PERMISSION_DENIED, noConsoleRoleText);
    throw *failure;
}

QCoro::Task<> SessionController::signInAtConsole(QString username, QString password, QString code)
{
    QPointer<SessionController> self(this);
    Attempt attempt;
    try {
        attempt = makeClient();
        const cv1::LoginResponse reply = co_await attempt.client->login(username, password, code);
        if (!self)
            throw storeGone();
        const QString token = qs(reply.token());
        attempt.client->setToken(token);
        rememberUser(username);
        m_viaIdentity = false;
        keepSaved(SavedSession{username, token, false});
        m_notice.reset();
        open(std::move(attempt.client), reply.user(), attempt.session);
    } catch (...) {
        closeLater(std::move(attempt.client));
        throw ApiError::from(std::current_exception());
    }
}

ApiError SessionController::identityError(const IdentityResult& outcome)
{
    if (std::holds_alternative<IdentityRestricted>(outcome))
        return ApiError(grpc::StatusCode::FAILED_PRECONDITION, firstSignInText);
    if (const auto* refused = std::get_if<IdentityRefused>(&outcome)) {
        if (refused->secondFactorRequired)
            return ApiError(grpc::StatusCode::UNAUTHENTICATED, secondFactorText);
        return ApiError(grpc::StatusCode::UNAUTHENTICATED, refused->message);
    }
    // The other outcomes never end an attempt; should one get here, it is
    // still a refusal and not a success.
    return ApiError(grpc::StatusCode::UNKNOWN, ApiError::statusName(grpc::StatusCode::UNKNOWN));
}

// --- restore ---------------------------------------------------------------------------

QCoro::Task<> SessionController::restore()
{
    QPointer<SessionController> self(this);
    m_restoring = true;
    m_restoreError.reset();
    notify();

    const std::optional<SavedSession> saved = co_await readSaved();
    if (!self)
        co_return;
    if (saved) {
        rememberUser(saved->username);
        std::optional<ApiError> failure;
        Attempt attempt;
        try {
            attempt = makeClient();
            attempt.client->setToken(saved->token);
            cv1::User user = co_await attempt.client->whoAmI();
            if (!self)
                throw storeGone();
            m_viaIdentity = saved->identity;
            open(std::move(attempt.client), std::move(user), attempt.session);
        } catch (...) {
            failure = ApiError::from(std::current_exception());
        }
        if (failure) {
            closeLater(std::move(attempt.client));
            if (!self)
                co_return;
            if (failure->code() == grpc::StatusCode::UNAUTHENTICATED) {
                // The token is no longer accepted: forget it; the sign-in
                // screen comes up without a notice.
                forgetSaved();
            } else {
                // Kept: the server may just be out of reach for now.
                m_restoreError = failure->message();
            }
        }
    }
    m_restoring = false;
    notify();
}

QCoro::Task<> SessionController::discardSaved()
{
    m_restoreError.reset();
    forgetSaved();
    notify();
    co_return;
}

// --- the saved session -------------------------------------------------------------------
// The keychain may take its time: its unlock prompt can stay open for as
// long as the person leaves it, and a secret service may never answer. Only
// a restore waits for it, and not for longer than keychainWait; writes and
// deletes run in the background, in the order they were asked for (the
// store keeps it), so that a sign-out's delete comes after the sign-in's
// write.

QCoro::Task<std::optional<SavedSession>> SessionController::readSaved()
{
    FirstAnswer<std::optional<SavedSession>> answer;
    auto deliver = answer.deliver();
    TimerSource& timers = m_options.timers ? *m_options.timers : TimerSource::qt();
    const std::unique_ptr<OneShot> limit = timers.start(m_options.keychainWait, [deliver] { deliver(std::nullopt); });
    detach(readInto(m_store, deliver));
    co_return co_await answer;
}

void SessionController::keepSaved(const SavedSession& session)
{
    detach(m_store->write(session));
}

void SessionController::rememberUser(const QString& username)
{
    m_username = username;
    m_settings.setLastUserName(username);
}

void SessionController::forgetSaved()
{
    detach(m_store->clear());
}

// --- the end of a session -------------------------------------------------------------

QCoro::Task<> SessionController::signOut()
{
    QPointer<SessionController> self(this);
    std::shared_ptr<IdentitySignIn> identity = m_identity;
    ConsoleClient* client = m_workspace ? &m_workspace->api() : nullptr;
    const QString token = client ? client->token() : QString();
    // The server may end the session's stream while the token is logged
    // out; that expiry must not show the session-ended banner meanwhile.
    m_signingOut = m_openSession;
    if (m_viaIdentity && !token.isEmpty()) {
        co_await identity->logout(token);
    } else if (client) {
        try {
            // A refusal with status 16 here ends the session through the
            // expiry callback first; the close below then runs again.
            co_await client->logout();
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    m_signingOut = 0;
    // Whoever signs out never sees the session-ended banner.
    m_notice.reset();
    co_await close();
}

QCoro::Task<> SessionController::close()
{
    // Cleared before the first wait, so that a second expiry finds nothing.
    QPointer<Workspace> workspace = std::exchange(m_workspace, nullptr);
    m_user.reset();
    m_viaIdentity = false;
    m_openSession = 0;
    forgetSaved();
    notify();
    if (workspace)
        co_await disposeAndDelete(workspace);
}

void SessionController::expired(quint64 session)
{
    if (!m_workspace || session != m_openSession)
        return;
    if (session != m_signingOut)
        m_notice = QString::fromLatin1(sessionEndedText);
    detach(close());
}

void SessionController::open(std::unique_ptr<ConsoleClient> client, cv1::User user, quint64 session)
{
    // One session at a time: a workspace still open here (two sign-ins that
    // overlapped) is ended rather than left running unseen.
    if (QPointer<Workspace> previous = std::exchange(m_workspace, nullptr))
        detach(disposeAndDelete(previous));

    auto* workspace = new Workspace(std::move(client), m_options.workspace, this);
    m_workspace = workspace;
    m_user = std::move(user);
    m_openSession = session;
    QPointer<SessionController> self(this);
    workspace->watcher().setOnExpired([self, session] {
        if (self)
            self->expired(session);
    });
    notify();
    // After the notification, so that screens see the workspace before the
    // first event of the feed.
    workspace->start();
}

} // namespace quillane
