/*
 * Shows the bundles board: a ruler of number ranges above a row of columns that scrolls sideways.
 * The row has "Unbundled" first, then one column per ruler block. rebuild() derives the model from
 * the store whenever the store or the rights notify. It gives each key an index (m_keys, m_place),
 * raises m_generation and drops the columns of bundles that have gone. updateLive() and
 * ensureColumns() make columns only near the visible strip, and configure again any whose recorded
 * generation lags. The selection is an ordered list plus a set shared with the columns. Taps,
 * drops, drags and Alt+arrows lead to assign sheets or renumbering, and a rebuild during a drag is
 * put off until the drag ends.
 */
#include "console/ui/bundles/BundlesScreen.h"

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/state/SessionController.h"
#include "console/ui/bundles/AssignSheet.h"
#include "console/ui/bundles/BundleRangeRow.h"
#include "console/ui/bundles/BundleSheet.h"
#include "console/ui/bundles/ChangeNumberSheet.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/ScreenContext.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/Button.h"
#include "kit/List.h"
#include "kit/RangeRuler.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillane {

namespace {
// Key of the Unbundled column, which is always index 0; column() maps an empty bundle id to it.
const QString unbundledKey = QStringLiteral("\x01unbundled");
}

BundlesScreen::BundlesScreen(CatalogStore* store, RightsSource rights, Navigation* navigation,
                             AppCommands* commands, QWidget* parent)
    : VelmoraScaffold(parent), m_store(store), m_rights(std::move(rights)), m_nav(navigation), m_cmds(commands)
{
    setObjectName(QStringLiteral("screen-bundles"));
    auto* bar = new VelmoraNavBar({.title = QStringLiteral("Bundles")});
    m_clear = new VelmoraButton({.label = QStringLiteral("Clear selection"),
                                 .kind = VelmoraButtonKind::secondary,
                                 .onPressed = [this] {
                                     // The list and the set must be cleared together, because the
                                     // set is rebuilt from the list only in tap().
                                     m_selected.clear();
                                     m_selectedSet.clear();
                                     selectionChanged();
                                 }});
    m_clear->setObjectName(QStringLiteral("bundle-clear-selection"));
    m_new = new VelmoraButton({.label = QStringLiteral("New bundle"),
                               .icon = VelmoraGlyph::plus,
                               .kind = VelmoraButtonKind::secondary,
                               .onPressed = [this] { newBundle(); }});
    m_new->setObjectName(QStringLiteral("bundle-new"));
    bar->setTrailing({m_clear, m_new});
    setNavBar(bar);

    m_stack = new QStackedWidget;
    m_placeholder = new VelmoraEmpty({.message = QStringLiteral("Loading…"), .busy = true});
    m_stack->addWidget(m_placeholder);
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* rulerBox = new QWidget;
    auto* rulerLayout = new QVBoxLayout(rulerBox);
    rulerLayout->setContentsMargins(tokens::space::large, tokens::space::medium, tokens::space::large, 0);
    m_ruler = new VelmoraRangeRuler;
    m_ruler->setObjectName(QStringLiteral("number-plan"));
    rulerLayout->addWidget(m_ruler);
    column->addWidget(rulerBox);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // the cards are the tab stops, not the area
    m_scroll->setWidgetResizable(true);
    // The board scrolls only sideways; each column scrolls its own cards.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_board = new BundlesBoard;
    m_board->setObjectName(QStringLiteral("bundles-board"));
    m_board->setFocusPolicy(Qt::NoFocus);
    m_board->onKey = [this](QKeyEvent* event) { return key(event); };
    // columnRect depends on the board's height, so every made column is placed again at its slot.
    // The view may now reach other columns, so updateLive() runs too.
    m_board->onResize = [this] {
        for (auto it = m_made.cbegin(); it != m_made.cend(); ++it) {
            if (it.value())
                it.value()->setGeometry(m_board->columnRect(m_place.value(it.key())));
        }
        updateLive();
    };
    // True only for a visible column already at its slot. Under any other slot, including one past
    // m_keys, the board paints a placeholder box.
    m_board->madeAt = [this](qsizetype index) {
        const BoardColumn* made = index < m_keys.size() ? m_made.value(m_keys[index]).data() : nullptr;
        return made && made->isVisible() && made->geometry() == m_board->columnRect(index);
    };
    m_scroll->setWidget(m_board);
    // Resizes of the viewport reach eventFilter(), which runs updateLive() for the newly visible
    // width.
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateLive(); });
    column->addWidget(m_scroll, 1);
    m_stack->addWidget(m_content);
    setBody(m_stack);

    if (m_store)
        connect(m_store.get(), &Observable::changed, this, &BundlesScreen::rebuild);
    if (m_rights.notifier)
        connect(m_rights.notifier.data(), &Observable::changed, this, &BundlesScreen::rebuild);
    // A pending bundle is opened here only while the screen is visible; otherwise showEvent()
    // takes it.
    if (m_nav)
        connect(m_nav.data(), &Observable::changed, this, [this] {
            if (isVisible())
                openPending();
        });
    // Until the store is loaded, this first rebuild only shows the loading or error placeholder.
    rebuild();
}

