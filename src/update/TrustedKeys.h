#pragma once

#include <QString>

#include <map>

namespace quillane {

// Public keys that may sign the update manifest: key id to the standard
// Base64 text of a 32-byte Ed25519 public key. Only public keys are ever
// built in.
using TrustedKeyTable = std::map<QString, QString>;

namespace trusted_keys {

// The value a build carries until its signing key has been configured; a
// table holding it refuses every manifest.
inline constexpr const char* placeholder = "REPLACE_WITH_APPS_1_ED25519_PUBLIC_KEY_BASE64";

// The table built into this program (the build setting
// QUILLANE_UPDATE_KEY_APPS_1 holds the key of id "apps-1").
const TrustedKeyTable& builtIn();

} // namespace trusted_keys
} // namespace quillane
