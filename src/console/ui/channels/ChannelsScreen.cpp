/*
 * Shows the store's channels in a filterable, multi-select table with a detail pane: one
 * ChannelEditor for a single selected channel, a MultiSummary for several, and a placeholder for
 * none. Every change notification from the store or the session runs dependenciesChanged. That
 * first takes a channel id handed over by Navigation, then rebuilds the bar, filters, table and
 * detail. The selection is kept as id keys and resolved to pointers into the store's current list
 * through cached row keys and an id index, both rebuilt when the list object changes. A new
 * selection passes through the edit guard before the detail is replaced.
 */
#include "console/ui/channels/ChannelsScreen.h"

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/ui/channels/ChannelEditor.h"
#include "console/ui/channels/MultiSummary.h"
#include "console/ui/widgets/EditGuard.h"
#include "console/ui/widgets/Errors.h"
#include "console/ui/widgets/FlowLayout.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/Rights.h"
#include "console/ui/widgets/ScreenContext.h"
#include "console/ui/widgets/StoreView.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/List.h"
#include "kit/SplitView.h"
#include "kit/Text.h"
#include "kit/TextField.h"
#include "kit/Tokens.h"
#include "kit/Toggles.h"
#include "wire/Text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>


namespace quillane {

namespace {

// Whether `held` refers to `list` itself (not to a list since freed).
bool isList(const std::weak_ptr<const std::vector<cv1::Channel>>& held, const ChannelList& list)
{
    // Compares owners (control blocks), not addresses. The weak pointer keeps its control block
    // alive, so a new list that reuses a freed list's memory still counts as a different list.
    return !held.owner_before(list) && !list.owner_before(held);
}

} // namespace

// Editors made by this screen then receive a default-constructed ScreenContext.
ChannelsScreen::ChannelsScreen(CatalogStore* store, SessionController* session, AppCommands* commands,
                               Navigation* navigation, QWidget* parent)
    : ChannelsScreen(store, session, commands, navigation, ScreenContext(), parent)
{
}

// Takes store, session, commands and navigation from the context, and keeps the whole context for
// the editors it creates.
ChannelsScreen::ChannelsScreen(const ScreenContext& context, QWidget* parent)
    : ChannelsScreen(context.catalog(), context.session, context.commands, context.navigation, context, parent)
{
}

ChannelsScreen::ChannelsScreen(CatalogStore* store, SessionController* session, AppCommands* commands,
                               Navigation* navigation, const ScreenContext& editorContext, QWidget* parent)
    : VelmoraScaffold(parent), m_store(store), m_session(session), m_cmds(commands), m_navigation(navigation),
      m_editorContext(editorContext)
{
    setObjectName(QStringLiteral("screen-channels"));
    // The box shows the search the store keeps, so that no filter acts
    // unseen when the section is shown again.
    m_search = new TextController(store ? store->text() : QString(), this);
    auto* bar = new VelmoraNavBar({.title = QStringLiteral("Channels")});
    // Each edit passes only the text to the store's filters, leaving the other filters out of the
    // call.
    m_searchField = new VelmoraSearchField({.controller = m_search,
                                            .placeholder = QStringLiteral("Search channels"),
                                            .width = 220,
                                            .onChanged = [this](const QString& text) {
                                                if (m_store)
                                                    m_store->setFilters({.text = text});
                                            }});
    m_searchField->setObjectName(QStringLiteral("channel-search"));
    m_refresh = new VelmoraButton({.icon = VelmoraGlyph::refresh, .kind = VelmoraButtonKind::plain});
    m_refresh->setObjectName(QStringLiteral("channel-refresh"));
    // The button has an icon and no visible text, so it needs an accessible name.
    m_refresh->setAccessibleName(QStringLiteral("Refresh")); // icon only
    bar->setTrailing({m_searchField, m_refresh});
    setNavBar(bar);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* filters = new QWidget;
    filters->setObjectName(QStringLiteral("channel-filters"));
    auto* flow = new FlowLayout(filters);
    flow->setContentsMargins(tokens::screen::bar);
    m_carriage = new VelmoraSelect<int>;
    m_carriage->setObjectName(QStringLiteral("filter-carriage"));
    m_bundle = new VelmoraSelect<QString>;
    m_bundle->setObjectName(QStringLiteral("filter-bundle"));
    m_unbundled = new VelmoraSwitch;
    m_unbundled->setObjectName(QStringLiteral("filter-unbundled"));
    auto* carriageLabel = new VelmoraLabel(QStringLiteral("Carriage  "));
    carriageLabel->setBuddy(m_carriage); // names the choice for assistive tools
    flow->addWidget(carriageLabel);
    flow->addWidget(m_carriage);
    auto* bundleLabel = new VelmoraLabel(QStringLiteral("Bundle  "));
    bundleLabel->setBuddy(m_bundle);
    flow->addWidget(bundleLabel);
    flow->addWidget(m_bundle);
    flow->addWidget(m_unbundled);
    column->addWidget(filters);

    m_banner = addErrorBanner(column, QStringLiteral("channels-error"));
    // The detail pane opens 480 wide and cannot be made narrower than 320.
    m_split = new VelmoraSplitPane({.initialDetailWidth = 480, .minDetailWidth = 320});
    m_table = new VelmoraTable<ChannelRow>;
    m_table->setObjectName(QStringLiteral("channels-table"));
    m_table->setAccessibleName(QStringLiteral("Channels"));
    m_split->setMain(m_table);
    // The table side never narrows below its columns' minimum width; once the table is gone, the
    // guard makes this return 0.
    m_split->setMainMinimum([table = QPointer(m_table)] { return table ? table->columnsMinimumWidth() : 0; });
    // An open editor keeps its form whole; the table scrolls sideways then.
    m_split->setDetailMinimum([split = QPointer(m_split)] {
        auto* editor = split ? qobject_cast<ChannelEditor*>(split->detail()) : nullptr;
        return editor ? editor->fittingWidth() : 0;
    });
    column->addWidget(m_split, 1);
    setBody(body);
    // The summary's bundle choice moves every selected id into that bundle, or out of any bundle
    // when it passes nullopt. The task runs detached, and assign reports its own failures.
    m_summary = new MultiSummary(this, store, session, [this](std::optional<cv1::Bundle> bundle) {
        detach(assign(m_selected.keys(), std::move(bundle)));
    });

    // Bound with this screen as owner, so the destructor can unbind exactly these handlers.
    if (m_cmds) {
        m_cmds->bind(Cmd::search, this, [this] { focusSearch(); });
        m_cmds->bind(Cmd::refresh, this, [this] { reload(); });
    }
    if (m_store)
        connect(m_store, &Observable::changed, this, &ChannelsScreen::dependenciesChanged);
    if (m_session)
        connect(m_session, &Observable::changed, this, &ChannelsScreen::dependenciesChanged);
    // Run once now, so the screen shows the store's current state before any notification arrives.
    dependenciesChanged();
}

ChannelsScreen::~ChannelsScreen()
{
    if (m_cmds) {
        m_cmds->unbind(Cmd::search, this);
        m_cmds->unbind(Cmd::refresh, this);
    }
}

void ChannelsScreen::dependenciesChanged()
{
    // The navigation hand-over comes first, so this same refresh already selects and shows the
    // requested channel.
    takePending();
    refresh();
}

void ChannelsScreen::takePending()
{
    if (!m_navigation)
        return;
    const std::optional<QString> id = m_navigation->takeChannelId();
    // With no pending id, the search, filters and selection are left as they are.
    if (!id)
        return;
    // The box empties now; the store's filters are cleared after the frame,
    // since the store notifies its listeners while this one runs.
    m_search->clear();
    select(VelmoraKeySet{*id});
    // Remembered until revealPending can scroll the table to it, which may be several refreshes or
    // a show event later.
    m_reveal = *id;
    QPointer<ChannelsScreen> self(this);
    // The QPointer skips the deferred clear if the screen is gone by then. All four filters are
    // reset, so none of them can hide the requested channel.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_store)
            self->m_store->setFilters(
                {.text = QString(), .unbundledOnly = false, .carriage = std::nullopt, .bundle = std::nullopt});
    });
}