BundlesScreen::BundlesScreen(const ScreenContext& context, QWidget* parent)
    : BundlesScreen(context.catalog(), RightsSource::of(context.session), context.navigation, context.commands,
                    parent)
{
    setEditGuard(context.edits);
}

// Unbinds here as well, in case the screen is deleted without a hide event.
BundlesScreen::~BundlesScreen()
{
    if (m_cmds) {
        m_cmds->unbind(Cmd::newItem, this);
        m_cmds->unbind(Cmd::refresh, this);
    }
}

Permissions BundlesScreen::rights() const
{
    return m_rights.current();
}

BoardColumn* BundlesScreen::column(const QString& bundleId)
{
    // An unknown bundle gives -1 and no column; a known one is made on demand.
    const qsizetype index = m_place.value(bundleId.isEmpty() ? unbundledKey : bundleId, -1);
    return index < 0 ? nullptr : ensureColumn(index);
}

BoardColumn* BundlesScreen::columnOfCard(const QString& channelId)
{
    // A column configured from the current model answers for itself; for
    // any other card the catalogue tells which column to make.
    for (auto it = m_made.cbegin(); it != m_made.cend(); ++it) {
        // Only a column configured in the current generation is trusted to know its cards; others
        // may show a model from before the last rebuild.
        if (it.value() && m_configured.value(it.key()) == m_generation && it.value()->hasCard(channelId))
            return it.value();
    }
    if (!m_store || !m_store->loaded())
        return nullptr;
    const std::optional<cv1::Channel> channel = m_store->channelById(channelId);
    BoardColumn* made = channel ? column(qs(channel->bundle_id())) : nullptr;
    return made && made->hasCard(channelId) ? made : nullptr;
}

// index must be valid in m_keys.
BoardColumn* BundlesScreen::ensureColumn(qsizetype index)
{
    ensureColumns({index});
    return m_made.value(m_keys[index]);
}

