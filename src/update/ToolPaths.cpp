#include "update/ToolPaths.h"

#include "update/Installer.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quillane {

ToolPaths ToolPaths::system()
{
    return {
        QStringLiteral("/usr/bin/ditto"),
        QStringLiteral("/usr/bin/xattr"),
        QStringLiteral("/usr/bin/plutil"),
        QStringLiteral("/usr/bin/codesign"),
        QStringLiteral("/bin/chmod"),
        QStringLiteral("/bin/sh"),
        QStringLiteral("/usr/bin/open"),
    };
}

ToolPaths ToolPaths::standIns(const QString& helpersDir)
{
    ToolPaths tools = system();
    tools.ditto = helpersDir + QStringLiteral("/ditto");
    tools.xattr = helpersDir + QStringLiteral("/xattr");
    tools.plutil = helpersDir + QStringLiteral("/plutil");
    tools.codesign = helpersDir + QStringLiteral("/codesign");
    tools.open = helpersDir + QStringLiteral("/open");
    return tools;
}

ToolPaths ToolPaths::forThisProcess()
{
#ifdef Q_OS_MACOS
    return system();
#else
    // Tools of the same names found elsewhere on this platform (an `open`
    // or an `xattr` of some other package) speak other command lines, so
    // the choice follows the platform, not what happens to be installed.
    return standIns(helpersDirOfThisProcess());
#endif
}

QString ToolPaths::helpersDirOfThisProcess()
{
    const QString executable = QCoreApplication::applicationFilePath();
    if (const std::optional<QString> bundle = appPathFromExecutable(executable))
        return *bundle + QStringLiteral("/Contents/Helpers");
    return QFileInfo(executable).absolutePath() + QStringLiteral("/Helpers");
}

} // namespace quillane
