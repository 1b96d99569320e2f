#pragma once
// The bundle sheet: creates a bundle or edits one (id for new bundles,
// label, kind, range, monthly price, key group note) and deletes one. The
// range is checked as the user types; editing it here never moves channels.

#include "console/ui/bundles/BundleSupport.h"

#include <QCoroTask>

#include <optional>

class QWidget;

namespace quillane {

class EditGuard;

// Opens the sheet over `context`'s window on `store`; `bundle` none makes a
// new one. The rights are read again whenever `rights` notifies. Completes
// with true after a save or a delete, false after "Cancel" or "Reload"
// in a save conflict ("Keep editing" keeps it open), none when the sheet was dismissed with Escape.
// Typed edits hold `edits` while the sheet is open (see ChangeSheet): leaving
// them, or Cancel or Escape on them, asks first; Don't Save answers false.
QCoro::Task<std::optional<bool>> showBundleSheet(QWidget* context, CatalogStore* store, RightsSource rights,
                                                 std::optional<cv1::Bundle> bundle = std::nullopt,
                                                 EditGuard* edits = nullptr);

} // namespace quillane
