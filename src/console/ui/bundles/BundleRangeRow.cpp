/*
 * Holds a bundle column's range row. Two text controllers hold the typed start and size; every
 * edit evaluates them against the store and rebuilds the fields, switch, capacity line and
 * preview. Return runs apply, which detaches a coroutine that moves the range on the server and
 * keeps the fields disabled until the outcome settles. While the row is out of view, configure and
 * store notifications are only recorded (m_pendingConfig, m_stale) and taken up in setLive(true).
 * A config with another start or end puts the typed text back; any other config only rebuilds.
 */
#include "console/ui/bundles/BundleRangeRow.h"

#include "console/api/SignedOutApi.h"
#include "console/ui/bundles/ChangeSheet.h"
#include "console/ui/widgets/ClampedLabel.h"
#include "console/ui/widgets/Errors.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/Text.h"
#include "kit/Tokens.h"
#include "kit/Toggles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace quillane {

namespace {

constexpr int fieldWidth = 64;
constexpr int previewLines = 3;

} // namespace

// The store may be null; the row then evaluates nothing and refuses Return with a signed-out
// message.
BundleRangeRow::BundleRangeRow(CatalogStore* store, Config config, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_config(std::move(config))
    , m_start(new TextController(this))
    , m_size(new TextController(this))
{
    auto* column = new QVBoxLayout(this);
    // Inset as the column's header above it.
    column->setContentsMargins(tokens::space::medium, tokens::space::small, tokens::space::regular,
                               tokens::space::small);
    column->setSpacing(tokens::space::tight);

    auto* line = new QHBoxLayout;
    line->setSpacing(tokens::space::small);
    m_startField = new VelmoraTextField;
    m_sizeField = new VelmoraTextField;
    for (VelmoraTextField* field : {m_startField, m_sizeField})
        field->setFixedWidth(fieldWidth);
    // Named as the labels before them read.
    m_startField->setAccessibleName(QStringLiteral("Starts at"));
    m_sizeField->setAccessibleName(QStringLiteral("Size"));
    line->addWidget(new VelmoraLabel(QStringLiteral("Starts at"), VelmoraTextRole::secondary));
    line->addWidget(m_startField);
    line->addWidget(new VelmoraLabel(QStringLiteral("size"), VelmoraTextRole::secondary));
    line->addWidget(m_sizeField);
    line->addStretch(1);
    column->addLayout(line);

    m_switch = new VelmoraSwitch;
    column->addWidget(m_switch);
    m_capacity = new VelmoraLabel(QString(), VelmoraTextRole::caption);
    column->addWidget(m_capacity);
    m_previewLabel = new ClampedLabel(previewLines, VelmoraTextRole::caption);
    column->addWidget(m_previewLabel);

    if (m_store)
        connect(m_store.get(), &Observable::changed, this, &BundleRangeRow::storeChanged);
    // Fills the controllers from the config before the first rebuild reads them.
    revert();
}

void BundleRangeRow::setLive(bool live)
{
    if (m_live == live)
        return;
    m_live = live;
    if (!live)
        return;
    // Both are exchanged out, so each is taken up once. A differing pending config wins, because
    // configure rebuilds against the current store anyway. A stale store alone only re-reads the
    // record.
    std::optional<Config> pending = std::exchange(m_pendingConfig, std::nullopt);
    const bool stale = std::exchange(m_stale, false);
    if (pending && !sameAs(*pending))
        configure(std::move(*pending));
    else if (stale)
        storeChanged();
}

bool BundleRangeRow::sameAs(const Config& config) const
{
    // Compares the serialized records, so any field change, a label for instance, counts as a
    // different config.
    return config.canEdit == m_config.canEdit
           && config.bundle.SerializeAsString() == m_config.bundle.SerializeAsString();
}

void BundleRangeRow::configure(Config config)
{
    if (!m_live) {
        // Only the latest config is kept while out of view.
        m_pendingConfig = std::move(config);
        return;
    }
    // The same record again changes nothing here: the row follows the
    // store's notifications itself.
    if (sameAs(config))
        return;
    // Computed before m_config is replaced, since the comparison needs the old record.
    const bool rangeChanged = config.bundle.lcn_start() != m_config.bundle.lcn_start()
        || config.bundle.lcn_end() != m_config.bundle.lcn_end();
    m_config = std::move(config);
    if (rangeChanged)
        revert();
    else
        rebuild();
}

void BundleRangeRow::storeChanged()
{
    if (!m_live) {
        m_stale = true;
        return;
    }
    // The stored record of this bundle, when the store still lists it: a
    // moved range (here or elsewhere) puts the fields back.
    if (std::optional<cv1::Bundle> stored = m_store ? m_store->bundleById(id()) : std::nullopt) {
        // Keeps canEdit and takes only the stored record. A record equal to the current one still
        // rebuilds, because another bundle's change can alter the evaluation.
        Config next = m_config;
        next.bundle = std::move(*stored);
        if (sameAs(next))
            rebuild();
        else
            configure(std::move(next));
    } else {
        // A bundle the store no longer lists keeps its last record; the rebuild still shows the
        // store's current state.
        rebuild();
    }
}

void BundleRangeRow::revert()
{
    const cv1::Bundle& bundle = m_config.bundle;
    m_start->setText(QString::number(bundle.lcn_start()));
    m_size->setText(sizeText(bundle.lcn_start(), bundle.lcn_end()));
    // The server message belongs to an earlier attempt, so it goes with the typed text.
    m_serverMessage.reset();
    rebuild();
}

RangeEvaluation BundleRangeRow::evaluate() const
{
    if (!m_store)
        return {};
    return evaluateRangeFields(*m_store, m_config.bundle, m_start->text(), m_size->text(), m_move);
}

void BundleRangeRow::edited()
{
    m_serverMessage.reset();
    rebuild();
}

void BundleRangeRow::rebuild()
{
    const QString key = id();
    const bool enabled = m_config.canEdit && !m_busy;
    // The fields are configured again on every rebuild, so `enabled` follows canEdit and m_busy
    // each time.
    const auto submitted = [this](const QString&) { apply(); };
    const auto changed = [this](const QString&) { edited(); };

    // Object names carry the bundle id: for example, "range-start-b5".
    m_startField->setObjectName(QStringLiteral("range-start-") + key);
    m_startField->configure({.controller = m_start, .enabled = enabled, .textAlign = Qt::AlignRight,
                             .onChanged = changed, .onSubmitted = submitted});
    m_sizeField->setObjectName(QStringLiteral("range-size-") + key);
    m_sizeField->configure({.controller = m_size, .placeholder = QStringLiteral("open"), .enabled = enabled,
                            .textAlign = Qt::AlignRight, .onChanged = changed, .onSubmitted = submitted});

    m_switch->setObjectName(QStringLiteral("range-move-") + key);
    VelmoraToggle::Config toggle{.value = m_move, .label = QStringLiteral("Move channels with the range")};
    // A disabled switch gets no handler, so m_move cannot change while a move runs or without edit
    // rights.
    if (enabled) {
        toggle.onChanged = [this](bool value) {
            m_move = value;
            rebuild();
        };
    }
    m_switch->configure(std::move(toggle));

    const RangeEvaluation evaluation = evaluate();
    m_capacity->setObjectName(QStringLiteral("range-capacity-") + key);
    m_capacity->setText(m_store ? capacityText(*m_store, m_config.bundle, evaluation) : QString());
    // Kept in m_preview so that preview() returns exactly what the label shows.
    m_preview = rangePreview(m_serverMessage, evaluation);
    m_previewLabel->setObjectName(QStringLiteral("range-preview-") + key);
    m_previewLabel->setRecipe(VelmoraTextRecipe(VelmoraTextRole::caption, m_preview.color));
    m_previewLabel->setText(m_preview.text);
    m_previewLabel->updateGeometry();
}

void BundleRangeRow::keyPressEvent(QKeyEvent* event)
{
    // Without edit rights, Escape falls through to the views around the row.
    if (event->key() == Qt::Key_Escape && m_config.canEdit) {
        revert();
        event->accept();
        return;
    }
    // Left to the views around the row (a sheet closes, a board clears).
    event->ignore();
}

void BundleRangeRow::apply()
{
    // The busy check stops a second Return from sending another move while one is pending.
    if (!m_config.canEdit || m_busy)
        return;
    RangeEvaluation evaluation = evaluate();
    if (!m_store) {
        // The session ended under the row; say so as a signed-out store would.
        m_serverMessage = SignedOutApi::refusal().message();
        rebuild();
        return;
    }
    // An unchanged, unreadable or refused range: the preview already says why.
    if (!evaluation.canApply())
        return;
    // Detached: apply returns at once and the coroutine finishes on its own.
    detach(move(std::move(evaluation)));
}

QCoro::Task<> BundleRangeRow::move(RangeEvaluation evaluation)
{
    // Guards every step after a co_await against the row having been deleted meanwhile.
    QPointer<BundleRangeRow> self(this);
    const HeldStore store = m_store;
    // The request uses the record and switch as they stood at Return, not values that a configure
    // might change while it waits.
    const cv1::Bundle bundle = m_config.bundle;
    const bool moveChannels = m_move;
    m_busy = true;
    m_serverMessage.reset();
    // The fields turn read-only: the focus stays in this row, never in the
    // next column's fields, where a number and Enter would move that bundle.
    m_focusHold.hold();
    rebuild();

    ChangeRequest request = [store, bundle, evaluation, moveChannels] {
        return store.require().moveRange(bundle, *evaluation.start, *evaluation.end, moveChannels);
    };
    const ChangeOutcome outcome = co_await settle(std::move(request));
    // Nothing more once the row is gone (its column was removed meanwhile).
    if (!self)
        co_return;
    const std::optional<ApiError>& refused = outcome.refused;
    // A conflict offers a reload instead of a preview message; the reload is quiet and detached.
    if (refused && refused->isConflict()) {
        const QString subject = isolatedName(bundle.label());
        const bool reload = co_await showConflict(this, subject);
        if (reload && store) {
            const ReloadOptions quiet{.quiet = true};
            detach(store->reloadAll(quiet));
        }
    } else if (refused) {
        m_serverMessage = refused->message();
    }
    // Checked again, because the conflict dialog awaits as well.
    if (!self)
        co_return;
    // The fields are enabled again before the focus hold lets go.
    m_busy = false;
    rebuild();
    m_focusHold.release();
    // A failure, as opposed to a refusal, is shown in a dialog after the row is usable again.
    if (outcome.failure) {
        const ErrorMessage message(outcome.failure);
        co_await showError(this, message);
    }
}

} // namespace quillane
