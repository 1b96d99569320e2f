/*
 * Collects the installer's and the location check's messages as constants and small formatting
 * functions that the installer passes to UpdateException. downloadWording gives the HTTPS failure
 * handler one text per kind of failure, and texts with %1 are filled in by QString::arg.
 */
#pragma once
// The user-facing texts of the installer and of the location check, written
// once, exactly as the user sees them.

#include "core/AppIdentity.h"
#include "update/HttpsFailure.h"

#include <QString>

namespace quillane::installer_texts {

// Location.
inline constexpr const char* notFromBundle =
    "This copy of Quillane is not running from an app bundle, so it cannot update itself.";
// Used in two cases: for a bundle on a mounted volume or a translocated path, and for a parent
// folder that fails the write probe.
inline constexpr const char* moveToApplications = "Move Quillane to Applications first, then open it from there.";

// Download.
inline constexpr const char* notSecureAddress = notSecureUpdateAddress;
inline constexpr const char* serverTimedOut = "The update server did not answer in time.";
inline constexpr const char* downloadTooLarge = "The download is larger than announced; it was stopped.";
inline constexpr const char* checksumMismatch = "The download does not match its checksum; it was discarded.";
// timedOut and tooLarge reuse the standalone constants. A size overrun raised by the download's
// own chunk check therefore reads the same as one reported through the HTTPS failure mapping.
inline constexpr HttpsFailureWording downloadWording{
    .timedOut = serverTimedOut,
    .tooLarge = downloadTooLarge,
    .answered = "The update server answered %1.",
    .unreachable = "Cannot reach the update server (%1).",
    .untrusted = "The update server could not be trusted (%1).",
};
inline QString serverAnswered(int status)
{
    // Fills the wording's own %1; status 503 gives "The update server answered 503."
    return QString::fromUtf8(downloadWording.answered).arg(status);
}
inline QString downloadIncomplete(qint64 received, qint64 size)
{
    // Two chained arg calls fill %1 and then %2; received 900 and size 1000 give "(900 of 1000
    // bytes)".
    return QStringLiteral("The download is incomplete (%1 of %2 bytes).").arg(received).arg(size);
}

// Unpacking.
inline QString notUnpacked(const QString& firstErrorLine)
{
    return QStringLiteral("The update could not be unpacked: ") + firstErrorLine;
}
inline constexpr const char* notExactlyOneApp = "The update does not contain exactly one app.";

// Checks of the unpacked application.
inline QString missingPlistKey(const QString& key)
{
    return QStringLiteral("The update has no %1.").arg(key);
}
inline QString anotherApp(const QString& identifier)
{
    // The first %1 takes the identifier that was found, and the second takes this application's
    // own bundle identifier.
    return QStringLiteral("The update is for another app (%1), not %2.")
        .arg(identifier, QLatin1String(AppIdentity::bundleId));
}
inline QString wrongBuild(const QString& versionRead, qint64 releaseBuild)
{
    return QStringLiteral("The update is build %1, not the announced build %2.").arg(versionRead).arg(releaseBuild);
}
inline QString signatureFailed(const QString& firstErrorLine)
{
    return QStringLiteral("The update failed its signature check: ") + firstErrorLine;
}

} // namespace quillane::installer_texts
