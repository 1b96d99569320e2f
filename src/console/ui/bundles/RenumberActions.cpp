/*
 * Sends renumbering changes for one bundle and reports how they ended, and hosts a sheet that
 * plans a gap-free renumbering and sends it. planAndRun turns a PlanError from its step into a
 * "Cannot renumber" dialog; otherwise it hands the changes to runRenumber. runRenumber sends them
 * through the held store and turns an ApiError into the conflict dialog or the same error dialog.
 * The sheet plans again through planCompact on each store change, and its Renumber button runs
 * runRenumber and then closes.
 */
#include "console/ui/bundles/RenumberActions.h"

#include "console/api/SignedOutApi.h"
#include "console/ui/widgets/Errors.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Sheet.h"

#include <QVBoxLayout>

namespace quillane {

namespace {

constexpr int sheetWidth = 440;
const char* const cannotRenumber = "Cannot renumber";

} // namespace

QCoro::Task<bool> planAndRun(QWidget* context, CatalogStore* store, cv1::Bundle bundle, PlanStep step)
{
    QPointer<QWidget> shown(context);
    QList<LcnChange> changes;
    std::optional<QString> refusal;
    // Only PlanError is caught; any other exception from the step leaves this coroutine to its
    // caller.
    try {
        changes = step();
    } catch (const PlanError& error) {
        refusal = error.message();
    }
    if (refusal) {
        // The dialog is shown only while the context widget still exists. A refusal answers false
        // whether or not it was shown.
        if (isStillShown(shown)) {
            const QString title = QLatin1String(cannotRenumber);
            const ErrorMessage message(*refusal);
            co_await showError(shown, message, title);
        }
        co_return false;
    }
    co_return co_await runRenumber(context, store, std::move(bundle), std::move(changes));
}

QCoro::Task<bool> runRenumber(QWidget* context, CatalogStore* store, cv1::Bundle bundle, QList<LcnChange> changes)
{
    // An empty list sends no request and answers false.
    if (changes.isEmpty())
        co_return false;
    QPointer<QWidget> shown(context);
    const HeldStore held(store);
    std::optional<ApiError> refused;
    try {
        co_await held.require().renumber(bundle, std::move(changes));
        co_return true;
    } catch (const ApiError& error) {
        refused = error;
    }
    // Other failures are passed on to the caller.
    if (!isStillShown(shown))
        co_return false;
    // `refused` is always set here: the try block either returned true or caught an ApiError.
    if (refused->isConflict()) {
        const QString subject = QStringLiteral("A channel of ") + isolatedName(bundle.label());
        const bool reload = co_await showConflict(shown, subject);
        // Reload runs only if the user chose it and the held store is still there after the
        // dialog.
        if (reload && held) {
            const ReloadOptions quiet{.quiet = true};
            co_await held->reloadAll(quiet);
        }
    } else {
        const QString title = QLatin1String(cannotRenumber);
        const ErrorMessage message(*refused);
        co_await showError(shown, message, title);
    }
    co_return false;
}

// A refusal comes with an empty change list, so the sheet can show the banner and leave the button
// without a handler from this one result.
CompactPlan planCompact(const CatalogStore& store, const cv1::Bundle& bundle)
{
    try {
        return {store.planFor(bundle).compact(), std::nullopt};
    } catch (const PlanError& error) {
        return {{}, error.message()};
    }
}

QString renumberCountText(qsizetype changes)
{
    // Zero changes gives the fixed sentence; any other count goes through countText with the
    // singular and plural nouns.
    if (changes == 0)
        return QStringLiteral("Already numbered in order.");
    return countText(qint64(changes), u"channel", u"channels") + QStringLiteral(" will change number");
}

namespace {

// Sheet that shows the planned change count or the refusal and sends the plan. m_plan is replaced
// on every rebuild, and renumber sends whatever it holds at that moment.
class RenumberSheet : public VelmoraSheet {
public:
    RenumberSheet(VelmoraSheetHandle<VelmoraDone> handle, CatalogStore* store, cv1::Bundle bundle);

private:
    void rebuild();
    QCoro::Task<> renumber();

    VelmoraSheetHandle<VelmoraDone> m_handle;
    HeldStore m_store;
    cv1::Bundle m_bundle;
    bool m_busy = false;
    CompactPlan m_plan;

