#include "console/ui/bundles/BundlesScreen.h"

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/state/SessionController.h"
#include "console/ui/ConsoleApp.h"
#include "console/ui/WorkspaceScope.h"
#include "console/ui/bundles/AssignSheet.h"
#include "console/ui/bundles/BundleRangeRow.h"
#include "console/ui/bundles/BundleSheet.h"
#include "console/ui/bundles/ChangeNumberSheet.h"
#include "core/Async.h"
#include "kit/Button.h"
#include "kit/List.h"
#include "kit/RangeRuler.h"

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
const QString unbundledKey = QStringLiteral("\x01unbundled");
}

void BundlesBoard::keyPressEvent(QKeyEvent* event)
{
    // Keys that a field inside the board left unused bubble up here; only
    // the board's own focus steps cards.
    if (QApplication::focusWidget() == this && onKey && onKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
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
                                     m_selected.clear();
                                     m_selectedSet.clear();
                                     rebuild();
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
    rulerLayout->setContentsMargins(12, 10, 12, 0);
    m_ruler = new VelmoraRangeRuler;
    m_ruler->setObjectName(QStringLiteral("number-plan"));
    rulerLayout->addWidget(m_ruler);
    column->addWidget(rulerBox);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_board = new BundlesBoard;
    m_board->setObjectName(QStringLiteral("bundles-board"));
    m_board->setFocusPolicy(Qt::NoFocus);
    m_board->onKey = [this](QKeyEvent* event) { return key(event); };
    m_columnsLayout = new QHBoxLayout(m_board);
    m_columnsLayout->setContentsMargins(12, 12, 0, 12);
    m_columnsLayout->setSpacing(BoardColumn::margin);
    m_columnsLayout->addStretch(1);
    m_scroll->setWidget(m_board);
    column->addWidget(m_scroll, 1);
    m_stack->addWidget(m_content);
    setBody(m_stack);

    if (m_store)
        connect(m_store.get(), &Observable::changed, this, &BundlesScreen::rebuild);
    if (m_rights.notifier)
        connect(m_rights.notifier.data(), &Observable::changed, this, &BundlesScreen::rebuild);
    if (m_nav)
        connect(m_nav.data(), &Observable::changed, this, [this] {
            if (isVisible())
                openPending();
        });
    rebuild();
}

BundlesScreen::BundlesScreen(QWidget* parent)
    : BundlesScreen(WorkspaceScope::of(parent) ? &WorkspaceScope::of(parent)->catalog() : nullptr,
                    RightsSource::of(ConsoleApp::sessionOf(parent)), ConsoleApp::navigationOf(parent), ConsoleApp::commandsOf(parent),
                    parent)
{
}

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

BoardColumn* BundlesScreen::column(const QString& bundleId) const
{
    return m_columns.find(bundleId.isEmpty() ? unbundledKey : bundleId);
}

BoardColumn* BundlesScreen::columnOfCard(const QString& channelId) const
{
    if (BoardColumn* unbundled = column(QString()); unbundled && unbundled->hasCard(channelId))
        return unbundled;
    for (const cv1::Bundle& bundle : m_sorted) {
        BoardColumn* col = column(qs(bundle.id()));
        if (col && col->hasCard(channelId))
            return col;
    }
    return nullptr;
}

void BundlesScreen::showEvent(QShowEvent* event)
{
    VelmoraScaffold::showEvent(event);
    if (m_cmds) {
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
    const std::optional<QString> id = m_nav->takeBundleId();
    if (!id)
        return;
    QPointer<BundlesScreen> self(this);
    QTimer::singleShot(0, this, [self, id = *id] {
        if (!self || !isStillShown(self) || !self->m_store)
            return;
        const std::optional<cv1::Bundle> bundle = self->m_store->bundleById(id);
        if (bundle)
            detach(showBundleSheet(self, self->m_store.get(), self->m_rights, *bundle));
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

    // One pass over the channels.
    const auto& channels = *m_store->channels();
    const auto& bundles = *m_store->bundles();
    m_sorted.assign(bundles.begin(), bundles.end());
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const cv1::Bundle& a, const cv1::Bundle& b) { return a.lcn_start() < b.lcn_start(); });
    QHash<QString, qsizetype> place;
    for (qsizetype i = 0; i < qsizetype(m_sorted.size()); ++i)
        place.insert(qs(m_sorted[size_t(i)].id()), i);
    std::vector<std::vector<const cv1::Channel*>> members(m_sorted.size());
    QList<RangeRulerBlock> blocks(qsizetype(m_sorted.size()));
    std::vector<const cv1::Channel*> unbundled;
    QList<qint64> strays;
    qsizetype inBundle = 0;
    for (const cv1::Channel& channel : channels) {
        const QString bundleId = qs(channel.bundle_id());
        if (bundleId.isEmpty()) {
            unbundled.push_back(&channel);
            if (channel.lcn() > 0)
                strays.append(channel.lcn());
            continue;
        }
        ++inBundle;
        const auto it = place.constFind(bundleId);
        if (it == place.cend())
            continue;
        members[size_t(*it)].push_back(&channel);
        if (channel.lcn() > 0)
            blocks[*it].numbers.append(channel.lcn());
    }

    QString subtitle = QString::number(inBundle) + QStringLiteral(" of ") + QString::number(channels.size())
                       + QStringLiteral(" channels in a bundle");
    if (!m_selected.isEmpty())
        subtitle += QStringLiteral("  ·  ") + QString::number(m_selected.size()) + QStringLiteral(" selected");
    navBar()->configure({.title = QStringLiteral("Bundles"), .subtitle = subtitle});

    for (qsizetype i = 0; i < qsizetype(m_sorted.size()); ++i) {
        const cv1::Bundle& bundle = m_sorted[size_t(i)];
        blocks[i].id = qs(bundle.id());
        blocks[i].label = qs(bundle.label());
        blocks[i].start = bundle.lcn_start();
        blocks[i].end = bundle.lcn_end();
    }
    m_ruler->configure({.blocks = blocks, .otherNumbers = strays, .onJump = [this](const QString& id) { jumpTo(id); }});

    QStringList keys{unbundledKey};
    for (const cv1::Bundle& bundle : m_sorted)
        keys.append(qs(bundle.id()));
    const QList<BoardColumn*> columns = m_columns.sync(keys, [](const QString&) { return new BoardColumn; });

    const auto onTap = [this](const QString& id, Qt::KeyboardModifiers modifiers) { tap(id, modifiers); };
    const auto payload = [this](const QString& id) { return payloadFor(id); };
    const auto dragging = [this](bool on) { setDragging(on); };
    columns[0]->configure({.title = QStringLiteral("Unbundled"),
                           .subtitle = unbundledSubtitle(qsizetype(unbundled.size())),
                           .channels = unbundled,
                           .selected = &m_selectedSet,
                           .canEdit = canEdit,
                           .onTap = onTap,
                           .onDrop = [this](const QStringList& ids) { drop(ids, std::nullopt); },
                           .payload = payload,
                           .onDragging = dragging});

    QHash<QString, QPointer<BundleRangeRow>> rows;
    for (qsizetype i = 0; i < qsizetype(m_sorted.size()); ++i) {
        const cv1::Bundle& bundle = m_sorted[size_t(i)];
        const QString id = qs(bundle.id());
        std::vector<const cv1::Channel*>& cards = members[size_t(i)];
        std::sort(cards.begin(), cards.end(), planOrderLess);
        QPointer<BundleRangeRow> row = m_rangeRows.value(id);
        if (row)
            row->configure({.bundle = bundle, .canEdit = canEdit});
        else
            row = new BundleRangeRow(m_store.get(), {.bundle = bundle, .canEdit = canEdit});
        rows.insert(id, row);
        BoardColumn::Config config{.bundle = bundle,
                                   .title = qs(bundle.label()),
                                   .subtitle = bundleSubtitle(bundle),
                                   .count = bundle.channel_count(),
                                   .channels = cards,
                                   .selected = &m_selectedSet,
                                   .canEdit = canEdit,
                                   .onTap = onTap,
                                   .onDrop = [this, bundle](const QStringList& ids) { drop(ids, bundle); },
                                   .onEdit =
                                       [this, bundle] {
                                           if (m_store)
                                               detach(showBundleSheet(this, m_store.get(),
                                                                      m_rights, bundle));
                                       },
                                   .rangeRow = row,
                                   .payload = payload,
                                   .onDragging = dragging};
        if (canEdit) {
            config.onReorder = [this, bundle](const QString& moved, const QString& target, bool after) {
                reorder(bundle, moved, target, after);
            };
            config.onChangeNumber = [this, bundle](const cv1::Channel& channel) {
                if (m_store)
                    detach(showChangeNumberSheet(this, m_store.get(), bundle, channel));
            };
            config.onRenumber = [this, bundle] {
                if (m_store)
                    detach(showRenumberInOrder(this, m_store.get(), bundle));
            };
        }
        columns[i + 1]->configure(std::move(config));
    }
    m_rangeRows = std::move(rows);
    kitchildren::replace(m_columnsLayout, m_heldColumns, asWidgets(columns),
                         [](QBoxLayout* layout, QWidget* widget, int index) { layout->insertWidget(index, widget); });
    m_stack->setCurrentWidget(m_content);
}

void BundlesScreen::setDragging(bool dragging)
{
    m_dragging += dragging ? 1 : -1;
    if (m_dragging == 0 && m_dirty) {
        // After the drag's own handlers have run.
        QTimer::singleShot(0, this, [this] {
            if (m_dirty)
                rebuild();
        });
    }
}

void BundlesScreen::tap(const QString& id, Qt::KeyboardModifiers modifiers)
{
    m_board->setFocus(Qt::MouseFocusReason);
    m_selected = tapSelection(m_selected, id, modifiers);
    m_selectedSet = QSet<QString>(m_selected.cbegin(), m_selected.cend());
    rebuild();
}

bool BundlesScreen::key(QKeyEvent* event)
{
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
    detach(runStep(target, [store, target, id, delta] { return store.require().planFor(target).step(id, delta); }));
    return true;
}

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
    QPointer<BundlesScreen> self(this);
    m_renumbering = true;
    CatalogStore* store = m_store.get();
    co_await planAndRun(this, store, bundle, step);
    if (self)
        self->m_renumbering = false;
}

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
    co_await showAssignSheet(this, store, std::move(bundle), std::move(channels));
    if (self && isStillShown(self)) {
        self->m_selected.clear();
        self->m_selectedSet.clear();
        self->rebuild();
    }
}

void BundlesScreen::jumpTo(const QString& bundleId)
{
    const auto it = std::find_if(m_sorted.cbegin(), m_sorted.cend(),
                                 [&](const cv1::Bundle& b) { return qs(b.id()) == bundleId; });
    if (it == m_sorted.cend())
        return;
    const int i = int(it - m_sorted.cbegin());
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    const int target = std::clamp((i + 1) * jumpStep, 0, bar->maximum());
    if (m_jump)
        m_jump->stop();
    m_jump = new QPropertyAnimation(bar, "value", this);
    m_jump->setDuration(m_jumpMs);
    m_jump->setEasingCurve(QEasingCurve::OutCubic);
    m_jump->setStartValue(bar->value());
    m_jump->setEndValue(target);
    m_jump->start(QAbstractAnimation::DeleteWhenStopped);
}

void BundlesScreen::newBundle()
{
    if (!rights().editCatalogue() || !m_store)
        return;
    detach(showBundleSheet(this, m_store.get(), m_rights));
}

void BundlesScreen::refreshAll()
{
    if (m_store)
        detach(m_store->reloadAll());
}

} // namespace quillane
