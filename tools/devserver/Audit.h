#pragma once
// The audit trail: every change, with the object before and after as JSON.

#include "tools/devserver/Store.h"

#include <grpcpp/support/status.h>

#include <string>

namespace quillane::devserver {

// Appends one entry; `before` or `after` is null where there is none.
void recordAudit(State& state, TimePoint time, const std::string& user, const std::string& action,
                 const std::string& objectType, const std::string& objectId,
                 const google::protobuf::Message* before, const google::protobuf::Message* after);

// One page of the trail, newest first, filtered by user, object type and
// object id (each empty for any). Page sizes run from 1 to 500 (0 asks for
// 100); the page token is the sequence number to continue below.
grpc::Status listAudit(const State& state, const cv1::ListAuditRequest& request, cv1::ListAuditResponse& reply);

} // namespace quillane::devserver