void ChannelsScreen::focusSearch()
{
    m_searchField->lineEdit()->setFocus(Qt::ShortcutFocusReason);
}

void ChannelsScreen::reload()
{
    if (m_store)
        detach(m_store->reloadAll());
}

void ChannelsScreen::refresh()
{
    const bool loaded = m_store && m_store->loaded();
    // The filtered rows live until the store next notifies; the table gets
    // them now, and nothing keeps them past the next notification.
    std::vector<ChannelRow> filtered = m_store ? m_store->filtered() : std::vector<ChannelRow>();
    // The whole list's size, against which the subtitle sets the filtered count.
    const qsizetype all = m_store && m_store->channels() ? qsizetype(m_store->channels()->size()) : 0;
    navBar()->configure({.title = QStringLiteral("Channels"),
                         .subtitle = loaded ? formatCount(filtered.size()) + " of " + formatCount(all) + " shown"
                                            : QStringLiteral("Loading…")});
    // While a load runs the button gets no handler, so it cannot start a second load.
    m_refresh->setOnPressed(m_store && !m_store->loading() ? std::function<void()>([this] { reload(); })
                                                           : std::function<void()>());
    refreshFilters();
    showStoreError(m_banner, m_store ? m_store->error() : std::nullopt);

    // Order matters here. The table must hold the new rows before revealPending searches its shown
    // keys, and showDetail then resolves the selection against the same list.
    configureTable(std::move(filtered), loaded);
    revealPending();
    showDetail();
}

