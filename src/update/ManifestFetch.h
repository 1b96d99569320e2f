#pragma once
// Fetching the update manifest from the update store.

#include "update/HttpsGetter.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace quillane::manifest_fetch {

// The largest manifest body accepted, in bytes.
inline constexpr qint64 maxBytes = 1048576;

// Connect 10 s, response head 15 s, 15 s between chunks of the body.
HttpsTimeouts timeouts();

// The built-in manifest address (the build setting QUILLANE_MANIFEST_URL).
QUrl address();

// Whether `address` names an update store at all. The build's default
// address lies under the reserved top-level name "invalid", which never
// resolves: it stands for "no update store configured".
bool isConfigured(const QUrl& address);

// GETs the manifest at `address` with `getter` and returns its text.
// Failures of the transfer throw UpdateException with the update store's
// texts; a body that is not UTF-8 throws std::runtime_error (an unexpected
// failure of the check).
QCoro::Task<QString> fetchText(const HttpsGetter& getter, QUrl address);

} // namespace quillane::manifest_fetch