// Makes missing columns at their slots, then collects those never configured or configured in an
// older generation. It fetches the cards of all of them in one boardCards call and configures
// each.
void BundlesScreen::ensureColumns(const QList<qsizetype>& indices)
{
    QList<qsizetype> stale;
    for (const qsizetype index : indices) {
        const QString& key = m_keys[index];
        if (!m_made.value(key)) {
            auto* made = new BoardColumn(m_board);
            made->setGeometry(m_board->columnRect(index));
            m_made.insert(key, made);
            made->show();
        }
        if (m_configured.value(key) != m_generation)
            stale.append(index);
    }
    if (stale.isEmpty())
        return;
    std::vector<std::string> bundleIds;
    bundleIds.reserve(size_t(stale.size()));
    for (const qsizetype index : std::as_const(stale))
        bundleIds.push_back(index == 0 ? std::string() : m_model.sorted[size_t(index - 1)]->id());
    // The store's current channels: the model is derived anew on each of
    // its notifications, except under a drag, which shows only columns made
    // before it.
    std::vector<QList<BoardCard>> cards = m_store ? boardCards(m_store->numberIndex(), bundleIds)
                                                  : std::vector<QList<BoardCard>>(bundleIds.size());
    for (qsizetype i = 0; i < stale.size(); ++i) {
        BoardColumn* made = m_made.value(m_keys[stale[i]]);
        configureColumn(stale[i], made, std::move(cards[size_t(i)]));
        // Laid out now, so that its cards lie where they will be drawn.
        made->layout()->activate();
    }
    // New columns bring new controls, so the Tab order is rebuilt after each batch.
    orderTabStops();
}

void BundlesScreen::orderTabStops()
{
    QList<QWidget*> columns;
    // The edit or view mode is part of the signature because it changes which controls take the
    // focus. An unchanged signature skips the reordering.
    QStringList keys{m_canEdit ? QStringLiteral("edit") : QStringLiteral("view")};
    for (const QString& key : std::as_const(m_keys)) {
        if (BoardColumn* made = m_made.value(key)) {
            columns.append(made);
            keys.append(key);
        }
    }
    if (keys == m_tabOrder)
        return;
    m_tabOrder = keys;
    m_board->orderTabStops(m_ruler, columns);
}

// Index 0 is the Unbundled column. It has no bundle, no edit button, no range row and no
// renumbering actions.
BoardColumn::Config BundlesScreen::columnConfig(qsizetype index, QList<BoardCard> cards)
{
    const auto onTap = [this](const QString& id, Qt::KeyboardModifiers modifiers) { tap(id, modifiers); };
    const auto payload = [this](const QString& id) { return payloadFor(id); };
    // A card reports the end of its drag after the drag's own event loop,
    // in which this screen may have been deleted.
    const auto dragging = [self = QPointer<BundlesScreen>(this)](bool on) {
        if (self)
            self->setDragging(on);
    };
    if (index == 0) {
        // Counted before the cards are moved into the config.
        const qsizetype count = cards.size();
        return {.title = QStringLiteral("Unbundled"),
                .subtitle = unbundledSubtitle(count),
                .cards = std::move(cards),
                .selected = m_selectedSet,
                .canEdit = m_canEdit,
                .onTap = onTap,
                .onDrop = [this](const QStringList& ids) { drop(ids, std::nullopt); },
                .payload = payload,
                .onDragging = dragging};
    }
    // The bundle is copied into each callback, so later model rebuilds do not change what a
    // callback acts on.
    const cv1::Bundle& bundle = *m_model.sorted[size_t(index - 1)];
    BoardColumn::Config config{.bundle = bundle,
                               .title = isolatedName(bundle.label()),
                               .subtitle = bundleSubtitle(bundle),
                               .count = bundle.channel_count(),
                               .cards = std::move(cards),
                               .selected = m_selectedSet,
                               .canEdit = m_canEdit,
                               .onTap = onTap,
                               .onDrop = [this, bundle](const QStringList& ids) { drop(ids, bundle); },
                               .onEdit =
                                   [this, bundle] {
                                       if (m_store)
                                           detach(showBundleSheet(this, m_store.get(), m_rights, bundle, m_edits));
                                   },
                               .payload = payload,
                               .onDragging = dragging};
    // Reordering and renumbering callbacks exist only when the user may edit the catalogue.
    if (m_canEdit) {
        config.onReorder = [this, bundle](const QString& moved, const QString& target, bool after) {
            reorder(bundle, moved, target, after);
        };
        config.onChangeNumber = [this, bundle](const QString& channelId) {
            const std::optional<cv1::Channel> channel = m_store ? m_store->channelById(channelId) : std::nullopt;
            if (channel)
                detach(showChangeNumberSheet(this, m_store.get(), bundle, *channel));
        };
        config.onRenumber = [this, bundle] {
            if (m_store)
                detach(showRenumberInOrder(this, m_store.get(), bundle));
        };
    }
    return config;
}

