#pragma once

#include "update/AppEntry.h"
#include "update/Release.h"

#include <QString>

#include <optional>

namespace quillane {

// How urgently this build needs an update, in increasing order.
enum class UpdateNeed { none, optional, mandatory };

// What the updater concluded: the need, why an update is mandatory, and
// the release that can be installed. The default value is the decision
// before anything is known.
struct UpdateDecision {
    UpdateNeed need = UpdateNeed::none;
    QString reason; // empty unless the need is mandatory
    std::optional<Release> release; // the release offered, if any

    bool operator==(const UpdateDecision&) const = default;
};

// Decides from this application's manifest entry (none when no manifest was
// accepted or it has no entry), the last minimum build a server reported and
// the last refusal text a server sent. Builds are compared with this build
// (AppIdentity::build). The manifest's own rules take precedence over the
// servers' signals. Pure; never fails.
UpdateDecision decide(const std::optional<AppEntry>& entry, std::optional<qint64> serverMinimum,
                      const std::optional<QString>& serverRefusal);

} // namespace quillane
