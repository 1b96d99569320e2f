#pragma once
// The development server's data in a file, so that a restarted server goes
// on where the last one stopped: the catalogue, accounts, sessions, stored
// images, the audit trail, exports and export requests.
//
// Sessions are kept by the digest of their token, passwords as salted
// digests; the file is readable by its owner only, as it holds the
// second-factor secrets that the server checks codes against.

#include "tools/devserver/Store.h"

#include <optional>
#include <string>

namespace quillane::devserver {

// The state saved at `path`, or none when no file is there. Throws
// std::runtime_error when the file cannot be read or holds no state of
// this format.
std::optional<State> loadState(const std::string& path);

// Writes `state` to `path`, replacing the file whole (a half-written file
// never takes its place). Throws std::runtime_error when it cannot.
void saveState(const State& state, const std::string& path);

} // namespace quillane::devserver
