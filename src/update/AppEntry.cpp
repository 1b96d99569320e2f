#include "update/AppEntry.h"

#include "update/ManifestException.h"
#include "update/ManifestFields.h"
#include "update/ManifestTexts.h"

#include <nlohmann/json.hpp>

namespace quillane {

using namespace manifest_fields;

MinimumBuild MinimumBuild::fromJson(const nlohmann::json& object)
{
    MinimumBuild minimum;
    minimum.build = requiredInteger(object, "build");
    // "set_by", "approved_by" and "at" are informational and not kept.
    minimum.reason = optionalString(object, "reason");
    return minimum;
}

Withdrawn Withdrawn::fromJson(const nlohmann::json& object)
{
    Withdrawn withdrawn;
    withdrawn.build = requiredInteger(object, "build");
    // "by", "approved_by" and "at" are informational and not kept.
    withdrawn.reason = optionalString(object, "reason");
    return withdrawn;
}

AppEntry AppEntry::fromJson(const nlohmann::json& object)
{
    const nlohmann::json* latest = find(object, "latest");
    if (!latest || !latest->is_object())
        throw ManifestException(manifest_texts::noLatestRelease);
    const nlohmann::json* minimum = find(object, "minimum");
    const nlohmann::json* withdrawn = find(object, "withdrawn");

    AppEntry entry;
    // The bundle identifier is read before the release, so an entry lacking
    // both reports the bundle identifier.
    entry.bundleId = requiredString(object, "bundle_id");
    entry.latest = Release::fromJson(*latest);
    if (minimum && minimum->is_object())
        entry.minimum = MinimumBuild::fromJson(*minimum);
    if (withdrawn && withdrawn->is_array()) {
        for (const nlohmann::json& element : *withdrawn) {
            if (element.is_object())
                entry.withdrawn.append(Withdrawn::fromJson(element));
        }
    }
    return entry;
}

} // namespace quillane
