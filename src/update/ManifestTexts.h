/*
 * Plain messages are const char* constants that become QString where a failure takes them;
 * messages with a detail are inline functions that fill %1 and %2 through QString::arg.
 */
#pragma once
// The user-facing texts of fetching, verifying and reading the update
// manifest, and of the anti-rollback check. Kept together so that every
// message is written once, exactly as the user sees it.

#include "update/HttpsFailure.h"

#include <QString>

namespace quillane::manifest_texts {

// Fetching.
inline constexpr HttpsFailureWording fetchWording{
    .timedOut = "The update store did not answer in time.",
    .tooLarge = "The update manifest is too large.",
    .answered = "The update store answered %1.",
    .unreachable = "Cannot reach the update store (%1).",
    .untrusted = "The update store could not be trusted (%1).",
};
inline constexpr const char* notText = "The update manifest is not valid UTF-8 text.";
inline constexpr const char* noUpdateStore =
    "This build has no update store configured, so it cannot check for updates.";

// The signed envelope.
inline constexpr const char* notJson = "The update manifest is not valid JSON.";
inline constexpr const char* notObject = "The update manifest is not an object.";
inline constexpr const char* unknownSchema = "The update manifest has an unknown schema.";
inline constexpr const char* incomplete = "The update manifest is incomplete.";
// Inserts the envelope's key_id as given, so unknownKey("apps-9") names apps-9 in the message.
inline QString unknownKey(const QString& keyId)
{
    return QStringLiteral("The update manifest is signed with an unknown key (%1).").arg(keyId);
}
// Raised when the table's value for the key id still equals trusted_keys::placeholder, before any
// decoding is tried.
inline constexpr const char* keyNotConfigured =
    "The update signing key is not configured in this build; updates are refused.";
// One text serves three decodings: the trusted key, the signature and the payload.
inline constexpr const char* notBase64 = "The update manifest is not valid base64.";
// Refers to the built-in public key, not to anything in the manifest, once it has decoded to a
// size other than the Ed25519 public key size.
inline QString keyWrongSize(const QString& keyId)
{
    return QStringLiteral("The trusted key %1 is not 32 bytes.").arg(keyId);
}
inline constexpr const char* signatureWrongLength = "The update signature has the wrong length.";
inline constexpr const char* signatureWrong = "The update manifest signature is wrong; it was not trusted.";

// The payload.
inline constexpr const char* payloadNotJson = "The update payload is not valid JSON.";
inline constexpr const char* payloadNotObject = "The update payload is not an object.";
inline constexpr const char* payloadUnknownSchema = "The update payload has an unknown schema.";
inline constexpr const char* payloadIncomplete = "The update payload is incomplete.";

// This application's entry.
inline QString entryNotReadable(const QString& appId)
{
    return QStringLiteral("The entry for %1 is not readable.").arg(appId);
}
inline constexpr const char* noLatestRelease = "The app has no latest release.";
inline constexpr const char* noValidSha256 = "The release has no valid sha256.";
inline constexpr const char* noValidSize = "The release has no valid size.";
// The key is read as Latin-1 and quoted, so missingKey("zip_url") gives: The manifest is missing
// "zip_url".
inline QString missingKey(const char* key)
{
    return QStringLiteral("The manifest is missing \"%1\".").arg(QLatin1String(key));
}

// Anti-rollback.
inline QString olderManifest(qint64 seq, qint64 highest)
{
    // The numbers are filled in order, so olderManifest(6, 9) reads (6 < 9). The first argument is
    // the refused manifest's seq and the second is the stored highest.
    return QStringLiteral("The update manifest is older than one already seen (%1 < %2); it was refused.")
        .arg(seq)
        .arg(highest);
}

} // namespace quillane::manifest_texts