void BundlesScreen::configureColumn(qsizetype index, BoardColumn* made, QList<BoardCard> cards)
{
    const QString& key = m_keys[index];
    BoardColumn::Config config = columnConfig(index, std::move(cards));
    if (config.bundle) {
        const BundleRangeRow::Config rowConfig{.bundle = *config.bundle, .canEdit = config.canEdit};
        // One range row is kept per key and configured again, so it survives the column's
        // reconfiguration. rebuild() drops it along with its column.
        QPointer<BundleRangeRow> row = m_rangeRows.value(key);
        if (row)
            row->configure(rowConfig);
        else
            row = new BundleRangeRow(m_store.get(), rowConfig);
        m_rangeRows.insert(key, row);
        config.rangeRow = row;
    }
    made->configure(std::move(config));
    // Marks the column as matching this generation, so ensureColumns() skips it until the next
    // rebuild.
    m_configured.insert(key, m_generation);
}

// Makes the columns near the visible strip and switches each range row live or not. Nothing runs
// before loading, while the placeholder shows, or during a jump animation; the jump's finished
// signal calls this again.
void BundlesScreen::updateLive()
{
    // A jump passes columns it need not make: they are made where it ends.
    if (m_keys.isEmpty() || m_stack->currentWidget() != m_content
        || (m_jump && m_jump->state() == QAbstractAnimation::Running))
        return;
    const int left = m_scroll->horizontalScrollBar()->value();
    const int right = left + m_scroll->viewport()->width();
    const qsizetype last = m_keys.size() - 1;
    // Columns are made one beyond the view on either side, ready before
    // they show; range rows evaluate only while their column shows.
    const qsizetype first = std::clamp<qsizetype>((left - boardPadding) / jumpStep - 1, 0, last);
    const qsizetype end = std::clamp<qsizetype>((right - boardPadding) / jumpStep + 1, 0, last);
    // A column counts as shown when its x span overlaps the visible span. A missing key's index of
    // -1 is never shown.
    const auto shown = [&](qsizetype index) {
        const int x = boardPadding + int(index) * jumpStep;
        return index >= 0 && x < right && x + BoardColumn::width > left;
    };
    QList<qsizetype> near;
    for (qsizetype i = first; i <= end; ++i)
        near.append(i);
    ensureColumns(near);
    for (auto it = m_rangeRows.cbegin(); it != m_rangeRows.cend(); ++it) {
        if (it.value())
            it.value()->setLive(shown(m_place.value(it.key(), -1)));
    }
}

bool BundlesScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Viewport resizes can bring columns into view without any scrolling.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        updateLive();
    return VelmoraScaffold::eventFilter(watched, event);
}

void BundlesScreen::showEvent(QShowEvent* event)
{
    VelmoraScaffold::showEvent(event);
    if (m_cmds) {
        // Commands are bound only while the screen shows, so another screen can take them when
        // this one hides.
        m_cmds->bind(Cmd::newItem, this, [this] { newBundle(); });
        m_cmds->bind(Cmd::refresh, this, [this] { refreshAll(); });
    }
    openPending();
}

void BundlesScreen::hideEvent(QHideEvent* event)
{
    if (m_cmds) {
        m_cmds->unbind(Cmd::newItem, this);
        m_cmds->unbind(Cmd::refresh, this);
    }
    VelmoraScaffold::hideEvent(event);
}

