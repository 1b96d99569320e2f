/*
 * Keeps the updater's user-facing strings as constant C strings, and builds texts that insert the
 * application name, its label or a version through small inline functions using QString::arg.
 */
#pragma once
// The user-facing texts of the updater, its overlay and its menu items,
// written once, exactly as the user sees them.

#include "core/AppIdentity.h"

#include <QString>

namespace quillane::updater_texts {

// The updater.
inline constexpr const char* checkFailedPrefix = "Cannot check for updates: ";
inline constexpr const char* installFailedPrefix = "The update failed: ";
inline constexpr const char* nothingToInstall = "There is no newer version in the update store to install.";
// The two-argument arg fills both placeholders in one pass, so a name that itself contains a
// placeholder is not substituted again. The name is read as Latin-1.
inline QString upToDate()
{
    return QStringLiteral("%1 is up to date (%2).").arg(QLatin1String(AppIdentity::name), AppIdentity::label());
}

// The card.
inline QString offerTitle(const QString& version)
{
    // The version is inserted as given.
    return QStringLiteral("%1 %2 is available").arg(QLatin1String(AppIdentity::name), version);
}
inline constexpr const char* later = "Later";
inline constexpr const char* updateNow = "Update now";
inline constexpr const char* ok = "OK";

// The progress line.
inline constexpr const char* checking = "Checking…";
// Ends with a space so that more text can follow on the line; the ellipsis is not ASCII, so these
// strings need UTF-8 decoding.
inline constexpr const char* downloading = "Downloading… ";
inline constexpr const char* verifying = "Checking the update…";
// Shown during the hand-off, just before the application quits.
inline constexpr const char* installing = "Restarting…";

// The blocking screen.
inline constexpr const char* updateRequired = "Update required";
inline QString cannotBeUsed()
{
    // Uses the running copy's label, not the required version.
    return QStringLiteral("%1 %2 can no longer be used.").arg(QLatin1String(AppIdentity::name), AppIdentity::label());
}
inline QString releaseHeading(const QString& version)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(AppIdentity::name), version);
}
inline constexpr const char* lookingForRelease = "Looking for the new version…";
inline constexpr const char* releaseNotAvailable = "The new version is not available from the update store yet.";
inline constexpr const char* tryAgain = "Try again";
inline constexpr const char* quit = "Quit";

// The application menu.
inline constexpr const char* checkForUpdates = "Check for Updates…";

} // namespace quillane::updater_texts
