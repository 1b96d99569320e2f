/*
 * Builds and refreshes the card for one export request. The constructor makes the permanent header
 * (state badge and requester line) and ties the reject reason's text changes to `updateReject`.
 * Each `configure` computes a `RequestOffer` from the request, rights, busy count and shown flag.
 * It then asks each part builder in turn for its widget, or null, and hands that list to
 * `kitchildren::replace` along with the previously shown parts. Button handlers come from
 * `storeAction`, which calls the store, ignores its answer and relies on the next `configure` to
 * show the result.
 */
#include "console/ui/publish/RequestCard.h"

#include "console/state/PublishStore.h"
#include "console/ui/publish/ImpactView.h"
#include "console/ui/publish/PublishParts.h"
#include "console/ui/publish/PublishText.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Children.h"
#include "kit/TextController.h"
#include "kit/TextField.h"
#include "wire/Text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillane {

using namespace publish;

namespace {

// Maps a request state to a badge tone: pending is accent, stale is warning, approved is success,
// and any other state, including unknown values, is neutral.
VelmoraTone stateTone(int state)
{
    switch (state) {
    case cv1::EXPORT_REQUEST_STATE_PENDING:
        return VelmoraTone::accent;
    case cv1::EXPORT_REQUEST_STATE_STALE:
        return VelmoraTone::warning;
    case cv1::EXPORT_REQUEST_STATE_APPROVED:
        return VelmoraTone::success;
    default:
        return VelmoraTone::neutral;
    }
}

// Runs `start` on the store when pressed; none while not `enabled`. The
// store's answers are not used: the section shows what the store then
// holds, and a refusal shows in the export tab's error banner.
template <class Start>
std::function<void()> storeAction(bool enabled, QPointer<PublishStore> store, Start start)
{
    // An empty function rather than a no-op lambda, so the button gets no handler at all while the
    // action is not allowed.
    if (!enabled)
        return {};
    // The store is captured as a `QPointer` and checked at press time, so a press after the store
    // is gone does nothing. Any exception from the started operation goes to the empty handler and
    // is dropped.
    return [store, start] {
        if (store)
            detach(start(*store), [](std::exception_ptr) {});
    };
}

} // namespace

RequestCard::RequestCard(const QString& id, PublishStore* store, TextController* reason,
                         std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent), m_id(id), m_store(store), m_reason(reason), m_onToggle(std::move(onToggle)),
      m_layout(new QVBoxLayout(this))
{
    setObjectName("request-" + id);
    m_layout->setContentsMargins(cardMargins);
    m_layout->setSpacing(tokens::screen::cardGap);
    m_state = new VelmoraBadge;
    m_state->setObjectName("request-state-" + id);
    m_by = text(QString(), semibold(), "request-by-" + id);
    m_header = row({m_state, m_by}, 1);
    m_layout->addWidget(m_header);
    m_parts.append(m_header);
    // Typing changes only the Reject button: the field keeps its focus.
    connect(reason, &TextController::textChanged, this, [this] { updateReject(); });
}

void RequestCard::configure(const Config& config)
{
    // Stored before the parts are built, because `updateReject`, called from `rejectRow` and on
    // every keystroke, reads the request and busy count from these members.
    m_request = config.request;
    m_busy = config.busy;
    const RequestOffer offer = requestOffer(config.request, config.rights, config.busy, config.shown);
    // The order of this list is the top-to-bottom order of the parts. Each builder returns null
    // for a part the current offer does not show, and the header is always present.
    const QList<QWidget*> parts{header(config, offer),      note(config.request),
                                decision(config.request),   impact(config.request, offer),
                                approvers(config, offer),   blocker(config.request, offer),
                                actions(config, offer),     rejectRow(offer)};
    kitchildren::replace(m_layout, m_parts, parts);
}

