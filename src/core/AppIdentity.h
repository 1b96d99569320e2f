#pragma once

#include "core/BuildVersion.h"

#include <QString>

namespace quillane {

// The constant description of this build. Every rule that compares builds
// compares with `AppIdentity::build`, never with a literal. The version,
// build and bundle identifier come from the build settings, as do those of
// the bundle's Info.plist.
struct AppIdentity {
    static constexpr const char* appId = "quillane";
    static constexpr const char* name = "Quillane";
    static constexpr const char* bundleId = buildversion::bundleId;
    static constexpr const char* version = buildversion::version;
    static constexpr int build = buildversion::build;
    static constexpr const char* channel = "Beta";

    // "Version 1.0.0 Beta (10)"
    static QString label()
    {
        return QString("Version %1 %2 (%3)").arg(version, channel).arg(build);
    }

    // The folder under `home` where the console keeps its own files (the
    // update staging, its settings), as the platform lays it out.
    static QString supportDirFor(const QString& home)
    {
        return home + QStringLiteral("/Library/Application Support/") + QLatin1String(bundleId);
    }

    // The application header's value: "quillane/1.0.0+10".
    static QString headerValue()
    {
        return QString("%1/%2+%3").arg(appId, version).arg(build);
    }
};

} // namespace quillane
