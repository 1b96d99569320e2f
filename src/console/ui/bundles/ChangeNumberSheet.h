#pragma once
// The change-number sheet: gives one channel of a bundle a number the user
// types. A free number is simply given; a number that another channel of
// the bundle holds offers Swap or Shift. The numbers come from the
// bundle's renumber plan and go through runRenumber.

#include "console/ui/bundles/BundleSupport.h"

#include <QCoroTask>

class QWidget;

namespace quillane {

// Opens the sheet over `context`'s window on `store`; completes when it
// has closed.
QCoro::Task<> showChangeNumberSheet(QWidget* context, CatalogStore* store, cv1::Bundle bundle,
                                    cv1::Channel channel);

} // namespace quillane
