#include "update/UpdateDirectory.h"

#include "core/AppIdentity.h"

namespace quillane {

QString updateDirFor(const QString& home)
{
    return home + QStringLiteral("/Library/Application Support/") + QLatin1String(AppIdentity::bundleId)
        + QStringLiteral("/update");
}

QString updateDirFor()
{
    return updateDirFor(qEnvironmentVariable("HOME"));
}

} // namespace quillane