void BundlesScreen::openPending()
{
    if (!m_nav)
        return;
    // takeBundleId consumes the request, so each requested bundle opens at most once.
    const std::optional<QString> id = m_nav->takeBundleId();
    if (!id)
        return;
    QPointer<BundlesScreen> self(this);
    // Opened on the next event-loop turn. The screen, its visibility and the store are checked
    // again there, and an id the store no longer knows is ignored.
    QTimer::singleShot(0, this, [self, id = *id] {
        if (!self || !isStillShown(self) || !self->m_store)
            return;
        const std::optional<cv1::Bundle> bundle = self->m_store->bundleById(id);
        if (bundle)
            detach(showBundleSheet(self, self->m_store.get(), self->m_rights, *bundle, self->m_edits));
    });
}

void BundlesScreen::rebuild()
{
    // Never under a drag: the card being dragged must stay; the board
    // catches up once when the drag ends.
    if (m_dragging > 0) {
        m_dirty = true;
        return;
    }
    m_dirty = false;
    // While unloaded, the placeholder shows the store's error if there is one, otherwise a busy
    // "Loading…".
    const bool loaded = m_store && m_store->loaded();
    const bool canEdit = rights().editCatalogue();
    m_new->setVisible(canEdit);
    m_clear->setVisible(!m_selected.isEmpty());

    if (!loaded) {
        navBar()->configure({.title = QStringLiteral("Bundles"), .subtitle = QStringLiteral("Loading…")});
        const std::optional<ApiError> error = m_store ? m_store->error() : std::nullopt;
        m_placeholder->configure(error ? VelmoraEmpty::Config{.message = error->message(), .busy = false}
                                       : VelmoraEmpty::Config{.message = QStringLiteral("Loading…"), .busy = true});
        m_stack->setCurrentWidget(m_placeholder);
        return;
    }

    // m_canEdit changes only once loaded, so columns never mix rights from a load still in
    // progress.
    m_canEdit = canEdit;
    m_model = boardModel(m_store->numberIndex(), m_store->bundles());
    showSubtitle();
    // The ruler lays out and draws again only what a changed plan changes.
    m_ruler->configure({.blocks = m_model.blocks,
                        .otherNumbers = m_model.strays,
                        .onJump = [this](const QString& id) { jumpTo(id); }});
    // Index 0 is Unbundled, then one key per ruler block in ruler order; m_place is the reverse
    // map.
    m_keys = QStringList{unbundledKey};
    m_keys.reserve(qsizetype(m_model.sorted.size()) + 1);
    for (const RangeRulerBlock& block : std::as_const(m_model.blocks))
        m_keys.append(block.id);
    m_place.clear();
    m_place.reserve(m_keys.size());
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        m_place.insert(m_keys[i], i);
    // Raising the generation marks every made column stale, so ensureColumns() configures them
    // again when they are next near the view.
    ++m_generation;

    // The columns of bundles that have gone go; the others take their place.
    for (auto it = m_made.begin(); it != m_made.end();) {
        const qsizetype index = m_place.value(it.key(), -1);
        // Also drops entries whose column was already deleted, together with their range row and
        // generation.
        if (index < 0 || !it.value()) {
            if (it.value())
                it.value()->deleteLater();
            m_configured.remove(it.key());
            m_rangeRows.remove(it.key());
            it = m_made.erase(it);
            continue;
        }
        // A surviving bundle may have moved to another index, so its column is placed at its new
        // slot.
        it.value()->setGeometry(m_board->columnRect(index));
        ++it;
    }
    m_board->setColumnCount(int(m_keys.size()));
    m_stack->setCurrentWidget(m_content);
    // Makes and configures the columns now in view, and marks the range rows live or not.
    updateLive();
}

