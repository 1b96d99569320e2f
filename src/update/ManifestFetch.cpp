#include "update/ManifestFetch.h"

#include "update/ManifestTexts.h"
#include "update/UpdateException.h"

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

QCoro::Task<QString> fetchText(const HttpsGetter& getter, QUrl address)
{
    try {
        co_return co_await getter.fetchText(std::move(address), maxBytes);
    } catch (const HttpsError& error) {
        switch (error.kind()) {
        case HttpsError::Kind::notSecure:
            throw UpdateException(texts::notSecureAddress);
        case HttpsError::Kind::timedOut:
            throw UpdateException(texts::storeTimedOut);
        case HttpsError::Kind::unreachable:
            throw UpdateException(texts::storeUnreachable(error.detail()));
        case HttpsError::Kind::untrusted:
            throw UpdateException(texts::storeUntrusted(error.detail()));
        case HttpsError::Kind::status:
            throw UpdateException(texts::storeAnswered(error.status()));
        case HttpsError::Kind::tooLarge:
            throw UpdateException(texts::manifestTooLarge);
        case HttpsError::Kind::notText:
            throw std::runtime_error("The update manifest is not valid UTF-8 text.");
        case HttpsError::Kind::other:
            break;
        }
        throw;
    }
}

} // namespace quillane::manifest_fetch