void ChannelsScreen::configureTable(std::vector<ChannelRow> filtered, bool loaded)
{
    // A keystroke that leaves the same rows of the same lists changes
    // nothing the table shows: it is left as it is, unpainted.
    TableShows shows{.channels = m_store ? m_store->channelsRevision() : 0,
                     .bundles = m_store ? m_store->bundlesRevision() : 0,
                     .selection = m_selectionRevision,
                     .loaded = loaded,
                     .rows = std::move(filtered)};
    // Equal revisions, equal selection revision, the same loaded flag and the same row pointers in
    // the same order mean nothing shown would change.
    if (m_tableShows && *m_tableShows == shows)
        return;
    m_tableShows = std::move(shows);
    const std::vector<ChannelRow>& shown = m_tableShows->rows;
    // Bundle id mapped to its display label, for the channel columns.
    QHash<QString, QString> labels;
    if (m_store && m_store->bundles()) {
        for (const cv1::Bundle& bundle : *m_store->bundles())
            labels.insert(qs(bundle.id()), isolatedName(bundle.label()));
    }
    // Must come before configure: the table's rowKey callback indexes m_rowKeys with the new rows.
    updateRowKeys();
    // With no list, the order cache gets an empty span, which drops any places computed for a list
    // that may be gone.
    if (m_store && m_store->channels())
        m_order.setList(*m_store->channels(), m_store->channelsRevision(), m_store->bundlesRevision());
    else
        m_order.setList({}, 0, 0);
    m_table->configure({.columns = channelColumns(std::move(labels)),
                        .rows = QList<ChannelRow>(shown.begin(), shown.end()),
                        .rowKey = [this](ChannelRow c) { return rowKey(c); },
                        .selection = m_selected,
                        .onSelectionChanged =
                            [this](const VelmoraKeySet& keys) { changeSelection(keys); },
                        .rowMenu = [this](ChannelRow, const VelmoraKeySet& keys) { return rowMenu(keys.keys()); },
                        .order =
                            [this](const QList<ChannelRow>& rows, int column, bool ascending) {
                                // The table passes a column index; the column itself comes from
                                // the table's current config, which supplies its id and sort key.
                                return m_order.order(rows, m_table->config().columns.at(column), ascending);
                            },
                        .initialSortColumn = QStringLiteral("row"),
                        .initialAscending = true,
                        .rowHeight = 28,
                        .emptyText = loaded ? QStringLiteral("No channel matches the filters") : QStringLiteral("Loading…"),
                        .multiSelect = true});
}

