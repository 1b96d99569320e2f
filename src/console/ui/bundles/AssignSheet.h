#pragma once
// The assign sheet: puts dropped channels into a bundle, from a first
// number the user confirms, or takes them out of their bundles.

#include "console/ui/bundles/BundleSupport.h"

#include <QCoroTask>

#include <optional>
#include <vector>

class QWidget;

namespace quillane {

class EditGuard;

// Opens the sheet over `context`'s window on `store`. `bundle` none takes
// the channels out of their bundles; the channels go in the given order.
// Completes with true when the assignment was made, false after "Cancel" or
// "Reload" in a conflict ("Keep editing" keeps it open), none when the sheet was dismissed with Escape.
// A number typed over the one filled in holds `edits` while the sheet is
// open (see ChangeSheet): leaving it, or Cancel or Escape, asks first.
QCoro::Task<std::optional<bool>> showAssignSheet(QWidget* context, CatalogStore* store,
                                                 std::optional<cv1::Bundle> bundle,
                                                 std::vector<cv1::Channel> channels, EditGuard* edits = nullptr);

// The number the LCN field starts with: the bundle's next free number, or
// its start when none is free.
qint64 initialAssignLcn(const CatalogStore& store, const cv1::Bundle& bundle);

} // namespace quillane
