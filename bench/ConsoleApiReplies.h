#pragma once
// What the console API benchmark's server answers, the same in this
// process and in a server process of its own: twelve bundles, and a
// catalogue of realistic channels.

#include "support/TestGrpcServer.h"

#include "wire/Wire.h"

#include <cstddef>

namespace quillane::bench {

inline constexpr int catalogueChannels = 20000;

cv1::ListBundlesResponse bundles();
cv1::ListChannelsResponse catalogue();

// Scripts listBundles and listChannels on `server`; gives the size of the
// catalogue's reply in bytes.
size_t scriptReplies(test::TestGrpcServer& server);

} // namespace quillane::bench
