#pragma once
// The two steps that every renumbering of the bundles screens goes
// through, and the sheet that numbers a whole bundle in order.
//
// planAndRun runs a plan step and sends its changes; runRenumber sends a
// list of changes for one bundle and shows what went wrong ("Cannot
// renumber", or the conflict dialog, whose "Reload" reloads the catalogue
// quietly). Both answer true only when the server accepted the changes.

#include "console/state/RenumberPlan.h"
#include "console/ui/bundles/BundleSupport.h"

#include <QCoroTask>
#include <QList>

#include <functional>

class QWidget;

namespace quillane {

// Asks a plan for changes; throws PlanError when the wish cannot be met.
using PlanStep = std::function<QList<LcnChange>()>;

QCoro::Task<bool> planAndRun(QWidget* context, CatalogStore* store, cv1::Bundle bundle, PlanStep step);

QCoro::Task<bool> runRenumber(QWidget* context, CatalogStore* store, cv1::Bundle bundle, QList<LcnChange> changes);

// Opens the sheet that renumbers `bundle` in its current order from the
// start of its range without gaps; it plans again whenever `store`
// notifies. Completes when the sheet has closed.
QCoro::Task<> showRenumberInOrder(QWidget* context, CatalogStore* store, cv1::Bundle bundle);

// What the renumber sheet shows for a plan: the changes, or the refusal.
struct CompactPlan {
    QList<LcnChange> changes;
    std::optional<QString> refusal;
};

CompactPlan planCompact(const CatalogStore& store, const cv1::Bundle& bundle);

// "3 channels will change number", "Already numbered in order."
QString renumberCountText(qsizetype changes);

} // namespace quillane
