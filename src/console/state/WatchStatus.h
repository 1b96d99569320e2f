#pragma once
// The state of the change feed, as the status footer shows it.

#include <QString>

namespace quillane {

enum class WatchStatus { stopped, connecting, live, reconnecting };

// "Live", "Offline" (stopped) or "Connecting" (connecting and reconnecting).
QString watchStatusText(WatchStatus status);

} // namespace quillane
