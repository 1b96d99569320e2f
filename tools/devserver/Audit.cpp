/*
 * Keeps the audit trail and serves it in pages. recordAudit appends one entry per change with a
 * sequence number taken from state.nextAuditSeq, so entries grow in sequence as they are appended.
 * listAudit walks them from the newest back, skips those at or above the page token, applies the
 * filters and stops one match past the page. AuditService only passes requests through
 * Core::serve, which supplies the caller check, to listAudit.
 */
#include "tools/devserver/Audit.h"

#include "rpc/RpcMethods.h"
#include "tools/devserver/Services.h"

#include "velmora/console/v1/services.grpc.pb.h"

#include <charconv>

namespace quillane::devserver {

void recordAudit(State& state, TimePoint time, const std::string& user, const std::string& action,
                 const std::string& objectType, const std::string& objectId,
                 const google::protobuf::Message* before, const google::protobuf::Message* after)
{
    cv1::AuditEntry entry;
    // The post-increment gives increasing numbers in append order, which listAudit's reverse walk
    // and its below-the-token paging depend on.
    entry.set_seq(state.nextAuditSeq++);
    *entry.mutable_time() = timestampOf(time);
    entry.set_user(user);
    entry.set_action(action);
    entry.set_object_type(objectType);
    entry.set_object_id(objectId);
    if (before)
        entry.set_before_json(jsonOf(*before));
    if (after)
        entry.set_after_json(jsonOf(*after));
    state.audit.push_back(std::move(entry));
}

grpc::Status listAudit(const State& state, const cv1::ListAuditRequest& request, cv1::ListAuditResponse& reply)
{
    if (request.page_size() < 0 || request.page_size() > 500)
        return refuse(grpc::StatusCode::INVALID_ARGUMENT, "The page size must be between 1 and 500.");
    // A page size of 0 means 100.
    const int size = request.page_size() == 0 ? 100 : request.page_size();
    // With no token every sequence number is below this start value, so the first page starts at
    // the newest entry.
    std::int64_t below = INT64_MAX;
    if (!request.page_token().empty()) {
        const std::string& token = request.page_token();
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), below);
        // The whole token must be a decimal number of at least 1; "12x" or "0" is refused.
        if (error != std::errc() || end != token.data() + token.size() || below < 1)
            return refuse(grpc::StatusCode::INVALID_ARGUMENT, "The page token is not valid.");
    }
    for (auto it = state.audit.rbegin(); it != state.audit.rend(); ++it) {
        const cv1::AuditEntry& entry = *it;
        if (entry.seq() >= below)
            continue;
        if ((!request.user().empty() && entry.user() != request.user())
            || (!request.object_type().empty() && entry.object_type() != request.object_type())
            || (!request.object_id().empty() && entry.object_id() != request.object_id()))
            continue;
        // The page ends only when one more match turns up, and the token is the last included
        // sequence number. With size 2 and matches 5, 4, 3 the page is 5, 4 with token "4", and
        // the next page starts at 3. If exactly size matches remain, no token is set.
        if (reply.entries_size() == size) {
            reply.set_next_page_token(std::to_string(reply.entries(size - 1).seq()));
            break;
        }
        *reply.add_entries() = entry;
    }
    return grpc::Status::OK;
}

namespace {

class AuditService final : public cv1::AuditService::Service {
public:
    explicit AuditService(Core& core) : m_core(core) {}

    grpc::Status ListAudit(grpc::ServerContext* context, const cv1::ListAuditRequest* request,
                           cv1::ListAuditResponse* reply) override
    {
        return m_core.serve(context, rpc::console::listAudit.path, Core::Access::catalogue,
                            [&](Caller&) { return listAudit(m_core.state, *request, *reply); });
    }

private:
    Core& m_core;
};

} // namespace

std::unique_ptr<grpc::Service> makeAuditService(Core& core)
{
    return std::make_unique<AuditService>(core);
}

} // namespace quillane::devserver