    VelmoraBanner* m_refusal;
    VelmoraLabel* m_count;
    VelmoraButton* m_go;
};

RenumberSheet::RenumberSheet(VelmoraSheetHandle<VelmoraDone> handle, CatalogStore* store, cv1::Bundle bundle)
    : m_handle(std::move(handle)), m_store(store), m_bundle(std::move(bundle))
{
    setObjectName(QStringLiteral("renumber-sheet"));
    configure({.title = QStringLiteral("Renumber ") + isolatedName(m_bundle.label()) + QStringLiteral(" in order"),
               .subtitle = QStringLiteral("From ") + QString::number(m_bundle.lcn_start())
                   + QStringLiteral(", in the current order, with no gaps"),
               .width = sheetWidth});
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_refusal = new VelmoraBanner;
    m_refusal->setObjectName(QStringLiteral("renumber-refusal"));
    column->addWidget(m_refusal);
    m_count = new VelmoraLabel;
    m_count->setObjectName(QStringLiteral("renumber-count"));
    column->addWidget(m_count);
    setContent(body);

    auto* cancel = new VelmoraButton({.label = QStringLiteral("Cancel"), .onPressed = [handle = m_handle] {
                                          handle.close(VelmoraDone{});
                                      }});
    m_go = new VelmoraButton;
    m_go->setObjectName(QStringLiteral("renumber-go"));
    setActions({cancel, m_go});
    // Replanning on store changes keeps the count and the button in step with the catalogue while
    // the sheet is open.
    if (m_store)
        connect(m_store.get(), &Observable::changed, this, &RenumberSheet::rebuild);
    rebuild();
}

void RenumberSheet::rebuild()
{
    // Without a store, the plan carries the signed-out refusal and no changes.
    m_plan = m_store ? planCompact(*m_store, m_bundle) : CompactPlan{{}, SignedOutApi::refusal().message()};
    if (m_plan.refusal)
        m_refusal->configure({.text = *m_plan.refusal, .tone = VelmoraTone::danger});
    m_refusal->setVisible(m_plan.refusal.has_value());
    m_count->setText(renumberCountText(m_plan.changes.size()));
    m_count->setVisible(!m_plan.refusal);
    // There is no handler when the plan is empty, and that includes every refusal, since refusals
    // carry no changes.
    m_go->configure({.label = QStringLiteral("Renumber"),
                     .kind = VelmoraButtonKind::primary,
                     .busy = m_busy,
                     .onPressed = m_plan.changes.isEmpty() ? std::function<void()>()
                                                           : [this] { detach(renumber()); }});
}

QCoro::Task<> RenumberSheet::renumber()
{
    // A second press while a send is running does nothing.
    if (m_busy)
        co_return;
    // Both are copied before the await. The sheet may be destroyed while runRenumber runs, and the
    // handle copy can still be asked whether it is open.
    QPointer<RenumberSheet> self(this);
    const VelmoraSheetHandle<VelmoraDone> handle = m_handle;
    m_busy = true;
    // This rebuild shows the button busy, because m_busy is already set.
    rebuild();
    std::exception_ptr failure;
    try {
        // Conflicts and other ApiErrors are handled inside runRenumber, so only other exceptions
        // reach this catch. Its true or false answer is not needed, since both close the sheet.
        co_await runRenumber(this, m_store.get(), m_bundle, m_plan.changes);
    } catch (...) {
        failure = std::current_exception();
    }
    // Accepted or refused (the dialog has been shown and closed), the sheet
    // closes; one the user already dismissed is left alone.
    if (!self || !handle.isOpen())
        co_return;
    // m_busy is cleared and the sheet rebuilt before the dialog, so the sheet stays open with a
    // working button.
    if (failure) {
        m_busy = false;
        rebuild();
        const ErrorMessage message(failure);
        co_await showError(this, message);
        co_return;
    }
    handle.close(VelmoraDone{});
}

} // namespace

QCoro::Task<> showRenumberInOrder(QWidget* context, CatalogStore* store, cv1::Bundle bundle)
{
    // The builder copies the store pointer and the bundle. The sheet is built from these copies
    // when the sheet host asks for it.
    VelmoraSheetBuilder<VelmoraDone> builder = [store, bundle](VelmoraSheetHandle<VelmoraDone> handle) -> QWidget* {
        return new RenumberSheet(std::move(handle), store, bundle);
    };
    co_await showVelmoraSheet<VelmoraDone>(context, std::move(builder));
}

} // namespace quillane