void BundlesScreen::showSubtitle()
{
    QString subtitle = formatCount(m_model.inBundle) + QStringLiteral(" of ")
                       + countText(m_model.channelCount, u"channel", u"channels") + QStringLiteral(" in a bundle");
    if (!m_selected.isEmpty())
        subtitle += QStringLiteral("  ·  ") + formatCount(m_selected.size()) + QStringLiteral(" selected");
    navBar()->configure({.title = QStringLiteral("Bundles"), .subtitle = subtitle});
}

void BundlesScreen::selectionChanged()
{
    // Every column made keeps a copy of the selection (shared, not copied).
    for (const QPointer<BoardColumn>& made : std::as_const(m_made)) {
        if (made)
            made->setSelection(m_selectedSet);
    }
    // If the store is not loaded or a drag is under way, rebuild() runs instead; under a drag it
    // only sets m_dirty.
    if (!m_store || !m_store->loaded() || m_dragging > 0) {
        rebuild();
        return;
    }
    m_clear->setVisible(!m_selected.isEmpty());
    showSubtitle();
}

void BundlesScreen::setDragging(bool dragging)
{
    // A counter, so overlapping drag notices balance out; the board rebuilds only once it is back
    // at zero.
    m_dragging += dragging ? 1 : -1;
    if (m_dragging == 0 && m_dirty) {
        // After the drag's own handlers have run.
        QTimer::singleShot(0, this, [this] {
            // m_dirty is checked again because another rebuild may have run before this turn.
            if (m_dirty)
                rebuild();
        });
    }
}

void BundlesScreen::tap(const QString& id, Qt::KeyboardModifiers modifiers)
{
    // The board's focus is on the card, in its column's list.
    BoardColumn* col = columnOfCard(id);
    // If the card has no column or cannot take the focus, the board takes it, so keys still reach
    // key().
    if (!col || !col->focusCard(id, Qt::MouseFocusReason))
        m_board->setFocus(Qt::MouseFocusReason);
    // tapSelection turns the modifiers into the new ordered list, and the set is rebuilt from it.
    m_selected = tapSelection(m_selected, id, modifiers);
    m_selectedSet = QSet<QString>(m_selected.cbegin(), m_selected.cend());
    selectionChanged();
}

bool BundlesScreen::key(QKeyEvent* event)
{
    // Only Alt+Up or Alt+Down with exactly one selected channel that sits in a known bundle is
    // handled. A false return lets the key go on to the board's default handling.
    if (event->type() != QEvent::KeyPress)
        return false;
    if (!(event->modifiers() & Qt::AltModifier))
        return false;
    if (m_selected.size() != 1)
        return false;
    qsizetype delta = 0;
    if (event->key() == Qt::Key_Up)
        delta = -1;
    else if (event->key() == Qt::Key_Down)
        delta = 1;
    else
        return false;
    if (!rights().editCatalogue() || !m_store)
        return false;
    const QString id = m_selected.front();
    const std::optional<cv1::Channel> channel = m_store->channelById(id);
    if (!channel || channel->bundle_id().empty())
        return false;
    const std::optional<cv1::Bundle> bundle = m_store->bundleById(qs(channel->bundle_id()));
    if (!bundle)
        return false;
    // One renumbering at a time: a press while one runs is taken and dropped.
    if (m_renumbering)
        return true;
    HeldStore store = m_store;
    const cv1::Bundle target = *bundle;
    // The step is planned when runStep runs, from the store's plan for the bundle at that moment,
    // with a delta of -1 or +1.
    detach(runStep(target, [store, target, id, delta] { return store.require().planFor(target).step(id, delta); }));
    return true;
}