QWidget* RequestCard::header(const Config& config, const RequestOffer& offer)
{
    const cv1::PendingExport& request = config.request;
    m_state->configure({.text = stateLabel(request.state()), .tone = stateTone(request.state())});
    m_by->setText(QStringLiteral("Requested by ") + markedName(request.requested_by()) + ", "
                  + formatTime(request.requested_at()));
    // The toggle is added to the header's own layout when first made, so it sits at the end of the
    // requester row rather than on a line of its own.
    auto* toggle = partIf(offer.toggles, m_toggle, [this] {
        auto* button = new VelmoraButton;
        button->setObjectName("request-show-" + m_id);
        m_header->layout()->addWidget(button);
        return button;
    });
    // The label follows `config.shown`: "Hide" while the closed request's impact is open, "Show"
    // otherwise.
    if (toggle)
        toggle->configure({.label = config.shown ? QStringLiteral("Hide") : QStringLiteral("Show"),
                           .kind = VelmoraButtonKind::secondary,
                           .compact = true,
                           .onPressed = m_onToggle});
    return m_header;
}

QWidget* RequestCard::note(const cv1::PendingExport& request)
{
    auto* label = partIf(!request.note().empty(), m_note,
                         [] { return text(QString(), {VelmoraTextRole::secondary}); });
    if (label)
        label->setText(serverSentence(request.note()));
    return label;
}

QWidget* RequestCard::decision(const cv1::PendingExport& request)
{
    // A decision line needs both a closed request and a named decider. An open request, or one
    // with an empty `decided_by`, shows none.
    const bool decided = !isOpen(request) && !request.decided_by().empty();
    auto* label = partIf(decided, m_decision,
                         [this] { return text(QString(), {VelmoraTextRole::caption}, "request-decision-" + m_id); });
    if (!label)
        return nullptr;
    // The caption grows in steps: state label and decider, then ": reason" when a reason was
    // given, then " (export ID)" when an export was recorded. For example, a decision with a
    // reason and no export ID reads "<state> by <name>: <reason>".
    QString caption = stateLabel(request.state()) + " by " + markedName(request.decided_by());
    if (!request.decision_reason().empty())
        caption += ": " + serverSentence(request.decision_reason());
    if (!request.export_id().empty())
        caption += " (export " + qs(request.export_id()) + ")";
    label->setText(caption);
    return label;
}

QWidget* RequestCard::impact(const cv1::PendingExport& request, const RequestOffer& offer)
{
    // A request without an impact message passes null, so the view can show the access changes
    // alone.
    const cv1::Impact* impact = request.has_impact() ? &request.impact() : nullptr;
    auto* view = partIf(offer.showsImpact, m_impact,
                        [&] { return new ImpactView(request.access_changes(), impact, "req-" + m_id); });
    // Runs on every configure, including right after construction, so a kept view always shows the
    // current request.
    if (view)
        view->configure(request.access_changes(), impact);
    return view;
}

QWidget* RequestCard::approvers(const Config& config, const RequestOffer& offer)
{
    // Without a user list no names are computed, and `approversLine` is given the null pointer to
    // pick its line.
    const QStringList names = config.users ? eligibleApprovers(config.request, *config.users) : QStringList();
    const ApproversLine line = approversLine(config.users, names);
    // The warning banner and the caption exclude each other: both depend on `nobody`, so exactly
    // one is built when approvers are named, and neither otherwise.
    const bool nobody = offer.namesApprovers && line == ApproversLine::nobody;
    VelmoraBanner* banner =
        bannerIf(nobody ? std::optional<QString>(QStringLiteral(
                              "Nobody can approve this yet. It needs an Owner or Engineer account that did not make "
                              "these edits and was not created by someone who did. Create one in Users (Admin), give "
                              "it the Engineer role, and let that person sign in and approve."))
                        : std::nullopt,
                 m_noApprover, VelmoraTone::warning, "no-approver-" + m_id);
    auto* caption = partIf(offer.namesApprovers && !nobody, m_whoApproves, [this] {
        return text(QString(), {VelmoraTextRole::caption}, "who-approves-" + m_id);
    });
    if (caption)
        caption->setText(line == ApproversLine::named
                             ? QStringLiteral("Can approve: ") + markedNames(names).join(QStringLiteral(", "))
                             : QStringLiteral("Waiting for a second person: an Owner or Engineer who did not make "
                                              "these edits."));
    // The banner takes precedence. When neither part is shown, this returns the null caption.
    return banner ? static_cast<QWidget*>(banner) : caption;
}

