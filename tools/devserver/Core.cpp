/*
 * Runs every call of the development server through one pipeline: scripted hooks first, then,
 * under the single state mutex, admission (bearer token, idle rule, account and catalogue checks)
 * and the handler body, then an entry in the call log. Streams are admitted the same way but run
 * their body after the lock is released. Handlers report mutations through commit, commitRemoval
 * and recordChange, which add an audit entry, note editors and publish a change event on the hub.
 * Each locked call bumps `revision`, which saveIfChanged compares to decide whether to snapshot
 * the state and write it outside the lock.
 */
#include "tools/devserver/Core.h"

#include "tools/devserver/Audit.h"
#include "tools/devserver/Seed.h"
#include "tools/devserver/StateFile.h"

#include <thread>

namespace quillane::devserver {

namespace {
constexpr const char* bearerPrefix = "Bearer ";
} // namespace

// Returns the text after a case-sensitive "Bearer " prefix: "Bearer abc" gives "abc", while a
// missing header or "bearer abc" gives an empty string, which checkToken refuses.
std::string bearerToken(const grpc::ServerContext* context)
{
    const auto& metadata = context->client_metadata();
    const auto it = metadata.find("authorization");
    if (it == metadata.end())
        return {};
    const std::string value(it->second.data(), it->second.size());
    if (value.rfind(bearerPrefix, 0) != 0)
        return {};
    return value.substr(std::char_traits<char>::length(bearerPrefix));
}

grpc::Status refuse(grpc::StatusCode code, std::string message)
{
    return grpc::Status(code, std::move(message));
}

// Takes up a saved state only when a state file is named and startFresh is off; when nothing was
// loaded, the state is seeded with the configured size at the clock's current time.
DevServer::Core::Core(const DevServer::Config& config) : config(config)
{
    std::optional<State> saved;
    if (!config.stateFile.empty() && !config.startFresh)
        saved = loadState(config.stateFile);
    if (saved)
        state = std::move(*saved);
    else
        seed(state, config.seed, now());
}

// The copy is taken under the lock and written without it, so calls do not wait on the disk.
// `saved` moves only after saveState returns, so a throw leaves it behind and the next call tries
// again.
void DevServer::Core::saveIfChanged(std::uint64_t& saved)
{
    State copy;
    std::uint64_t current = 0;
    {
        std::lock_guard lock(mutex);
        if (revision == saved)
            return;
        copy = state;
        current = revision;
    }
    saveState(copy, config.stateFile);
    saved = current;
}

// The idle rule runs before the last use is refreshed, so an expired session is erased, not
// revived. With a 30 minute timeout and last use at 10:00, a check at 10:31 erases it, while one
// at exactly 10:30 passes. A session without a username stays but gets PERMISSION_DENIED; one
// whose account is gone or disabled is erased.
grpc::Status DevServer::Core::checkToken(const std::string& token, bool touch, Caller& caller)
{
    if (token.empty())
        return refuse(grpc::StatusCode::UNAUTHENTICATED, "Sign in first.");
    const auto it = state.sessions.find(sessionKey(token));
    if (it == state.sessions.end())
        return refuse(grpc::StatusCode::UNAUTHENTICATED, "Your session has ended.");
    Session& session = it->second;
    if (now() - session.lastUsed > config.idleTimeout) {
        state.sessions.erase(it);
        return refuse(grpc::StatusCode::UNAUTHENTICATED, "Your session timed out.");
    }
    if (touch)
        session.lastUsed = now();
    if (session.username.empty())
        return refuse(grpc::StatusCode::PERMISSION_DENIED, "This account has no console role.");
    const auto account = state.accounts.find(session.username);
    if (account == state.accounts.end() || account->second.user.disabled()) {
        state.sessions.erase(it);
        return refuse(grpc::StatusCode::UNAUTHENTICATED, "This account is disabled.");
    }
    caller.username = session.username;
    caller.token = token;
    caller.rights = Permissions::forUser(account->second.user);
    return grpc::Status::OK;
}

// Empty `username` matches every session; otherwise a session matches on its username or its
// person. erase returns the next iterator, which keeps the loop valid.
void DevServer::Core::dropSessions(const std::string& username)
{
    for (auto it = state.sessions.begin(); it != state.sessions.end();) {
        const bool match = username.empty() || it->second.username == username || it->second.person == username;
        it = match ? state.sessions.erase(it) : std::next(it);
    }
    hub.wake();
}

// Checks without touching, so a stream polling its session does not keep it from idling out.
bool DevServer::Core::sessionAlive(const std::string& token)
{
    std::lock_guard lock(mutex);
    Caller caller;
    return checkToken(token, false, caller).ok();
}

// The predicate form returns the flag's value, so this is true only when the whole delay passed
// without a stop.
bool DevServer::Core::pause(std::chrono::milliseconds delay)
{
    std::unique_lock lock(stopMutex);
    return !stopSignal.wait_for(lock, delay, [this] { return stopping; });
}

// The hooks may set a delay with or without a fault; the delay is waited first, and a stop during
// it turns the call into UNAVAILABLE.
std::optional<grpc::Status> DevServer::Core::scripted(const std::string& method)
{
    std::chrono::milliseconds delay{0};
    std::optional<grpc::Status> fault = hooks.take(method, delay);
    if (delay.count() > 0 && !pause(delay))
        return refuse(grpc::StatusCode::UNAVAILABLE, "The server is stopping.");
    return fault;
}

// A scripted fault skips admission, the body and the revision bump. Otherwise `revision` rises on
// every locked call, refused or served. The log entry is written after the lock is released; its
// user is empty when the call was refused before checkToken filled the caller.
grpc::Status DevServer::Core::serve(grpc::ServerContext* context, const std::string& method, Access access,
                                    const std::function<grpc::Status(Caller&)>& body)
{
    Caller caller;
    grpc::Status status;
    if (std::optional<grpc::Status> fault = scripted(method)) {
        status = *fault;
    } else {
        std::lock_guard lock(mutex);
        status = admit(context, access, caller);
        if (status.ok())
            status = body(caller);
        ++revision;
    }
    hooks.record({method, caller.username, status.error_code(), status.error_message()});
    return status;
}

// Session and catalogue access both check the token and refresh its last use; catalogue access
// also needs readCatalogue, refused with PERMISSION_DENIED after a valid token.
grpc::Status DevServer::Core::admit(grpc::ServerContext* context, Access access, Caller& caller)
{
    if (access == Access::open)
        return grpc::Status::OK;
    grpc::Status status = checkToken(bearerToken(context), true, caller);
    if (status.ok() && access == Access::catalogue && !caller.rights.readCatalogue())
        return refuse(grpc::StatusCode::PERMISSION_DENIED, "Your roles see nothing of the catalogue.");
    return status;
}

// Only admission runs under the lock; the body runs without it and does not bump `revision`.
grpc::Status DevServer::Core::serveStream(grpc::ServerContext* context, const std::string& method,
                                          const std::function<grpc::Status(Caller&)>& body)
{
    Caller caller;
    grpc::Status status;
    if (std::optional<grpc::Status> fault = scripted(method)) {
        status = *fault;
    } else {
        std::lock_guard lock(mutex);
        status = admit(context, Access::catalogue, caller);
    }
    // The stream is logged as it opens; it may run for the whole session.
    hooks.record({method, caller.username, status.error_code(), status.error_message()});
    return status.ok() ? body(caller) : status;
}

// Only channel, bundle and package changes add the caller to the editors; other types are audited
// and published without it.
void DevServer::Core::recordChange(const Caller& caller, const std::string& action, const char* type,
                                   const std::string& id, const google::protobuf::Message* before,
                                   const google::protobuf::Message* after, std::int64_t version,
                                   cv1::ChangeEventKind kind)
{
    recordAudit(state, now(), caller.username, action, type, id, before, after);
    const std::string objectKind = type;
    if (objectKind == objectType::channel || objectKind == objectType::bundle || objectKind == objectType::package)
        state.editors.insert(caller.username);
    publish(kind, type, id, version, caller.username);
}

void DevServer::Core::commitRemoval(const Caller& caller, const std::string& action, const char* type,
                                    const std::string& id, const google::protobuf::Message& before,
                                    std::int64_t version)
{
    recordChange(caller, action, type, id, &before, nullptr, version, cv1::CHANGE_EVENT_KIND_DELETED);
}

// Only pending requests change, and `except` stays pending; each one marked stale gets its own
// audit entry and update event, with version 0.
void DevServer::Core::markRequestsStale(const Caller& caller, const std::string& except)
{
    for (cv1::PendingExport& request : state.requests) {
        if (request.state() != cv1::EXPORT_REQUEST_STATE_PENDING || request.id() == except)
            continue;
        const cv1::PendingExport before = request;
        request.set_state(cv1::EXPORT_REQUEST_STATE_STALE);
        recordChange(caller, "export_request.stale", objectType::exportRequest, request.id(), &before, &request, 0,
                     cv1::CHANGE_EVENT_KIND_UPDATED);
    }
}

void DevServer::Core::publish(cv1::ChangeEventKind kind, const std::string& objectType, const std::string& objectId,
                              std::int64_t version, const std::string& user)
{
    cv1::ChangeEvent event;
    event.set_kind(kind);
    event.set_object_type(objectType);
    event.set_object_id(objectId);
    event.set_version(version);
    event.set_user(user);
    *event.mutable_time() = timestampOf(now());
    hub.publish(std::move(event));
}

} // namespace quillane::devserver
