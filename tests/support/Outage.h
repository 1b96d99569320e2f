#pragma once
// Server outages in seconds instead of minutes. The connections' reconnect
// back-off runs outageTimeScale times faster than the product's (every other
// timing stays the product's), and an outage of a given length on the
// product's clock takes that many times less: the back-off a client has
// built up when the server comes back is the one it would have.

#include "rpc/Connections.h"
#include "support/TcpRelay.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace quillane::test {

inline constexpr int outageTimeScale = 20;

// The product's connection timings with the reconnect back-off scaled.
ConnectionTimings scaledBackoff();

// How long the server is away and how the client calls meanwhile, on the
// product's clock.
struct OutagePlan {
    std::chrono::milliseconds length;
    // Between calls; none: one call as the server goes, then silence while
    // the back-off grows.
    std::optional<std::chrono::milliseconds> callEvery;
};

struct NamedOutage {
    const char* name;
    OutagePlan plan;
};

// Outages of 5, 30 and 60 s as users meet them: with a call every 2 s while
// the server is away, and with a single failed call before a quiet.
const std::vector<NamedOutage>& typicalOutages();

// Takes the server behind `relay` away for the plan's (scaled) length,
// making `call` as the plan says, then brings it back on the same port.
void sitOut(TcpRelay& relay, const OutagePlan& plan, const std::function<void()>& call);

} // namespace quillane::test
