/*
 * Turns this application's manifest entry and the servers' last signals into an UpdateDecision by
 * comparing builds with this build: mandatoryReason returns the reason from the first rule that
 * applies, and decide pairs that reason, or an optional need, with the latest release when it is
 * newer.
 */
#include "update/UpdateDecision.h"

#include "core/AppIdentity.h"

#include <algorithm>

namespace quillane {

namespace {

constexpr qint64 thisBuild = AppIdentity::build;

// The reason this build must be updated, from the first rule that applies;
// none when the update is not mandatory.
std::optional<QString> mandatoryReason(const std::optional<AppEntry>& entry, std::optional<qint64> serverMinimum,
                                       const std::optional<QString>& serverRefusal)
{
    // The rules are tried in a fixed order: a manifest minimum, then this build being withdrawn,
    // then a server minimum, then a server refusal. For example, a minimum of 120 against build
    // 118 gives the manifest's reason, or the built text with 118 and 120 when that reason is
    // empty.
    if (entry && entry->minimum && entry->minimum->build > thisBuild) {
        if (!entry->minimum->reason.isEmpty())
            return entry->minimum->reason;
        return QStringLiteral("This version is no longer supported (build %1, minimum %2).")
            .arg(thisBuild)
            .arg(entry->minimum->build);
    }
    if (entry) {
        const auto withdrawn = std::find_if(entry->withdrawn.begin(), entry->withdrawn.end(),
                                            [](const Withdrawn& w) { return w.build == thisBuild; });
        if (withdrawn != entry->withdrawn.end()) {
            if (!withdrawn->reason.isEmpty())
                return withdrawn->reason;
            return QStringLiteral("This version (build %1) has been withdrawn.").arg(thisBuild);
        }
    }
    if (serverMinimum && *serverMinimum > thisBuild)
        return QStringLiteral("The server requires build %1 or newer (this is build %2).")
            .arg(*serverMinimum)
            .arg(thisBuild);
    // A refusal that is present but empty still makes the update mandatory, with a generic text.
    if (serverRefusal)
        return serverRefusal->isEmpty() ? QStringLiteral("The server refused this version.") : *serverRefusal;
    return std::nullopt;
}

} // namespace

UpdateDecision decide(const std::optional<AppEntry>& entry, std::optional<qint64> serverMinimum,
                      const std::optional<QString>& serverRefusal)
{
    // A release is offered only when it is strictly newer, so a mandatory decision can carry no
    // release, for example for a withdrawn build that is also the latest.
    std::optional<Release> offered;
    if (entry && entry->latest.build > thisBuild)
        offered = entry->latest;

    if (auto reason = mandatoryReason(entry, serverMinimum, serverRefusal))
        return {UpdateNeed::mandatory, std::move(*reason), std::move(offered)};
    if (offered)
        return {UpdateNeed::optional, QString(), std::move(offered)};
    return {};
}

} // namespace quillane
