/*
 * Looks up this application's entry in the manifest's shared apps object only when asked. Entries
 * stored under other keys are never read here.
 */
#include "update/Manifest.h"

#include "core/AppIdentity.h"
#include "update/ManifestException.h"
#include "update/ManifestFields.h"
#include "update/ManifestTexts.h"

#include <nlohmann/json.hpp>

namespace quillane {

Manifest::Manifest(qint64 seq, std::shared_ptr<const nlohmann::json> apps)
    : m_seq(seq), m_apps(std::move(apps))
{
}

std::optional<AppEntry> Manifest::app() const
{
    const nlohmann::json* entry = manifest_fields::find(*m_apps, AppIdentity::appId);
    // An absent key and an explicit JSON null both mean no entry; any other non-object value is an
    // error.
    if (!entry || entry->is_null())
        return std::nullopt;
    if (!entry->is_object())
        throw ManifestException(manifest_texts::entryNotReadable(QString::fromLatin1(AppIdentity::appId)));
    return AppEntry::fromJson(*entry);
}

} // namespace quillane
