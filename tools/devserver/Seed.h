#pragma once
// The deterministic starting state of the development server: the same
// catalogue, accounts, history and device counts on every start.

#include "tools/devserver/DevServer.h"
#include "tools/devserver/Store.h"

namespace quillane::devserver {

// Fills `state` for a server started at `now`. The catalogue as of the last
// export is the baseline; a few later edits make the diff non-empty and one
// export request waits for approval.
void seed(State& state, const SeedSize& size, TimePoint now);

} // namespace quillane::devserver
