/*
 * Runs a sheet that gives one channel of a bundle the number typed into its LCN field. The
 * constructor builds the form and the four action buttons once. rebuild then reconfigures every
 * widget from three pieces of state: m_busy, m_error and m_holder. Return or Change calls go,
 * which checks the number against the bundle's renumber plan; if a holder turns up, it is stored
 * and the Shift and Swap buttons replace Change. apply turns the number and chosen mode into LCN
 * changes, and send runs them through runRenumber, closing the sheet only when they went through.
 */
#include "console/ui/bundles/ChangeNumberSheet.h"

#include "console/api/SignedOutApi.h"
#include "console/state/NumberParsing.h"
#include "console/ui/bundles/RenumberActions.h"
#include "console/ui/widgets/Errors.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/FormRow.h"
#include "kit/Sheet.h"
#include "kit/TextField.h"
#include "kit/Tokens.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace quillane {

namespace {

constexpr int sheetWidth = 460;
constexpr int labelWidth = tokens::screen::formLabelWidth;

class ChangeNumberSheet : public VelmoraSheet {
public:
    ChangeNumberSheet(VelmoraSheetHandle<VelmoraDone> handle, CatalogStore* store, cv1::Bundle bundle,
                      cv1::Channel channel);

private:
    QString name() const { return isolatedNameOr(m_channel.profile().display_name(), m_channel.id()); }
    // The typed number; 0 when it does not read.
    qint64 typed() const { return readWholeNumber(m_lcn->text()).value_or(0); }
    void rebuild();
    // Says so when the session that opened the sheet has ended.
    bool storeGone();
    void go();
    void apply(qint64 n, std::optional<NumberMode> mode);
    QCoro::Task<> send(QList<LcnChange> changes);

    VelmoraSheetHandle<VelmoraDone> m_handle;
    HeldStore m_store;
    cv1::Bundle m_bundle;
    cv1::Channel m_channel;
    TextController* m_lcn;
    // True while send awaits runRenumber; go and apply return at once while it is set, so a second
    // Return or press sends nothing.
    bool m_busy = false;
    std::optional<QString> m_error;
    // The holder of the typed number found by the last go; while set, Shift and Swap show in place
    // of Change.
    std::optional<cv1::Channel> m_holder;

