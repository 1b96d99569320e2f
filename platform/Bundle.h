#pragma once
// The structure of an application bundle, as the stand-ins check it:
// Contents/Info.plist names an executable (CFBundleExecutable) that is a
// regular, executable file in Contents/MacOS.

#include <QString>

namespace quillane::platform {

struct BundleExecutable {
    QString path;  // the executable's path, when the structure holds
    QString error; // why it does not, otherwise

    bool ok() const { return error.isEmpty(); }
};

BundleExecutable bundleExecutable(const QString& bundlePath);

} // namespace quillane::platform