// Moves a channel to just before or after a target in the bundle's plan order. With the order A,
// B, C, D, moving D after A removes D (giving A, B, C), finds A at 0, and asks plan.move(D, 1),
// which gives A, D, B, C. If the target is not in the order, including when it is the moved
// channel itself, the step changes nothing.
void BundlesScreen::reorder(const cv1::Bundle& bundle, const QString& moved, const QString& target, bool after)
{
    if (!rights().editCatalogue() || !m_store || m_renumbering)
        return;
    HeldStore store = m_store;
    const cv1::Bundle held = bundle;
    detach(runStep(held, [store, held, moved, target, after]() -> QList<LcnChange> {
        const RenumberPlan plan = store.require().planFor(held);
        QStringList order;
        for (const cv1::Channel* channel : plan.channels()) {
            if (qs(channel->id()) != moved)
                order.append(qs(channel->id()));
        }
        const qsizetype at = order.indexOf(target);
        if (at < 0)
            return {};
        return plan.move(moved, at + (after ? 1 : 0));
    }));
}

QCoro::Task<> BundlesScreen::runStep(cv1::Bundle bundle, PlanStep step)
{
    // The flag blocks key and reorder steps until planAndRun finishes. If the screen is deleted
    // meanwhile, the flag is left alone.
    QPointer<BundlesScreen> self(this);
    m_renumbering = true;
    CatalogStore* store = m_store.get();
    co_await planAndRun(this, store, bundle, step);
    if (self)
        self->m_renumbering = false;
}

// Channels the store no longer knows are skipped. If every remaining channel is already in the
// target bundle (an empty id for Unbundled), the drop does nothing.
void BundlesScreen::drop(const QStringList& ids, std::optional<cv1::Bundle> bundle)
{
    if (!rights().editCatalogue() || !m_store)
        return;
    std::vector<cv1::Channel> channels;
    bool allThere = true;
    const std::string targetId = bundle ? bundle->id() : std::string();
    for (const QString& id : ids) {
        const std::optional<cv1::Channel> channel = m_store->channelById(id);
        if (!channel)
            continue;
        if (channel->bundle_id() != targetId)
            allThere = false;
        channels.push_back(*channel);
    }
    if (channels.empty() || allThere)
        return;
    detach(assignThenClear(std::move(bundle), std::move(channels)));
}

QCoro::Task<> BundlesScreen::assignThenClear(std::optional<cv1::Bundle> bundle, std::vector<cv1::Channel> channels)
{
    QPointer<BundlesScreen> self(this);
    CatalogStore* store = m_store.get();
    // The selection is cleared after the sheet closes, whatever its answer, but only while the
    // screen is still shown.
    co_await showAssignSheet(this, store, std::move(bundle), std::move(channels), m_edits);
    if (self && isStillShown(self)) {
        self->m_selected.clear();
        self->m_selectedSet.clear();
        self->selectionChanged();
    }
}

void BundlesScreen::jumpTo(const QString& bundleId)
{
    // Bundle i (by start) is column i + 1, after Unbundled: (i + 1) × the step.
    const qsizetype column = bundleId.isEmpty() ? -1 : m_place.value(bundleId, -1);
    if (column < 1)
        return;
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    const int target = std::clamp(int(column) * jumpStep, 0, bar->maximum());
    // A running jump is stopped first; DeleteWhenStopped removes it.
    if (m_jump)
        m_jump->stop();
    m_jump = new QPropertyAnimation(bar, "value", this);
    m_jump->setDuration(m_jumpMs);
    m_jump->setEasingCurve(QEasingCurve::OutCubic);
    m_jump->setStartValue(bar->value());
    m_jump->setEndValue(target);
    // updateLive() is skipped during the animation, so the columns where the jump ends are made
    // here.
    connect(m_jump, &QAbstractAnimation::finished, this, [this] { updateLive(); });
    m_jump->start(QAbstractAnimation::DeleteWhenStopped);
}

void BundlesScreen::newBundle()
{
    // Checked here as well because Cmd::newItem can call this even when the button is hidden.
    if (!rights().editCatalogue() || !m_store)
        return;
    detach(showBundleSheet(this, m_store.get(), m_rights, std::nullopt, m_edits));
}

void BundlesScreen::refreshAll()
{
    if (m_store)
        detach(m_store->reloadAll());
}

} // namespace quillane
