/*
 * Turns a change-feed state into the word the status footer shows.
 */
#include "console/state/WatchStatus.h"

namespace quillane {

QString watchStatusText(WatchStatus status)
{
    switch (status) {
    case WatchStatus::live:
        return QStringLiteral("Live");
    case WatchStatus::connecting:
    case WatchStatus::reconnecting:
        return QStringLiteral("Connecting");
    case WatchStatus::stopped:
    // Any value outside the four named states also ends up here and reads as Offline.
    default:
        return QStringLiteral("Offline");
    }
}

} // namespace quillane
