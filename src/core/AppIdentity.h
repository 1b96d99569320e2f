#pragma once

#include <QString>

namespace quillane {

// The constant description of this build. Every rule that compares builds
// compares with `AppIdentity::build`, never with a literal.
struct AppIdentity {
    static constexpr const char* appId = "quillane";
    static constexpr const char* name = "Quillane";
    static constexpr const char* bundleId = "com.velmora.quillane";
    static constexpr const char* version = "1.0.0";
    static constexpr int build = 10;
    static constexpr const char* channel = "Beta";

    // "Version 1.0.0 Beta (10)"
    static QString label()
    {
        return QString("Version %1 %2 (%3)").arg(version, channel).arg(build);
    }

    // The application header's value: "quillane/1.0.0+10".
    static QString headerValue()
    {
        return QString("%1/%2+%3").arg(appId, version).arg(build);
    }
};

} // namespace quillane
