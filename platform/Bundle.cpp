/*
 * Checks an application bundle on disk. bundleExecutable reads Contents/Info.plist through the
 * property-list reader and resolves the executable it names, returning either its absolute path or
 * a reason. linkLeavingBundle walks the whole tree for symbolic links whose target lies outside
 * the bundle. The two functions share no state and can be called in either order.
 */
#include "Bundle.h"

#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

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
    // The name must be a single path component: a slash, "." or ".." would let the joined path
    // point somewhere other than a file directly in Contents/MacOS. A missing key, or a dict or
    // array value (for which rawText gives nothing), reaches this check as an empty name.
    if (executable.isEmpty() || executable.contains(QLatin1Char('/')) || executable == QLatin1String(".")
        || executable == QLatin1String(".."))
        return failure(QStringLiteral("Contents/Info.plist names no valid CFBundleExecutable"));

    const QString path = bundlePath + QStringLiteral("/Contents/MacOS/") + executable;
    const QFileInfo file(path);
    if (!file.isFile() || !file.isExecutable())
        return failure(QStringLiteral("Contents/MacOS/%1 is not an executable file").arg(executable));
    // A link may not lead out of the bundle.
    const QString inside = QFileInfo(bundlePath).canonicalFilePath() + QLatin1Char('/');
    // The trailing slash matters: for a bundle at /a/App.app the prefix is /a/App.app/, so a link
    // resolving to /a/App.app2/x is refused instead of matching as text.
    if (!file.canonicalFilePath().startsWith(inside))
        return failure(QStringLiteral("Contents/MacOS/%1 lies outside the bundle").arg(executable));
    return {file.absoluteFilePath(), QString()};
}

QString linkLeavingBundle(const QString& bundlePath)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root = fs::canonical(QFile::encodeName(bundlePath).toStdString(), error);
    if (error)
        return {};
    // An error from opening or advancing the walk ends the loop and is reported below, so one
    // unreadable entry fails the whole check.
    fs::recursive_directory_iterator it(root, error), end;
    for (; !error && it != end; it.increment(error)) {
        if (!it->is_symlink(error))
            continue;
        // The link's own target, resolved through every link on its way. A
        // dangling link is judged by where it points, not by its own place.
        std::error_code resolveError;
        const fs::path target = fs::read_symlink(it->path(), resolveError);
        const fs::path resolved =
            resolveError ? fs::path() : fs::weakly_canonical(it->path().parent_path() / target, resolveError);
        // A target that cannot be read or resolved counts as leaving. lexically_relative is empty
        // when no relative form exists. For a root /b, a target resolved to /c/d gives ../c/d,
        // which is refused.
        const fs::path relative = resolveError ? fs::path("..") : resolved.lexically_relative(root);
        if (relative.empty() || *relative.begin() == "..")
            return QFile::decodeName(it->path().lexically_relative(root).c_str())
                + QStringLiteral(" links to a place outside the bundle");
    }
    if (error)
        return QStringLiteral("the bundle cannot be read: ") + QString::fromStdString(error.message());
    return {};
}

} // namespace quillane::platform
