// The user service: local accounts, their roles, passwords and state. Only
// owners manage users; accounts of the identity service are listed but
// managed there.

#include "rpc/RpcMethods.h"
#include "tools/devserver/Services.h"
#include "tools/devserver/Totp.h"

#include "velmora/console/v1/services.grpc.pb.h"

#include <openssl/rand.h>

#include <QRegularExpression>

namespace quillane::devserver {

namespace {

using Status = grpc::Status;
using Code = grpc::StatusCode;
using Access = Core::Access;
namespace paths = rpc::console;

// Counted in QString (UTF-16) units rather than UTF-8 bytes, by both CreateUser and ResetPassword.
constexpr int minimumPasswordLength = 12;

// Eighteen random bytes are each mapped by modulo onto an alphabet of 56 characters without l, o,
// I, O, 0 and 1. "sizeof alphabet - 1" leaves out the terminating null. The result is 18
// characters, above the 12-character minimum.
std::string generatedPassword()
{
    static constexpr char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    unsigned char bytes[18];
    RAND_bytes(bytes, sizeof bytes);
    std::string password;
    for (unsigned char b : bytes)
        password.push_back(alphabet[b % (sizeof alphabet - 1)]);
    return password;
}

bool validUsername(const std::string& name)
{
    // A lower-case letter followed by 1 to 31 more characters, so names are 2 to 32 long. "ab"
    // passes; "a" and "1ab" fail. The pattern is compiled once.
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9._-]{1,31}$"));
    return pattern.match(QString::fromStdString(name)).hasMatch();
}

Status checkRoles(const google::protobuf::RepeatedField<int>& roles)
{
    // At least one role is required, and each must be a defined enum value other than unspecified.
    // A repeated role passes.
    if (roles.empty())
        return refuse(Code::INVALID_ARGUMENT, "Give the account at least one role.");
    for (int role : roles) {
        if (!cv1::Role_IsValid(role) || role == cv1::ROLE_UNSPECIFIED)
            return refuse(Code::INVALID_ARGUMENT, "Unknown role " + std::to_string(role) + ".");
    }
    return Status::OK;
}

// Looks only at roles; whether the account is disabled is checked by the callers.
bool isOwner(const cv1::User& user)
{
    for (int role : user.roles()) {
        if (role == cv1::ROLE_OWNER)
            return true;
    }
    return false;
}

// Every method goes through run, which requires a session with user-management rights. SetRoles,
// ResetPassword, Disable and Enable also go through change, which finds the local account, refuses
// identity-sourced ones and records the change.
class UserService final : public cv1::UserService::Service {
public:
    explicit UserService(Core& core) : m_core(core) {}

    Status ListUsers(grpc::ServerContext* context, const cv1::ListUsersRequest*, cv1::ListUsersResponse* reply) override
    {
        return run(context, paths::listUsers.path, [&](Caller&) {
            // The map is sorted, so users come out in name order. Accounts whose source is
            // identity are listed too, although change refuses them.
            for (const auto& [name, account] : m_core.state.accounts)
                *reply->add_users() = account.user;
            return Status::OK;
        });
    }

    Status CreateUser(grpc::ServerContext* context, const cv1::CreateUserRequest* request,
                      cv1::CreateUserResponse* reply) override
    {
        return run(context, paths::createUser.path, [&](Caller& caller) {
            State& state = m_core.state;
            if (!validUsername(request->username()))
                return refuse(Code::INVALID_ARGUMENT,
                              "A user name is 2 to 32 lower-case letters, digits, \".\", \"_\" or \"-\", "
                              "starting with a letter.");
            // A name counts as taken if it belongs to a local account or to an identity person, so
            // the two can never share a name.
            if (state.accounts.count(request->username()) || state.people.count(request->username()))
                return refuse(Code::ALREADY_EXISTS, "The user name " + request->username() + " is taken.");
            if (Status roles = checkRoles(request->roles()); !roles.ok())
                return roles;
            // An empty password means one is generated and returned once in the reply. Only its
            // digest is stored.
            std::string password = request->password();
            if (password.empty()) {
                password = generatedPassword();
                reply->set_generated_password(password);
            } else if (QString::fromStdString(password).size() < minimumPasswordLength) {
                return refuse(Code::INVALID_ARGUMENT, "A password needs at least 12 characters.");
            }
            Account account;
            account.user.set_username(request->username());
            *account.user.mutable_roles() = request->roles();
            *account.user.mutable_created_at() = timestampOf(m_core.now());
            account.password = PasswordDigest::of(password);
            account.createdBy = caller.username;
            // A 20-byte random secret. The provisioning link that carries it goes back only in
            // this reply.
            if (request->enable_totp()) {
                account.totpSecret.resize(20);
                RAND_bytes(reinterpret_cast<unsigned char*>(account.totpSecret.data()), 20);
                account.user.set_totp_enabled(true);
                reply->set_totp_provisioning_uri(totpProvisioningUri(request->username(), account.totpSecret));
            }
            *reply->mutable_user() = account.user;
            // The change is recorded before the account is moved into the map. The after side is
            // passed as &account.user, which would be moved-from once the map holds the account.
            // Before is null because this is a creation.
            m_core.recordChange(caller, "user.create", objectType::user, request->username(), nullptr,
                                &account.user, 0, cv1::CHANGE_EVENT_KIND_CREATED);
            state.accounts[request->username()] = std::move(account);
            return Status::OK;
        });
    }

