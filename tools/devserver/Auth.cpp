// Sign-in at both services, sign-out, who-am-I and the own password.

#include "rpc/RpcMethods.h"
#include "tools/devserver/Audit.h"
#include "tools/devserver/Services.h"
#include "tools/devserver/Totp.h"

#include "velmora/console/v1/services.grpc.pb.h"
#include "velmora/identity/v1/identity.grpc.pb.h"

namespace quillane::devserver {

namespace {

using namespace std::chrono_literals;

// Unknown user and wrong password give the same code and text, so a reply does not show which
// names exist.
constexpr const char* wrongPasswordText = "Wrong user name or password.";
constexpr const char* secondFactorText = "second factor required";
constexpr const char* wrongCodeText = "That code is not valid. Enter the current code from your authenticator.";
constexpr int minimumPasswordLength = 12;

namespace identityPaths {
constexpr const char* login = "/velmora.identity.v1.AuthService/Login";
constexpr const char* logout = "/velmora.identity.v1.AuthService/Logout";
} // namespace identityPaths

// Rounds the configured idle timeout up to whole seconds, at least 1: 1,500 ms gives 2 and 0 gives
// 1.
std::int64_t idleSeconds(const Core& core)
{
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(core.config.idleTimeout).count();
    return std::max<std::int64_t>(1, seconds);
}

class ConsoleAuth final : public cv1::AuthService::Service {
public:
    explicit ConsoleAuth(Core& core) : m_core(core) {}

    // Checks run in order: password, local sign-in turned off, disabled, then the second factor; a
    // session is made only after all pass.
    grpc::Status Login(grpc::ServerContext* context, const cv1::LoginRequest* request,
                       cv1::LoginResponse* reply) override
    {
        return m_core.serve(context, rpc::console::login.path, Core::Access::open, [&](Caller&) {
            State& state = m_core.state;
            const auto it = state.accounts.find(request->username());
            if (it == state.accounts.end() || !it->second.password.matches(request->password()))
                return refuse(grpc::StatusCode::UNAUTHENTICATED, wrongPasswordText);
            Account& account = it->second;
            if (account.user.local_login_off())
                return refuse(grpc::StatusCode::UNAUTHENTICATED,
                              "This account signs in through Keldrin, which cannot be reached now.");
            if (account.user.disabled())
                return refuse(grpc::StatusCode::PERMISSION_DENIED, "This account is disabled.");
            // Only accounts with a TOTP secret ask for a code. A missing code and a wrong code
            // give different texts, checked against the server's current time.
            if (!account.totpSecret.empty()) {
                if (request->totp().empty())
                    return refuse(grpc::StatusCode::UNAUTHENTICATED, secondFactorText);
                if (!totpMatches(account.totpSecret, request->totp(), m_core.now()))
                    return refuse(grpc::StatusCode::UNAUTHENTICATED, wrongCodeText);
            }
            // The session is stored under sessionKey(token), with no identity user name and
            // identity set to false.
            const std::string token = "dev-" + randomHex(24);
            state.sessions[sessionKey(token)] = Session{account.user.username(), {}, m_core.now(), false};
            *account.user.mutable_last_login_at() = timestampOf(m_core.now());
            reply->set_token(token);
            reply->set_idle_timeout_seconds(idleSeconds(m_core));
            *reply->mutable_user() = account.user;
            return grpc::Status::OK;
        });
    }

    // Removes the caller's session and wakes the hub after it is erased.
    grpc::Status Logout(grpc::ServerContext* context, const cv1::LogoutRequest*, cv1::LogoutResponse*) override
    {
        return m_core.serve(context, rpc::console::logout.path, Core::Access::session, [&](Caller& caller) {
            m_core.state.sessions.erase(sessionKey(caller.token));
            m_core.hub.wake();
            return grpc::Status::OK;
        });
    }

    grpc::Status WhoAmI(grpc::ServerContext* context, const cv1::WhoAmIRequest*, cv1::WhoAmIResponse* reply) override
    {
        return m_core.serve(context, rpc::console::whoAmI.path, Core::Access::session, [&](Caller& caller) {
            *reply->mutable_user() = m_core.state.accounts.at(caller.username).user;
            return grpc::Status::OK;
        });
    }

