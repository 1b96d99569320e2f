// The change stream: ready once set up, a heartbeat while quiet, and one
// event per change by anyone. Ends with status 16 when its session ends.

#include "rpc/RpcMethods.h"
#include "tools/devserver/Services.h"

#include "velmora/console/v1/services.grpc.pb.h"

#include <algorithm>

namespace quillane::devserver {

namespace {

using namespace std::chrono_literals;

// How often a quiet stream looks at its session and at the client.
constexpr std::chrono::milliseconds lookInterval = 50ms;

class WatchService final : public cv1::WatchService::Service {
public:
    explicit WatchService(Core& core) : m_core(core) {}

    grpc::Status Watch(grpc::ServerContext* context, const cv1::WatchRequest* request,
                       grpc::ServerWriter<cv1::ChangeEvent>* writer) override
    {
        return m_core.serveStream(context, rpc::console::watch.path, [&](Caller& caller) {
            return follow(context, *request, *writer, caller.token);
        });
    }

private:
    grpc::Status follow(grpc::ServerContext* context, const cv1::WatchRequest& request,
                        grpc::ServerWriter<cv1::ChangeEvent>& writer, const std::string& token)
    {
        // An empty filter lets every object type through.
        const std::vector<std::string> types(request.object_types().begin(), request.object_types().end());
        // The position is taken before READY is written, so events published in between are still
        // sent after READY.
        size_t position = m_core.hub.position();
        if (!writer.Write(event(cv1::CHANGE_EVENT_KIND_READY)))
            return grpc::Status::CANCELLED;
        auto lastSent = std::chrono::steady_clock::now();
        while (true) {
            // Waits at most lookInterval, so the checks below run roughly every 50 ms even when no
            // events arrive.
            const std::vector<cv1::ChangeEvent> events = m_core.hub.next(position, lookInterval);
            // Closing is checked first, then cancellation, then the session. If any check fails,
            // the events fetched in this round are not sent.
            if (m_core.hub.closed())
                return refuse(grpc::StatusCode::UNAVAILABLE, "The server is stopping.");
            if (context->IsCancelled())
                return grpc::Status::CANCELLED;
            if (!m_core.sessionAlive(token))
                return refuse(grpc::StatusCode::UNAUTHENTICATED, "Your session has ended.");
            for (const cv1::ChangeEvent& change : events) {
                // Filtered-out events do not reset lastSent, so a stream that sees only other
                // types still gets heartbeats.
                if (!types.empty() && std::find(types.begin(), types.end(), change.object_type()) == types.end())
                    continue;
                if (!writer.Write(change))
                    return grpc::Status::CANCELLED;
                lastSent = std::chrono::steady_clock::now();
            }
            // Checked only after each wait, so a heartbeat can arrive up to one lookInterval late.
            if (std::chrono::steady_clock::now() - lastSent >= m_core.config.heartbeat) {
                if (!writer.Write(event(cv1::CHANGE_EVENT_KIND_HEARTBEAT)))
                    return grpc::Status::CANCELLED;
                lastSent = std::chrono::steady_clock::now();
            }
        }
    }

    cv1::ChangeEvent event(cv1::ChangeEventKind kind) const
    {
        cv1::ChangeEvent result;
        result.set_kind(kind);
        *result.mutable_time() = timestampOf(m_core.now());
        return result;
    }

    Core& m_core;
};

} // namespace

std::unique_ptr<grpc::Service> makeWatchService(Core& core)
{
    return std::make_unique<WatchService>(core);
}

} // namespace quillane::devserver
