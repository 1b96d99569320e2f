#pragma once
// The plain rules of the publishing screens: who may approve an export
// request and who could, the words of a request state, a list of channel
// names, the pull command of an export and the height of the exports box.

#include "console/api/ConsoleApi.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// "Pending", "Stale", "Approved", "Rejected", "Cancelled", else "Unknown".
QString stateLabel(int state);

// Why `username` cannot approve `request`, or none when they may.
std::optional<QString> approveBlocker(const cv1::PendingExport& request, const QString& username, bool mayExport);

// The user names, in list order, of the enabled owners and engineers who
// neither asked for `request` nor are excluded from approving it.
QStringList eligibleApprovers(const cv1::PendingExport& request, const std::vector<cv1::User>& users);

// Up to eight names joined with ", ", then " and N more".
QString channelList(const QStringList& names);

// "deploy.sh console-pull " and the export id, the id quoted for a POSIX
// shell unless it is made only of letters, digits, ".", "-" and "_".
QString pullCommand(const QString& exportId);

// 28 px per export (1 to 12 of them) plus 60 px.
int exportsBoxHeight(qsizetype exportCount);

} // namespace quillane
