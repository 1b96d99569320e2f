#pragma once
// Inside the development server: the in-memory state, the one lock that
// guards it, and the steps every call goes through (hooks, sign-in check,
// call log). The services (Auth, Catalogue, Publishing, Audit, Users,
// Watch) are thin classes over this core.

#include "console/state/Permissions.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/Store.h"
#include "tools/devserver/WatchHub.h"

#include <grpcpp/server_context.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quillane::devserver {

// Status shorthands of the handlers.
grpc::Status refuse(grpc::StatusCode code, std::string message);

// The token of the call's "authorization: Bearer <token>"; empty when none.
std::string bearerToken(const grpc::ServerContext* context);

// Who is calling, once the token has been checked.
struct Caller {
    std::string username; // empty for the sign-in calls
    std::string token;
    Permissions rights;
};

class HookTable final : public Hooks {
public:
    explicit HookTable(struct DevServer::Core& core) : m_core(core) {}

    void fail(const std::string& method, grpc::StatusCode code, std::string message, int times) override;
    void delay(const std::string& method, std::chrono::milliseconds delay) override;
    void clear(const std::string& method) override;
    void clearAll() override;
    void setIdentityDown(bool down) override;
    void endSessions(const std::string& username) override;
    std::vector<CallRecord> calls() const override;
    std::vector<CallRecord> calls(const std::string& method) const override;
    void clearCalls() override;

    // The failure scripted for `method`, if any (counts it down), and the
    // delay to wait first.
    std::optional<grpc::Status> take(const std::string& method, std::chrono::milliseconds& delay);
    bool identityDown() const;
    void record(CallRecord record);

private:
    struct Fault {
        std::optional<grpc::Status> status;
        int times = -1;
        std::chrono::milliseconds delay{0};
    };

    struct DevServer::Core& m_core;
    mutable std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
    bool m_identityDown = false;
    std::vector<CallRecord> m_calls;
};

struct DevServer::Core {
    explicit Core(const DevServer::Config& config);

    enum class Access {
        open,      // the sign-in calls: no token needed
        session,   // a valid bearer token (console or identity)
        catalogue, // a valid token of an account whose roles read the
                   // catalogue (Permissions::readCatalogue)
    };

    // Runs one call: hooks, then (under the state lock) the token check and
    // `body`; records the outcome in the call log.
    grpc::Status serve(grpc::ServerContext* context, const std::string& method, Access access,
                       const std::function<grpc::Status(Caller&)>& body);

    // As serve(), for the streams: checks the token (and the catalogue
    // right) under the lock, then runs `body` without it.
    grpc::Status serveStream(grpc::ServerContext* context, const std::string& method,
                             const std::function<grpc::Status(Caller&)>& body);

    // The token check of `access`, under the state lock.
    grpc::Status admit(grpc::ServerContext* context, Access access, Caller& caller);

    // The failure that the hooks script for `method`, after the delay they
    // set; none when the call is to be served.
    std::optional<grpc::Status> scripted(const std::string& method);

    // Waits `delay`, or less when the server stops. False when it stopped.
    bool pause(std::chrono::milliseconds delay);

    // The session of `token`, after the idle rule; refreshes its last use
    // when `touch`. Needs the state lock.
    grpc::Status checkToken(const std::string& token, bool touch, Caller& caller);
    // Ends the sessions of `username` (every session when empty) and tells
    // their change streams. Needs the state lock.
    void dropSessions(const std::string& username);
    // A session still valid for a running stream (takes the lock).
    bool sessionAlive(const std::string& token);

    void recordChange(const Caller& caller, const std::string& action, const char* type, const std::string& id,
                      const google::protobuf::Message* before, const google::protobuf::Message* after,
                      std::int64_t version, cv1::ChangeEventKind kind);

    // Pending export requests (but `except`) no longer describe the
    // catalogue: they become stale. Needs the state lock.
    void markRequestsStale(const Caller& caller, const std::string& except = {});

    // Tells every open change stream (under the state lock).
    void publish(cv1::ChangeEventKind kind, const std::string& objectType, const std::string& objectId,
                 std::int64_t version, const std::string& user);

    // Records a change made by `caller` (the object after it is `after`,
    // whose version, time and author are set here): audit entry, editor of
    // the pending release, change event. Needs the state lock.
    template <class M>
    void commit(const Caller& caller, const std::string& action, const char* type, const M* before, M& after);
    // The same for a removed object.
    void commitRemoval(const Caller& caller, const std::string& action, const char* type, const std::string& id,
                       const google::protobuf::Message& before, std::int64_t version);

    TimePoint now() const { return config.clock(); }

    // Writes the state to the state file when it changed since `saved`
    // (the revision last written, updated here). Throws std::runtime_error
    // when it cannot be written.
    void saveIfChanged(std::uint64_t& saved);

    DevServer::Config config;
    std::mutex mutex; // guards `state` and `revision`
    State state;
    // Counts the calls served: the state may have changed when it moved.
    std::uint64_t revision = 1;
    WatchHub hub;
    HookTable hooks{*this};

    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;
};

using Core = DevServer::Core;

template <class M>
void DevServer::Core::commit(const Caller& caller, const std::string& action, const char* type, const M* before,
                             M& after)
{
    after.set_version(before ? before->version() + 1 : 1);
    *after.mutable_updated_at() = timestampOf(now());
    after.set_updated_by(caller.username);
    recordChange(caller, action, type, after.id(), before, &after, after.version(),
                 before ? cv1::CHANGE_EVENT_KIND_UPDATED : cv1::CHANGE_EVENT_KIND_CREATED);
}

} // namespace quillane::devserver
