#pragma once
// The texts and sizes of the publishing screens: the words of a request
// state, a list of channel names, the pull command of an export and the
// height of the exports box. Who may do what is in PublishRules.

#include "console/api/ConsoleApi.h"

#include <QString>
#include <QStringList>

namespace quillane {

// "Pending", "Stale", "Approved", "Rejected", "Cancelled", else "Unknown".
QString stateLabel(int state);

// Up to eight names joined with ", ", then " and N more".
QString channelList(const QStringList& names);

// "deploy.sh console-pull " and the export id, the id quoted for a POSIX
// shell unless it is made only of letters, digits, ".", "-" and "_".
QString pullCommand(const QString& exportId);

// 28 px per export (1 to 12 of them) plus 60 px.
int exportsBoxHeight(qsizetype exportCount);

} // namespace quillane