QWidget* RequestCard::blocker(const cv1::PendingExport& request, const RequestOffer& offer)
{
    // A stale request's blocker is a warning; every other blocker uses the accent tone.
    const VelmoraTone tone =
        request.state() == cv1::EXPORT_REQUEST_STATE_STALE ? VelmoraTone::warning : VelmoraTone::accent;
    return bannerIf(offer.blocker, m_blocker, tone, "approve-why-" + m_id);
}

QWidget* RequestCard::actions(const Config& config, const RequestOffer& offer)
{
    if (!offer.decides)
        m_cancel = nullptr; // goes with the row
    if (!partIf(offer.decides, m_actions, [this] {
            m_approve = new VelmoraButton;
            m_approve->setObjectName("approve-" + m_id);
            return row({m_approve});
        }))
        return nullptr;
    // Copied by value into the lambdas, so a press acts on the request as it was at this
    // configure, even if `m_request` changes later.
    const cv1::PendingExport request = config.request;
    // The button shows busy while any foreground store operation runs. Its handler is still
    // attached whenever `offer.approve` allows it.
    m_approve->configure({.label = QStringLiteral("Approve and export"),
                          .kind = VelmoraButtonKind::primary,
                          .busy = config.busy > 0,
                          .onPressed = storeAction(offer.approve, m_store,
                                                   [request](PublishStore& s) { return s.approve(request); })});
    auto* cancel = partIf(offer.cancel, m_cancel, [this] {
        auto* button = new VelmoraButton;
        button->setObjectName("cancel-" + m_id);
        // Inserted at position 1 of the row's layout, so a cancel button made anew lands in the
        // same slot as before.
        static_cast<QHBoxLayout*>(m_actions->layout())->insertWidget(1, button);
        return button;
    });
    if (cancel)
        cancel->configure({.label = QStringLiteral("Cancel request"),
                           .kind = VelmoraButtonKind::secondary,
                           .onPressed = storeAction(offer.cancelEnabled, m_store,
                                                    [request](PublishStore& s) { return s.cancel(request); })});
    return m_actions;
}

QWidget* RequestCard::rejectRow(const RequestOffer& offer)
{
    if (!partIf(offer.reject, m_rejectRow, [this] {
            // The field is bound to `m_reason`, which outlives the card. Text typed before the row
            // was dropped therefore reappears when it is made again.
            auto* field = new VelmoraTextField(
                {.controller = m_reason, .placeholder = QStringLiteral("Reason for rejecting")});
            field->setObjectName("reject-reason-" + m_id);
            m_reject = new VelmoraButton({.label = QStringLiteral("Reject"), .kind = VelmoraButtonKind::destructive});
            m_reject->setObjectName("reject-" + m_id);
            return row({field, m_reject}, 0);
        }))
        return nullptr;
    // Rebinds Reject on every configure, because a new request or busy count can change both the
    // action and whether it is allowed.
    updateReject();
    return m_rejectRow;
}

void RequestCard::updateReject()
{
    if (!m_rejectRow)
        return;
    // The reason is trimmed both for the `mayReject` check and for the text sent to the store, so
    // surrounding whitespace never reaches the server.
    const QString trimmed = m_reason->text().trimmed();
    const cv1::PendingExport request = m_request;
    m_reject->setOnPressed(storeAction(mayReject(m_busy, trimmed), m_store,
                                       [request, trimmed](PublishStore& s) { return s.reject(request, trimmed); }));
}

} // namespace quillane