void ChannelsScreen::refreshFilters()
{
    const ChannelFilters filters = m_store ? m_store->filters() : ChannelFilters();
    // Option 0 means Any and becomes no carriage filter; any other value is sent as that carriage
    // class.
    m_carriage->configure({.options = {{0, QStringLiteral("Any")},
                                       {cv1::CARRIAGE_CLASS_MUST_CARRY, QStringLiteral("Must-carry")},
                                       {cv1::CARRIAGE_CLASS_FREE, QStringLiteral("Free")},
                                       {cv1::CARRIAGE_CLASS_PAY, QStringLiteral("Pay")}},
                           .value = filters.carriage ? int(*filters.carriage) : 0,
                           .onChanged =
                               [this](const int& value) {
                                   if (!m_store)
                                       return;
                                   m_store->setFilters({.carriage = value == 0 ? FilterArg<cv1::CarriageClass>(std::nullopt)
                                                                               : FilterArg<cv1::CarriageClass>(cv1::CarriageClass(value))});
                               },
                           .placeholder = QStringLiteral("Choose")});
    // Made again only for a new bundle list, not on every keystroke.
    const quint64 bundlesRevision = m_store ? m_store->bundlesRevision() : 0;
    // The isEmpty test covers the first call, when the stored revision may equal the store's.
    // After that the list always holds at least the Any option.
    if (m_bundleOptions.isEmpty() || m_bundleOptionsRevision != bundlesRevision) {
        m_bundleOptions = {{QString(), QStringLiteral("Any")}};
        if (m_store && m_store->bundles()) {
            for (const cv1::Bundle& bundle : *m_store->bundles())
                m_bundleOptions.append({qs(bundle.id()), isolatedName(bundle.label())});
        }
        m_bundleOptionsRevision = bundlesRevision;
    }
    // While Unbundled only is on, the bundle select gets no onChanged, so no bundle choice reaches
    // the store. Choosing the empty id (Any) clears the bundle filter.
    m_bundle->configure({.options = m_bundleOptions,
                         .value = filters.bundle.value_or(QString()),
                         .onChanged = filters.unbundledOnly ? std::function<void(const QString&)>()
                                                            : [this](const QString& id) {
                                                                  if (!m_store)
                                                                      return;
                                                                  m_store->setFilters(
                                                                      {.bundle = id.isEmpty() ? FilterArg<QString>(std::nullopt)
                                                                                              : FilterArg<QString>(id)});
                                                              },
                         .placeholder = QStringLiteral("Choose")});
    m_unbundled->configure({.value = filters.unbundledOnly,
                            .label = QStringLiteral("Unbundled only"),
                            .onChanged = [this](bool on) {
                                if (m_store)
                                    m_store->setFilters({.unbundledOnly = on});
                            }});
}

void ChannelsScreen::revealPending()
{
    // Kept until the table shows rows: the screen is made hidden, and laid
    // out at its size only once shown.
    if (!m_reveal || !m_table->isVisible() || m_table->viewport()->height() < m_table->config().rowHeight)
        return;
    // Searched among the keys in the table's current shown order. A channel not among them keeps
    // the reveal pending for a later refresh.
    const int position = int(m_table->shownKeys().indexOf(*m_reveal));
    if (position < 0)
        return;
    m_table->reveal(position);
    // Cleared only after a successful reveal, so each hand-over scrolls once.
    m_reveal.reset();
}

void ChannelsScreen::showEvent(QShowEvent* event)
{
    VelmoraScaffold::showEvent(event);
    // Being shown may be the first moment the table is visible and tall enough to hold a row.
    revealPending();
}

void ChannelsScreen::resizeEvent(QResizeEvent* event)
{
    // The layout has placed the table by now.
    VelmoraScaffold::resizeEvent(event);
    revealPending();
}

void ChannelsScreen::updateRowKeys()
{
    const ChannelList* list = m_store ? &m_store->channels() : nullptr;
    // With no store or no list, keys, index and owner are all dropped, so nothing refers to a list
    // that may be gone.
    if (!list || !*list) {
        m_rowKeys.clear();
        m_rowIndex.clear();
        m_rowKeysOf.reset();
        return;
    }
    // Same list object and same length: the keys stay valid. Anything else rebuilds them and
    // empties the id index, which channelsFor rebuilds when first needed.
    if (isList(m_rowKeysOf, *list) && m_rowKeys.size() == (*list)->size())
        return;
    m_rowKeys.clear();
    m_rowIndex.clear();
    m_rowKeys.reserve((*list)->size());
    for (const cv1::Channel& channel : **list)
        m_rowKeys.push_back(qs(channel.id()));
    m_rowKeysOf = *list;
}