    grpc::Status ChangePassword(grpc::ServerContext* context, const cv1::ChangePasswordRequest* request,
                                cv1::ChangePasswordResponse*) override
    {
        return m_core.serve(context, rpc::console::changePassword.path, Core::Access::session, [&](Caller& caller) {
            Account& account = m_core.state.accounts.at(caller.username);
            // Accounts whose source is "identity" keep their password at the identity service.
            if (account.user.source() == "identity")
                return refuse(grpc::StatusCode::FAILED_PRECONDITION, "Change this password in Keldrin.");
            if (!account.password.matches(request->old_password()))
                return refuse(grpc::StatusCode::FAILED_PRECONDITION, "The current password is wrong.");
            // Length is counted in UTF-16 units, not bytes: six "é" are 12 bytes but only 6 units,
            // and are refused.
            if (QString::fromStdString(request->new_password()).size() < minimumPasswordLength)
                return refuse(grpc::StatusCode::INVALID_ARGUMENT, "The new password needs at least 12 characters.");
            // The audit entry has neither before nor after, so no password digest goes into the
            // trail.
            account.password = PasswordDigest::of(request->new_password());
            recordAudit(m_core.state, m_core.now(), caller.username, "user.change_password", objectType::user,
                        caller.username, nullptr, nullptr);
            return grpc::Status::OK;
        });
    }

private:
    Core& m_core;
};

class IdentityAuth final : public iv1::AuthService::Service {
public:
    explicit IdentityAuth(Core& core) : m_core(core) {}

    // Unlike the console sign-in, an unknown person gets NOT_FOUND here, and hooks.identityDown
    // can make every call fail as unavailable.
    grpc::Status Login(grpc::ServerContext* context, const iv1::LoginRequest* request,
                       iv1::LoginResponse* reply) override
    {
        return m_core.serve(context, identityPaths::login, Core::Access::open, [&](Caller&) {
            if (m_core.hooks.identityDown())
                return refuse(grpc::StatusCode::UNAVAILABLE, "The identity service is down.");
            State& state = m_core.state;
            const auto it = state.people.find(request->username());
            if (it == state.people.end())
                return refuse(grpc::StatusCode::NOT_FOUND, "No such person.");
            Person& person = it->second;
            if (!person.password.matches(request->password()))
                return refuse(grpc::StatusCode::UNAUTHENTICATED, wrongPasswordText);
            if (person.person.state() != iv1::PERSON_STATE_ACTIVE)
                return refuse(grpc::StatusCode::PERMISSION_DENIED, "This person is not active.");
            const std::string token = "idt-" + randomHex(24);
            // The session carries the linked console user and the identity user name, and is
            // marked as an identity session; identity Logout accepts only such sessions.
            state.sessions[sessionKey(token)] =
                Session{person.consoleUser, person.person.username(), m_core.now(), true};
            *person.person.mutable_last_sign_in_at() = timestampOf(m_core.now());
            reply->set_token(token);
            reply->set_idle_timeout_seconds(idleSeconds(m_core));
            *reply->mutable_absolute_expires_at() = timestampOf(m_core.now() + 12h);
            reply->set_needs_enrolment(person.needsEnrolment);
            *reply->mutable_person() = person.person;
            return grpc::Status::OK;
        });
    }

    grpc::Status Logout(grpc::ServerContext* context, const iv1::LogoutRequest*, iv1::LogoutResponse*) override
    {
        // Open access because the bearer token is looked up directly; a console session's token is
        // refused as unknown.
        return m_core.serve(context, identityPaths::logout, Core::Access::open, [&](Caller&) {
            if (m_core.hooks.identityDown())
                return refuse(grpc::StatusCode::UNAVAILABLE, "The identity service is down.");
            const auto it = m_core.state.sessions.find(sessionKey(bearerToken(context)));
            if (it == m_core.state.sessions.end() || !it->second.identity)
                return refuse(grpc::StatusCode::UNAUTHENTICATED, "Unknown token.");
            m_core.state.sessions.erase(it);
            m_core.hub.wake();
            return grpc::Status::OK;
        });
    }

private:
    Core& m_core;
};

} // namespace

std::unique_ptr<grpc::Service> makeConsoleAuthService(Core& core)
{
    return std::make_unique<ConsoleAuth>(core);
}

std::unique_ptr<grpc::Service> makeIdentityAuthService(Core& core)
{
    return std::make_unique<IdentityAuth>(core);
}

} // namespace quillane::devserver