    VelmoraTextField* m_lcnField;
    VelmoraBanner* m_choice;
    VelmoraBanner* m_errorBanner;
    VelmoraButton* m_change;
    VelmoraButton* m_shift;
    VelmoraButton* m_swap;
};

ChangeNumberSheet::ChangeNumberSheet(VelmoraSheetHandle<VelmoraDone> handle, CatalogStore* store,
                                     cv1::Bundle bundle, cv1::Channel channel)
    : m_handle(std::move(handle))
    , m_store(store)
    , m_bundle(std::move(bundle))
    , m_channel(std::move(channel))
    , m_lcn(new TextController(m_channel.lcn() != 0 ? QString::number(m_channel.lcn()) : QString(), this))
{
    setObjectName(QStringLiteral("number-sheet"));
    configure({.title = QStringLiteral("Change number"),
               .subtitle = name() + QStringLiteral(" in ") + isolatedName(m_bundle.label()),
               .width = sheetWidth});
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    m_lcnField = new VelmoraTextField;
    m_lcnField->setObjectName(QStringLiteral("number-lcn"));
    column->addWidget(new VelmoraFormRow(
        {.label = QStringLiteral("LCN"), .help = rangeHelpText(m_bundle), .labelWidth = labelWidth}, m_lcnField));
    m_choice = new VelmoraBanner;
    m_choice->setObjectName(QStringLiteral("number-holder"));
    column->addWidget(m_choice);
    m_errorBanner = new VelmoraBanner;
    m_errorBanner->setObjectName(QStringLiteral("number-error"));
    column->addWidget(m_errorBanner);
    setContent(form);

    // The lambda closes the sheet through its own copy of the handle, so it needs nothing else
    // from the sheet.
    auto* cancel = new VelmoraButton({.label = QStringLiteral("Cancel"), .onPressed = [handle = m_handle] {
                                          handle.close(VelmoraDone{});
                                      }});
    m_change = new VelmoraButton;
    m_change->setObjectName(QStringLiteral("number-go"));
    m_shift = new VelmoraButton;
    m_shift->setObjectName(QStringLiteral("number-shift"));
    m_swap = new VelmoraButton;
    m_swap->setObjectName(QStringLiteral("number-swap"));
    setActions({cancel, m_change, m_shift, m_swap});
    // rebuild runs only after every button exists, because it configures them all.
    rebuild();
    // The route can be absent; only then is the initial focus left unset.
    if (m_handle.route())
        m_handle.route()->setInitialFocus(m_lcnField);
}

void ChangeNumberSheet::rebuild()
{
    // rebuild runs on every state change and sets the field's callbacks again each time.
    m_lcnField->configure({.controller = m_lcn,
                           .autofocus = true,
                           .textAlign = Qt::AlignRight,
                           .onChanged =
                               [this](const QString&) {
                                   // Any edit drops the holder offer and the error; if 12 was held
                                   // and the user types 13, the sheet shows Change again instead
                                   // of offering Swap for 12.
                                   m_holder.reset();
                                   m_error.reset();
                                   rebuild();
                               },
                           .onSubmitted = [this](const QString&) { go(); }});
    // Read-only, not disabled, while busy: the field keeps the focus and
    // Return sends nothing a second time.
    m_lcnField->lineEdit()->setReadOnly(m_busy);

    if (m_holder) {
        // typed() still reads the number go checked, because any edit since then would have
        // cleared m_holder.
        const QString n = QString::number(typed());
        m_choice->configure({.text = n + QStringLiteral(" is used by ") + isolatedNameOr(m_holder->profile().display_name(), m_holder->id())
                                 + QStringLiteral(". Swap exchanges the two numbers. Shift puts ") + name()
                                 + QStringLiteral(" at ") + n
                                 + QStringLiteral(" and moves the following channels down by one."),
                             .tone = VelmoraTone::warning});
    }
    m_choice->setVisible(m_holder.has_value());
    if (m_error)
        m_errorBanner->configure({.text = *m_error, .tone = VelmoraTone::danger});
    m_errorBanner->setVisible(m_error.has_value());

    // Change and the Shift/Swap pair are never shown together; m_holder alone decides which.
    m_change->setVisible(!m_holder);
    m_change->configure({.label = QStringLiteral("Change"),
                         .kind = VelmoraButtonKind::primary,
                         .busy = m_busy,
                         .onPressed = [this] { go(); }});
    m_shift->setVisible(m_holder.has_value());
    m_shift->configure({.label = QStringLiteral("Shift"),
                        .kind = VelmoraButtonKind::secondary,
                        .busy = m_busy,
                        .onPressed = [this] { apply(typed(), NumberMode::shift); }});
    m_swap->setVisible(m_holder.has_value());
    m_swap->configure({.label = QStringLiteral("Swap"),
                       .kind = VelmoraButtonKind::primary,
                       .busy = m_busy,
                       .onPressed = m_channel.lcn() != 0 ? std::function<void()>([this] {
                           apply(typed(), NumberMode::swap);
                       })
                                                         : nullptr});
}

// go and apply call this before they touch m_store. m_store is empty once the opening session has
// ended; then the signed-out refusal text shows as the error.
bool ChangeNumberSheet::storeGone()
{
    if (m_store)
        return false;
    m_error = SignedOutApi::refusal().message();
    rebuild();
    return true;
}

void ChangeNumberSheet::go()
{
    if (m_busy)
        return;
    if (storeGone())
        return;
    const qint64 n = typed();
    // The plan is taken fresh on each press, so it reflects the catalogue as it stands now.
    const RenumberPlan plan = m_store->planFor(m_bundle);
    // check returns a reason when n is not acceptable; an unreadable field reaches this check as
    // 0.
    if (std::optional<QString> reason = plan.check(n)) {
        m_error = std::move(reason);
        rebuild();
        return;
    }
    if (const cv1::Channel* holder = plan.holder(qs(m_channel.id()), n)) {
        m_holder = *holder;
        m_error.reset();
        rebuild();
        return;
    }
    // A number with no holder needs no mode.
    apply(n, std::nullopt);
}

void ChangeNumberSheet::apply(qint64 n, std::optional<NumberMode> mode)
{
    if (m_busy)
        return;
    if (storeGone())
        return;
    QList<LcnChange> changes;
    try {
        // setNumber throws PlanError when the change cannot be planned; its message is shown and
        // nothing is sent.
        changes = m_store->planFor(m_bundle).setNumber(qs(m_channel.id()), n, mode);
    } catch (const PlanError& error) {
        m_error = error.message();
        rebuild();
        return;
    }
    // detach lets send run on its own; apply returns before the changes go out.
    detach(send(std::move(changes)));
}

QCoro::Task<> ChangeNumberSheet::send(QList<LcnChange> changes)
{
    // The sheet may be destroyed or closed during the await, so after it only self and the copied
    // handle are checked before any member is touched.
    QPointer<ChangeNumberSheet> self(this);
    const VelmoraSheetHandle<VelmoraDone> handle = m_handle;
    m_busy = true;
    m_error.reset();
    rebuild();
    bool ok = false;
    std::exception_ptr failure;
    try {
        ok = co_await runRenumber(this, m_store.get(), m_bundle, changes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !handle.isOpen())
        co_return;
    // An empty change list with ok false falls through and closes the sheet as done; only a throw,
    // or a refusal of real changes, keeps it open.
    if (failure || (!ok && !changes.isEmpty())) {
        // Refused: runRenumber has shown why; the field stays as typed.
        m_busy = false;
        rebuild();
        // The error dialog is awaited only after m_busy is cleared, so the sheet is usable again
        // behind it.
        if (failure) {
            const ErrorMessage message(failure);
            co_await showError(this, message);
        }
        co_return;
    }
    handle.close(VelmoraDone{});
}

} // namespace

QCoro::Task<> showChangeNumberSheet(QWidget* context, CatalogStore* store, cv1::Bundle bundle,
                                    cv1::Channel channel)
{
    // The builder copies the store pointer, bundle and channel; showVelmoraSheet calls it with the
    // handle of the new sheet.
    VelmoraSheetBuilder<VelmoraDone> builder = [store, bundle,
                                                channel](VelmoraSheetHandle<VelmoraDone> handle) -> QWidget* {
        return new ChangeNumberSheet(std::move(handle), store, bundle, channel);
    };
    co_await showVelmoraSheet<VelmoraDone>(context, std::move(builder));
}

} // namespace quillane
