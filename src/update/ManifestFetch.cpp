/*
 * Supplies the manifest's fixed timeouts and built-in address, and tells whether an address points
 * at a real store. It fetches the manifest text through an HttpsGetter, turning transfer errors
 * into user-facing ones.
 */
#include "update/ManifestFetch.h"

#include "update/ManifestTexts.h"

#include <stdexcept>

// The address comes from the build (src/update/build_settings.cmake).
#ifndef QUILLANE_MANIFEST_URL
#define QUILLANE_MANIFEST_URL "https://updates.velmora.invalid/quillane/manifest.json"
#endif

namespace quillane::manifest_fetch {

using namespace std::chrono_literals;
namespace texts = manifest_texts;

HttpsTimeouts timeouts()
{
    return {10s, 15s, 15s};
}

QUrl address()
{
    return QUrl(QStringLiteral(QUILLANE_MANIFEST_URL));
}

bool isConfigured(const QUrl& address)
{
    const QString host = address.host().toLower();
    // The host is lowercased first, so "X.INVALID" also counts as unconfigured, and so does an
    // address with no host at all.
    return !host.isEmpty() && host != QLatin1String("invalid") && !host.endsWith(QLatin1String(".invalid"));
}

QCoro::Task<QString> fetchText(const HttpsGetter& getter, QUrl address)
{
    try {
        co_return co_await getter.fetchText(std::move(address), maxBytes);
    } catch (const HttpsError& error) {
        // A body that is not UTF-8 bypasses the user-facing failure mapping; every other kind goes
        // through fetchWording.
        if (error.kind() == HttpsError::Kind::notText)
            throw std::runtime_error(texts::notText);
        throwHttpsFailure(error, texts::fetchWording);
    }
}

} // namespace quillane::manifest_fetch