    Status SetRoles(grpc::ServerContext* context, const cv1::SetRolesRequest* request, cv1::User* reply) override
    {
        return change(context, paths::setRoles.path, request->username(), "user.set_roles",
                      [&](Caller&, Account& account) {
                          if (Status roles = checkRoles(request->roles()); !roles.ok())
                              return roles;
                          // Works on a copy, so a refused role change leaves the stored account as
                          // it was.
                          cv1::User changed = account.user;
                          *changed.mutable_roles() = request->roles();
                          if (Status owners = keepsAnOwner(account, changed); !owners.ok())
                              return owners;
                          account.user = changed;
                          *reply = account.user;
                          return Status::OK;
                      });
    }

    Status ResetPassword(grpc::ServerContext* context, const cv1::ResetPasswordRequest* request,
                         cv1::ResetPasswordResponse* reply) override
    {
        return change(context, paths::resetPassword.path, request->username(), "user.reset_password",
                      [&](Caller&, Account& account) {
                          std::string password = request->password();
                          if (password.empty())
                              password = generatedPassword();
                          else if (QString::fromStdString(password).size() < minimumPasswordLength)
                              return refuse(Code::INVALID_ARGUMENT, "A password needs at least 12 characters.");
                          account.password = PasswordDigest::of(password);
                          // The password goes back in the reply only when it was generated; a
                          // password the caller chose is not echoed.
                          reply->set_generated_password(request->password().empty() ? password : std::string());
                          return Status::OK;
                      });
    }

    Status Disable(grpc::ServerContext* context, const cv1::DisableRequest* request, cv1::User* reply) override
    {
        return change(context, paths::disable.path, request->username(), "user.disable",
                      [&](Caller& caller, Account& account) {
                          // This check comes first, so no one can disable their own account, even
                          // when another owner remains.
                          if (account.user.username() == caller.username)
                              return refuse(Code::FAILED_PRECONDITION, "You cannot disable your own account.");
                          cv1::User changed = account.user;
                          changed.set_disabled(true);
                          if (Status owners = keepsAnOwner(account, changed); !owners.ok())
                              return owners;
                          account.user = changed;
                          // Sessions are dropped only after the disabled flag is stored. Enable
                          // below does nothing to sessions.
                          m_core.dropSessions(account.user.username());
                          *reply = account.user;
                          return Status::OK;
                      });
    }

    Status Enable(grpc::ServerContext* context, const cv1::EnableRequest* request, cv1::User* reply) override
    {
        return change(context, paths::enable.path, request->username(), "user.enable",
                      [&](Caller&, Account& account) {
                          // No owner check is needed here: enabling an account can only add an
                          // enabled owner, never remove one.
                          account.user.set_disabled(false);
                          *reply = account.user;
                          return Status::OK;
                      });
    }

private:
    // The rights check runs inside the core's serve once it has a session caller. A caller without
    // manageUsers rights gets PERMISSION_DENIED before body runs.
    Status run(grpc::ServerContext* context, const char* path, const std::function<Status(Caller&)>& body)
    {
        return m_core.serve(context, path, Access::session, [&](Caller& caller) {
            if (!caller.rights.manageUsers())
                return refuse(Code::PERMISSION_DENIED, "Only owners manage users.");
            return body(caller);
        });
    }

    // A change of one local account, audited and announced.
    Status change(grpc::ServerContext* context, const char* path, const std::string& username, const char* action,
                  const std::function<Status(Caller&, Account&)>& body)
    {
        return run(context, path, [&](Caller& caller) {
            const auto it = m_core.state.accounts.find(username);
            if (it == m_core.state.accounts.end())
                return refuse(Code::NOT_FOUND, "No user " + username + ".");
            Account& account = it->second;
            // Accounts sourced from the identity service are refused here, before body can change
            // them.
            if (account.user.source() == "identity")
                return refuse(Code::FAILED_PRECONDITION, username + " is an account of Keldrin; manage it there.");
            // A copy taken before body runs, for the before side of the recorded change.
            const cv1::User before = account.user;
            Status status = body(caller, account);
            // Only a successful body is recorded, as UPDATED with before and after. A refused
            // change leaves no record.
            if (status.ok())
                m_core.recordChange(caller, action, objectType::user, username, &before, &account.user, 0,
                                    cv1::CHANGE_EVENT_KIND_UPDATED);
            return status;
        });
    }

    // At least one enabled owner stays, so that users can still be managed.
    Status keepsAnOwner(const Account& account, const cv1::User& changed) const
    {
        // If the changed account is still an enabled owner, nothing is lost. Otherwise another
        // enabled owner must exist. With two enabled owners, disabling one passes; if the other is
        // already disabled, it is refused.
        if (changed.disabled() == false && isOwner(changed))
            return Status::OK;
        for (const auto& [name, other] : m_core.state.accounts) {
            // The account itself is skipped by name, because its stored user still shows the old
            // roles and state.
            if (name != account.user.username() && !other.user.disabled() && isOwner(other.user))
                return Status::OK;
        }
        return refuse(Code::FAILED_PRECONDITION, "At least one enabled owner must remain.");
    }

    Core& m_core;
};

} // namespace

std::unique_ptr<grpc::Service> makeUserService(Core& core)
{
    return std::make_unique<UserService>(core);
}

} // namespace quillane::devserver
