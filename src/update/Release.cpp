/*
 * Builds a Release from the manifest's latest object. The hash and the size are checked first, so
 * a bad hash or a size below 1 fails with its own text, while the remaining required fields fail
 * through manifest_fields.
 */
#include "update/Release.h"

#include "update/ManifestException.h"
#include "update/ManifestFields.h"
#include "update/ManifestTexts.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quillane {

namespace {

bool isLowerHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

} // namespace

Release Release::fromJson(const nlohmann::json& object)
{
    using namespace manifest_fields;
    Release release;
    release.zipSha256 = requiredString(object, "zip_sha256").toLower();
    // Lower-casing first lets an upper-case hash pass; it must then be exactly 64 characters of
    // 0-9 and a-f.
    if (release.zipSha256.size() != 64 || !std::all_of(release.zipSha256.begin(), release.zipSha256.end(), isLowerHex))
        throw ManifestException(manifest_texts::noValidSha256);
    release.zipSize = requiredInteger(object, "zip_size");
    if (release.zipSize < 1)
        throw ManifestException(manifest_texts::noValidSize);
    release.version = requiredString(object, "version");
    release.build = requiredInteger(object, "build");
    release.zipUrl = requiredString(object, "zip_url");
    release.notes = optionalString(object, "notes");
    // "published_at" and "published_by" are informational and not kept.
    return release;
}

} // namespace quillane
