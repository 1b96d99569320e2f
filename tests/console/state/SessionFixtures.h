#pragma once
// Shared by the workspace and session tests: a fake server that answers
// every call at once with a set reply (or the empty one), except the
// operations the test holds back to answer itself.

#include "console/state/SessionController.h"
#include "support/FakeConsoleApi.h"
#include "support/FakeIdentityTransport.h"
#include "support/ManualTimers.h"
#include "support/MemoryKeychain.h"
#include "support/SessionPrinting.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include <google/protobuf/message.h>

#include <map>
#include <memory>

namespace quillane::test {

class InstantReplies {
public:
    template <class M>
    void set(const QString& operation, const M& reply)
    {
        m_replies[operation] = std::make_shared<M>(reply);
    }
    void fail(const QString& operation, ApiError error) { m_failures.insert_or_assign(operation, error); }
    void stopFailing(const QString& operation) { m_failures.erase(operation); }
    void hold(const QString& operation) { m_held.insert(operation); }
    void release(const QString& operation) { m_held.remove(operation); }

    void answer(FakeCall& call) const
    {
        if (m_held.contains(call.operation()))
            return;
        if (auto failure = m_failures.find(call.operation()); failure != m_failures.end())
            call.fail(failure->second);
        else if (auto reply = m_replies.find(call.operation()); reply != m_replies.end())
            call.reply(*reply->second);
        else
            call.reply();
    }

    // The responder for `api`; this object must outlive it.
    void install(FakeConsoleApi& api) const
    {
        api.setResponder([this](FakeCall& call) { answer(call); });
    }

private:
    std::map<QString, std::shared_ptr<google::protobuf::Message>> m_replies;
    std::map<QString, ApiError> m_failures;
    QSet<QString> m_held;
};

inline cv1::User userNamed(const QString& username, std::initializer_list<cv1::Role> roles = {})
{
    cv1::User user;
    user.set_username(utf8(username));
    for (cv1::Role role : roles)
        user.add_roles(role);
    return user;
}

// How the identity service answers a sign-in.
struct IdentityAnswer {
    enum Kind { ok, status, noStatus, restricted } kind = status;
    int code = grpc::StatusCode::UNAVAILABLE;
    QString message;

    static IdentityAnswer accepted() { return {ok, 0, {}}; }
    static IdentityAnswer refusedWith(int code, QString message = {}) { return {status, code, std::move(message)}; }
    static IdentityAnswer failedWithoutStatus() { return {noStatus, 0, {}}; }
    static IdentityAnswer mustFinishSetUp() { return {restricted, 0, {}}; }
};

// A session controller on fakes: the identity service, the keychain, one
// fake console client per attempt (answering at once from `replies`) and
// manual timers for the change feed and for the wait for the keychain.
class SessionControllerFixture : public ::testing::Test {
protected:
    static constexpr const char* identityToken = "tok-identity";
    static constexpr const char* consoleToken = "tok-console";

    SessionControllerFixture()
    {
        clients.onCreate = [this](FakeConsoleApi& api) { replies.install(api); };
        cv1::WhoAmIResponse me;
        *me.mutable_user() = userNamed("ana", {cv1::ROLE_OWNER});
        replies.set("whoAmI", me);
        cv1::LoginResponse login;
        login.set_token(consoleToken);
        *login.mutable_user() = userNamed("ana", {cv1::ROLE_VIEWER});
        replies.set("login", login);
        answerIdentity(IdentityAnswer::refusedWith(grpc::StatusCode::UNAVAILABLE, "connection refused"));

        makeController();
    }

    // A new controller on the same fakes, as at a new start of the console,
    // keeping the last user name in `settingsFile` (none: nowhere).
    void makeController(const QString& settingsFile = {})
    {
        controller.reset();
        SessionOptions options;
        options.endpoint = endpoint;
        options.workspace.timers = &timers;
        options.timers = &keychainTimers;
        options.settingsFile = settingsFile;
        controller = std::make_unique<SessionController>(clients.factory(), identitySignIn, store, options);
        QObject::connect(controller.get(), &SessionController::changed, [this] { ++notifications; });
    }

    void answerIdentity(IdentityAnswer answer)
    {
        identity->onLogin = [answer](const FakeIdentityTransport::Login&) -> iv1::LoginResponse {
            iv1::LoginResponse reply = FakeIdentityTransport::signedIn(identityToken);
            switch (answer.kind) {
            case IdentityAnswer::ok:
                return reply;
            case IdentityAnswer::restricted:
                reply.set_needs_enrolment(true);
                return reply;
            case IdentityAnswer::noStatus:
                throw std::runtime_error("socket closed");
            case IdentityAnswer::status:
            default:
                throw IdentityStatusError(answer.code, answer.message);
            }
        };
    }

    void signIn(const QString& username = "ana", const QString& password = "pw", const QString& code = {})
    {
        await(controller->signIn(username, password, code));
    }
    ApiError signInFailure(const QString& username = "ana", const QString& password = "pw",
                           const QString& code = {})
    {
        try {
            await(controller->signIn(username, password, code));
        } catch (const ApiError& error) {
            return error;
        }
        ADD_FAILURE() << "the sign-in succeeded";
        return ApiError(-1, {});
    }

    void keep(const SavedSession& session) { keychain.items.insert(KeychainSessionStore::key, session.toJson()); }
    std::optional<SavedSession> saved() const
    {
        if (!keychain.items.contains(KeychainSessionStore::key))
            return std::nullopt;
        return SavedSession::fromJson(keychain.items.value(KeychainSessionStore::key));
    }
    FakeConsoleApi& session() const { return clients.last(); }
    // The client made for the open session was closed and its feed ended.
    bool disposed(const FakeConsoleApi& api) const
    {
        return api.isClosed() && (api.watches().empty() || !api.watches().back()->isOpen());
    }

    const Endpoint endpoint{"console.example.test", 9300, "console.quillane.test"};
    std::shared_ptr<FakeIdentityTransport> identity = std::make_shared<FakeIdentityTransport>();
    std::shared_ptr<IdentitySignIn> identitySignIn = std::make_shared<IdentitySignIn>(identity);
    MemoryKeychain keychain;
    std::shared_ptr<KeychainSessionStore> store =
        std::make_shared<KeychainSessionStore>(std::make_shared<SecureStore>(&keychain));
    InstantReplies replies;
    FakeClientFactory clients;
    ManualTimers timers;
    ManualTimers keychainTimers; // the restore's wait for the keychain
    int notifications = 0;
    std::unique_ptr<SessionController> controller;
};

} // namespace quillane::test