QString ChannelsScreen::rowKey(ChannelRow channel) const
{
    // The rows point into the list the keys were made for (see refresh).
    const ChannelList& list = m_store->channels();
    // A row pointer minus the list's start is its index, so the channel at data()+5 gets
    // m_rowKeys[5].
    return m_rowKeys[size_t(channel - list->data())];
}

std::vector<ChannelRow> ChannelsScreen::channelsFor(const QStringList& ids)
{
    // No store, no list or no ids resolves to nothing.
    if (!m_store || !m_store->channels() || ids.isEmpty())
        return {};
    updateRowKeys();
    if (m_rowIndex.isEmpty() && !m_rowKeys.empty()) {
        // Made once per list: a selection of thousands then costs a look-up
        // per id. The first channel with an id counts, as in the store's own
        // look-ups.
        m_rowIndex.reserve(qsizetype(m_rowKeys.size()));
        // Filled from the end because insert replaces: for an id at places 3 and 7, place 7 is
        // written first and then overwritten by 3.
        for (size_t i = m_rowKeys.size(); i-- > 0;)
            m_rowIndex.insert(m_rowKeys[i], i);
    }
    const cv1::Channel* first = m_store->channels()->data();
    std::vector<ChannelRow> found;
    found.reserve(size_t(ids.size()));
    // Ids often come in the list's own order (a range or all of the rows
    // sorted by row): the place after the last one found is tried first,
    // unless an id occurs twice in the list.
    const bool unique = size_t(m_rowIndex.size()) == m_rowKeys.size();
    size_t next = 0;
    for (const QString& id : ids) {
        size_t place = next;
        // For ids a, b and c at places 4, 5 and 6, a is looked up in the index and gives 4, then b
        // and c match places 5 and 6 directly. Ids not in the list are skipped.
        if (!unique || place >= m_rowKeys.size() || m_rowKeys[place] != id) {
            const auto it = m_rowIndex.constFind(id);
            if (it == m_rowIndex.cend())
                continue;
            place = *it;
        }
        found.push_back(first + place);
        next = place + 1;
    }
    return found;
}

const std::vector<ChannelRow>& ChannelsScreen::selectedChannels()
{
    const ChannelList* list = m_store ? &m_store->channels() : nullptr;
    // Resolved again after select clears the flag or after the store swaps its list, and on every
    // call while there is no list.
    if (!m_resolvedValid || !list || !isList(m_resolvedIn, *list)) {
        m_resolved = channelsFor(m_selected.keys());
        m_resolvedIn = list ? std::weak_ptr<const std::vector<cv1::Channel>>(*list) : std::weak_ptr<const std::vector<cv1::Channel>>();
        m_resolvedValid = true;
    }
    return m_resolved;
}

void ChannelsScreen::changeSelection(const VelmoraKeySet& keys)
{
    // Rows and sort are as they were: only the selection and the detail
    // change, once unsaved edits of the editor shown are saved or dropped.
    m_table->setSelection(m_selected);
    if (keys.keys() == m_selected.keys())
        return;
    QPointer<ChannelsScreen> self(this);
    // The guard may run this after an asynchronous save, so the screen may be gone by then.
    const auto apply = [self, keys] {
        if (!self)
            return;
        self->select(keys);
        self->m_table->setSelection(self->m_selected);
        self->showDetail();
    };
    if (m_editorContext.edits)
        m_editorContext.edits->leave(this, apply);
    else
        apply();
}

void ChannelsScreen::select(VelmoraKeySet keys)
{
    // Every selection change invalidates the resolved channels and bumps the revision that
    // configureTable and the summary compare against.
    m_resolvedValid = false;
    m_selected = std::move(keys);
    ++m_selectionRevision;
}

