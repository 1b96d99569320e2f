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

// Why a link inside the bundle is refused: the first link whose target,
// resolved through every link on the way, lies outside the bundle (or a
// bundle that cannot be walked). Empty when every link stays inside. A
// platform signature check refuses such a bundle: once installed, the link
// would lead next to the application.
QString linkLeavingBundle(const QString& bundlePath);

} // namespace quillane::platform
