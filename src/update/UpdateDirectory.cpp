/*
 * Appends /update to the support directory of a home, which by default comes from HOME.
 */
#include "update/UpdateDirectory.h"

#include "core/AppIdentity.h"

namespace quillane {

QString updateDirFor(const QString& home)
{
    return AppIdentity::supportDirFor(home) + QStringLiteral("/update");
}

QString updateDirFor()
{
    return updateDirFor(qEnvironmentVariable("HOME"));
}

} // namespace quillane