QList<VelmoraMenuItem> ChannelsScreen::rowMenu(const QStringList& ids)
{
    // The entries hold the ids, never the channels: a menu on thousands of
    // rows would otherwise copy each of them once per bundle.
    auto found = std::make_shared<QStringList>();
    for (ChannelRow channel : channelsFor(ids))
        found->append(qs(channel->id()));
    // Copies the resolved ids, one per line, in the order they were resolved; ids no longer in the
    // list are absent.
    QList<VelmoraMenuItem> items{{.label = QStringLiteral("Copy id"),
                                  .onSelected = [found] { QGuiApplication::clipboard()->setText(found->join('\n')); },
                                  .icon = VelmoraGlyph::copy}};
    // Moving channels needs the catalogue right; without it, or without a store, the menu offers
    // only Copy id.
    if (!rightsOf(m_session).editCatalogue() || !m_store)
        return items;
    QPointer<ChannelsScreen> self(this);
    items.append(VelmoraMenuItem::makeSeparator());
    for (const cv1::Bundle& bundle : *m_store->bundles()) {
        items.append({.label = "Move to " + isolatedName(bundle.label()),
                      .onSelected =
                          [self, found, bundle] {
                              if (self)
                                  detach(self->assign(*found, bundle));
                          },
                      .icon = VelmoraGlyph::stack});
    }
    items.append({.label = QStringLiteral("Remove from bundle"),
                  .onSelected =
                      [self, found] {
                          if (self)
                              detach(self->assign(*found, std::nullopt));
                      },
                  .icon = VelmoraGlyph::minus,
                  .destructive = true});
    return items;
}

QCoro::Task<> ChannelsScreen::assign(QStringList ids, std::optional<cv1::Bundle> bundle)
{
    QPointer<ChannelsScreen> self(this);
    QPointer<CatalogStore> store(m_store);
    if (!store)
        co_return;
    // The store's channels as they are now, copied once for the store's call.
    std::vector<cv1::Channel> channels;
    // Resolved and copied before the await, since the list these pointers point into can change
    // while the store works.
    for (ChannelRow channel : channelsFor(ids))
        channels.push_back(*channel);
    std::exception_ptr failure;
    // The exception is kept and shown after the catch block, because co_await may not appear
    // inside a handler.
    try {
        co_await store->assignMany(std::move(channels), std::move(bundle));
    } catch (...) {
        failure = std::current_exception();
    }
    // Reported only if the screen still exists once the store's call has finished.
    if (failure && self)
        co_await showError(self, failure);
}

void ChannelsScreen::setDetail(QWidget* detail, const QString& key)
{
    // The key names what the pane shows: none, channel:<id> or summary. showDetail compares it to
    // decide whether the current widget can be reused.
    m_detailKey = key;
    m_detail = detail;
    m_split->setDetail(detail);
}

void ChannelsScreen::showDetail()
{
    // Mapped through the store, not the filtered rows: a channel the search
    // hides keeps its editor.
    // A copy: what runs below may notify and look them up again.
    const std::vector<ChannelRow> channels = selectedChannels();
    // Ids missing from the store resolve to nothing, so a selection of only such ids shows the
    // placeholder.
    if (channels.empty()) {
        m_summary->leave();
        // The placeholder is made again only if something else is shown or the pane's widget has
        // been deleted.
        if (m_detailKey != QLatin1String("none") || !m_detail)
            setDetail(new VelmoraEmpty({.message = QStringLiteral("Select a channel to see and edit it")}),
                      QStringLiteral("none"));
        return;
    }
    if (channels.size() == 1) {
        const cv1::Channel& channel = *channels.front();
        const QString key = "channel:" + qs(channel.id());
        // Same channel: the existing editor is given the store's current version and keeps its
        // draft. Only keys of the form channel:<id> are ever set together with a ChannelEditor,
        // which the cast relies on.
        if (m_detail && m_detailKey == key) {
            static_cast<ChannelEditor*>(m_detail.data())->setChannel(channel);
            return;
        }
        // A different channel: the summary is left, and a fresh editor replaces whatever the pane
        // showed.
        m_summary->leave();
        setDetail(new ChannelEditor(channel, m_editorContext, this), key);
        return;
    }
    // The summary is made again only when what it shows changed: a search
    // keystroke with thousands selected leaves it as it is.
    if (m_detail && m_detailKey == QLatin1String("summary") && m_summary->shows(channels, m_selectionRevision))
        return;
    // Several channels with a changed set or selection revision: the summary builds a new widget
    // for them.
    setDetail(m_summary->make(channels, m_selectionRevision), QStringLiteral("summary"));
}

} // namespace quillane
