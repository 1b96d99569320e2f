/*
 * Builds a pending export with the fixed id "r1" and the given state, requester and excluded
 * approvers for the publishing tests.
 */
#pragma once
// An export request for the publishing tests.

#include "console/api/ConsoleApi.h"

#include <string>
#include <vector>

namespace quillane::test {

inline cv1::PendingExport exportRequest(cv1::ExportRequestState state, const char* requestedBy,
                                        std::vector<std::string> excluded = {})
{
    cv1::PendingExport r;
    r.set_id("r1");
    r.set_state(state);
    r.set_requested_by(requestedBy);
    // Names are added in order; an empty list leaves none excluded.
    for (const auto& name : excluded)
        r.add_excluded_approvers(name);
    return r;
}

} // namespace quillane::test
