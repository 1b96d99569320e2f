#include "Bundle.h"

#include "PropertyList.h"

#include <QDir>
#include <QFileInfo>

namespace quillane::platform {

namespace {

BundleExecutable failure(const QString& error)
{
    return {QString(), error};
}

} // namespace

BundleExecutable bundleExecutable(const QString& bundlePath)
{
    const QFileInfo bundle(bundlePath);
    if (!bundle.isDir())
        return failure(QStringLiteral("not a bundle folder"));

    const QString plistPath = bundlePath + QStringLiteral("/Contents/Info.plist");
    if (!QFileInfo(plistPath).isFile())
        return failure(QStringLiteral("the bundle has no Contents/Info.plist"));
    const PropertyList plist = readPropertyList(plistPath);
    if (!plist.ok())
        return failure(QStringLiteral("Contents/Info.plist is not readable: ") + plist.error);

    const std::optional<QVariant> name = plist.value(QStringLiteral("CFBundleExecutable"));
    const QString executable = name ? rawText(*name).value_or(QString()) : QString();
    if (executable.isEmpty() || executable.contains(QLatin1Char('/')) || executable == QLatin1String(".")
        || executable == QLatin1String(".."))
        return failure(QStringLiteral("Contents/Info.plist names no valid CFBundleExecutable"));

    const QString path = bundlePath + QStringLiteral("/Contents/MacOS/") + executable;
    const QFileInfo file(path);
    if (!file.isFile() || !file.isExecutable())
        return failure(QStringLiteral("Contents/MacOS/%1 is not an executable file").arg(executable));
    // A link may not lead out of the bundle.
    const QString inside = QFileInfo(bundlePath).canonicalFilePath() + QLatin1Char('/');
    if (!file.canonicalFilePath().startsWith(inside))
        return failure(QStringLiteral("Contents/MacOS/%1 lies outside the bundle").arg(executable));
    return {file.absoluteFilePath(), QString()};
}

} // namespace quillane::platform
