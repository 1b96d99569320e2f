/*
 * Shows the audit trail: a filter bar, an error banner, a sortable table of entries with "Load
 * more", and a detail pane with an entry's stored before and after JSON. The AuditStore holds the
 * filters, entries, next-page token, loading flag and error; apply writes the typed filters into
 * it and reloads, and refresh redraws everything from it on each change notification. The
 * selection is kept as a set of sequence keys and matched against the current entries on every
 * refresh, so a selected entry that is no longer listed gives the empty detail. The refresh
 * command is bound for the screen's whole lifetime and unbound in its destructor.
 */
#include "console/ui/admin/AuditScreen.h"

#include "console/state/AppCommands.h"
#include "console/ui/widgets/FirstFrame.h"
#include "console/ui/widgets/FlowLayout.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/MonospaceText.h"
#include "console/ui/widgets/ScreenContext.h"
#include "console/ui/widgets/StoreView.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/List.h"
#include "kit/Menu.h"
#include "kit/ScrollArea.h"
#include "kit/SplitView.h"
#include "kit/TextField.h"
#include "kit/Tokens.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillane {

namespace {

// Fixed widths in pixels of the two text fields and the type picker, and the starting and least
// widths of the detail pane.
constexpr int userWidth = 160;
constexpr int typeWidth = 140;
constexpr int idWidth = 200;
constexpr int detailWidth = 420;
constexpr int minDetailWidth = 320;
constexpr int detailPadding = tokens::screen::panePadding;
constexpr int jsonPixelSize = 11;
constexpr QMargins filterPadding = tokens::screen::bar;

// The sequence number as text is the table's row key and the selection's key, so entries are told
// apart only by it; with two equal numbers the first one found is the one shown.
QString seqKey(const cv1::AuditEntry& entry)
{
    return QString::number(entry.seq());
}

// The stored JSON of an entry as the detail shows it: whole, unless it is
// longer than anybody reads there, which is cut before it is laid out.
QString orNone(const std::string& json)
{
    // An empty string shows "(none)"; anything else goes through boundedText with a limit of 20000
    // characters.
    constexpr qsizetype shownJsonLength = 20000;
    return json.empty() ? QStringLiteral("(none)") : boundedText(std::string_view(json), shownJsonLength);
}

// A 1 px line in `separator`.
class SeparatorLine : public QWidget {
public:
    SeparatorLine()
    {
        // One pixel high, stretched to whatever width the layout gives it.
        setFixedHeight(1);
        VelmoraTheme::follow(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is read from the theme at each paint, so the line takes the current separator
        // colour.
        painter.fillRect(rect(), VelmoraTheme::of(this).separator);
    }
};

// Cells and sort keys are separate: seq and time sort as numbers (entry 10 after entry 9, not
// before it as text would), while user and id display through isolatedName but sort by the raw
// string. Only seq has a fixed width of 60; the rest share space by flex above their minimums.
QList<VelmoraColumn<cv1::AuditEntry>> columns()
{
    using Entry = cv1::AuditEntry;
    return {
        {.id = "seq", .label = "#", .cell = [](const Entry& e) { return VelmoraCell(seqKey(e)); },
         .sortKey = [](const Entry& e) { return VelmoraSortKey(qint64(e.seq())); }, .width = 60,
         .align = VelmoraAlign::end},
        {.id = "time", .label = "Time", .cell = [](const Entry& e) { return VelmoraCell(formatTime(e.time())); },
         .sortKey = [](const Entry& e) { return VelmoraSortKey(qint64(e.time().seconds())); }, .flex = 3, .minWidth = 160},
        {.id = "user", .label = "User", .cell = [](const Entry& e) { return VelmoraCell(isolatedName(e.user())); },
         .sortKey = [](const Entry& e) { return VelmoraSortKey(qs(e.user())); }, .flex = 2, .minWidth = 90},
        {.id = "action", .label = "Action", .cell = [](const Entry& e) { return VelmoraCell(qs(e.action())); },
         .sortKey = [](const Entry& e) { return VelmoraSortKey(qs(e.action())); }, .flex = 2, .minWidth = 110},
        {.id = "type", .label = "Object", .cell = [](const Entry& e) { return VelmoraCell(qs(e.object_type())); },
         .sortKey = [](const Entry& e) { return VelmoraSortKey(qs(e.object_type())); }, .flex = 2, .minWidth = 80},
        {.id = "oid", .label = "Id", .cell = [](const Entry& e) { return VelmoraCell(isolatedName(e.object_id())); },
         .sortKey = [](const Entry& e) { return VelmoraSortKey(qs(e.object_id())); }, .flex = 3, .minWidth = 110},
    };
}

} // namespace

// --- detail ---

AuditDetail::AuditDetail(QWidget* parent) : QWidget(parent)
{
    // The detail is one scroll area holding the headline and two captioned monospace blocks, so
    // long JSON scrolls instead of stretching the pane.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new VelmoraScrollArea;
    outer->addWidget(scroll);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(detailPadding, detailPadding, detailPadding, detailPadding);
    column->setSpacing(tokens::screen::detailGap);
    m_headline = new VelmoraLabel(QString(), {VelmoraTextRole::headline});
    m_headline->setObjectName(QStringLiteral("audit-headline"));
    m_headline->setWordWrap(true);
    column->addWidget(m_headline);
    const VelmoraTextRecipe json{VelmoraTextRole::body, std::nullopt, std::nullopt, jsonPixelSize};
    // Each call adds a gap, a caption and a monospace block with the given object name, and
    // returns the block so setEntry can fill it later.
    auto section = [&](const QString& caption, const char* name) {
        column->addSpacing(tokens::screen::detailGap);
        column->addWidget(new VelmoraLabel(caption, {VelmoraTextRole::caption}));
        auto* text = new MonospaceText({.style = json});
        text->setObjectName(QString::fromLatin1(name));
        column->addWidget(text);
        return text;
    };
    m_before = section(QStringLiteral("Before"), "audit-before");
    m_after = section(QStringLiteral("After"), "audit-after");
    // The stretch keeps the blocks at the top when they are shorter than the pane.
    column->addStretch(1);
    scroll->setContent(body);
}

void AuditDetail::setEntry(const cv1::AuditEntry& entry)
{
    // The headline is action, object type and id joined by spaces; an action "update" on a
    // "channel" with id "news" reads "update channel news".
    m_headline->setText(boundedText(std::string_view(entry.action())) + QLatin1Char(' ')
                        + boundedText(std::string_view(entry.object_type())) + QLatin1Char(' ')
                        + isolatedName(entry.object_id()));
    const VelmoraTextRecipe json{VelmoraTextRole::body, std::nullopt, std::nullopt, jsonPixelSize};
    // The JSON exactly as stored: never parsed, reformatted or rendered.
    m_before->configure({.text = orNone(entry.before_json()), .style = json});
    m_after->configure({.text = orNone(entry.after_json()), .style = json});
}

// --- screen ---

const QList<std::pair<QString, QString>>& AuditScreen::objectTypes()
{
    // Built once on first use; the empty value comes first, labelled "Any object", and the other
    // five values are the lower-case type names.
    static const QList<std::pair<QString, QString>> types{
        {QString(), QStringLiteral("Any object")}, {QStringLiteral("channel"), QStringLiteral("Channel")},
        {QStringLiteral("bundle"), QStringLiteral("Bundle")}, {QStringLiteral("package"), QStringLiteral("Package")},
        {QStringLiteral("user"), QStringLiteral("User")},     {QStringLiteral("export"), QStringLiteral("Export")},
    };
    return types;
}

AuditScreen::AuditScreen(AuditStore* store, AppCommands* commands, QWidget* parent)
    : VelmoraScaffold(parent),
      m_store(store),
      m_cmds(commands),
      m_user(new TextController(this)),
      m_objectId(new TextController(this))
{
    setObjectName(QStringLiteral("screen-audit"));
    // The fields start from the filters the store still holds, so that the
    // list and the fields agree.
    if (store) {
        m_user->setText(store->user());
        m_objectId->setText(store->objectId());
        m_objectType = store->objectType();
    }

    auto* bar = new VelmoraNavBar({.title = QStringLiteral("Audit")});
    // An icon-only button, so its accessible name is the only text it carries.
    m_refresh = new VelmoraButton({.icon = VelmoraGlyph::refresh, .kind = VelmoraButtonKind::secondary});
    m_refresh->setObjectName(QStringLiteral("audit-refresh"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh")); // icon only
    bar->setTrailing({m_refresh});
    setNavBar(bar);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(filterBar());
    column->addWidget(new SeparatorLine);
    m_banner = addErrorBanner(column, QStringLiteral("audit-error"));

    // The detail starts at 420 px wide and cannot be dragged below 320.
    m_pane = new VelmoraSplitPane({.initialDetailWidth = detailWidth, .minDetailWidth = minDetailWidth});
    VelmoraSplitPane* pane = m_pane;
    auto* main = new QWidget;
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    m_table = new VelmoraTable<cv1::AuditEntry>;
    m_table->setObjectName(QStringLiteral("audit-table"));
    m_table->setAccessibleName(QStringLiteral("Audit trail"));
    mainColumn->addWidget(m_table, 1);
    m_more = new VelmoraButton({.label = QStringLiteral("Load more"),
                                .kind = VelmoraButtonKind::secondary,
                                .onPressed = [this] {
                                    if (m_store)
                                        detach(m_store->loadMore());
                                }});
    m_more->setObjectName(QStringLiteral("audit-more"));
    auto* moreRow = new QHBoxLayout;
    moreRow->setContentsMargins(tokens::screen::bar);
    moreRow->addWidget(m_more);
    moreRow->addStretch(1);
    mainColumn->addLayout(moreRow);
    pane->setMain(main);
    m_detailStack = new QStackedWidget;
    m_empty = new VelmoraEmpty({.message = QStringLiteral("Select an entry to see before and after")});
    // An empty detail gives way (down to its minimum) before any column of
    // the table is cut; one that shows an entry keeps its width until the
    // table would go below its columns' least width.
    pane->setMainMinimum([table = QPointer(m_table), stack = QPointer(m_detailStack), empty = QPointer(m_empty)] {
        if (!table)
            return 0;
        const bool shown = stack && stack->currentWidget() != empty;
        return shown ? table->columnsMinimumWidth() : table->columnsFittingWidth();
    });
    m_detail = new AuditDetail;
    // The empty message is added first, and a stack shows its first widget, so the pane starts on
    // "Select an entry…" until refresh finds a selection.
    m_detailStack->addWidget(m_empty);
    m_detailStack->addWidget(m_detail);
    pane->setDetail(m_detailStack);
    column->addWidget(pane, 1);
    setBody(body);

    // The refresh command runs apply, so it reloads with whatever is typed in the fields at that
    // moment.
    if (m_cmds)
        m_cmds->bind(Cmd::refresh, this, [this] { apply(); });
    if (store)
        connect(store, &Observable::changed, this, &AuditScreen::refresh);
    // Draws from whatever the store already holds; the reload itself waits for showEvent.
    refresh();
}

AuditScreen::AuditScreen(const ScreenContext& context, QWidget* parent)
    : AuditScreen(context.audit(), context.commands, parent)
{
}

AuditScreen::~AuditScreen()
{
    // Unbinding here keeps the command from calling into a deleted screen after the shell deletes
    // it on a change of section.
    if (m_cmds)
        m_cmds->unbind(Cmd::refresh, this);
}

QWidget* AuditScreen::filterBar()
{
    auto* bar = new QWidget;
    auto* flow = new FlowLayout(bar);
    flow->setContentsMargins(filterPadding);
    // Pressing Enter in either field applies the filters, just as the Apply button does.
    m_userField = new VelmoraTextField(
        {.controller = m_user, .placeholder = QStringLiteral("User"), .onSubmitted = [this](const QString&) { apply(); }});
    m_userField->setObjectName(QStringLiteral("audit-user"));
    m_userField->setFixedWidth(userWidth);
    flow->addWidget(m_userField);
    m_typeSelect = new VelmoraSelect<QString>;
    m_typeSelect->setObjectName(QStringLiteral("audit-type"));
    // No label shows beside it; assistive tools hear what it chooses.
    m_typeSelect->setAccessibleName(QStringLiteral("Object type"));
    flow->addWidget(m_typeSelect);
    m_idField = new VelmoraTextField({.controller = m_objectId,
                                      .placeholder = QStringLiteral("Object id"),
                                      .onSubmitted = [this](const QString&) { apply(); }});
    m_idField->setObjectName(QStringLiteral("audit-id"));
    m_idField->setFixedWidth(idWidth);
    flow->addWidget(m_idField);
    auto* applyButton = new VelmoraButton({.label = QStringLiteral("Apply"),
                                           .kind = VelmoraButtonKind::secondary,
                                           .onPressed = [this] { apply(); }});
    applyButton->setObjectName(QStringLiteral("audit-apply"));
    flow->addWidget(applyButton);
    return bar;
}

void AuditScreen::showEvent(QShowEvent* event)
{
    VelmoraScaffold::showEvent(event);
    // The reload is deferred through startAfterFirstFrame, which is handed m_firstShown, so the
    // screen's first frame is drawn before loading begins.
    startAfterFirstFrame(this, m_firstShown, [this] {
        if (m_store)
            detach(m_store->reload());
    });
}

void AuditScreen::apply()
{
    if (!m_store)
        return;
    // As typed: the store trims the user and the object id itself.
    m_store->setFilters(m_user->text(), m_objectType, m_objectId->text());
    // Reloads from the first page, so the new filters replace the list instead of adding to it.
    detach(m_store->reload());
}

std::optional<cv1::AuditEntry> AuditScreen::selectedEntry() const
{
    // No store or an empty selection means no detail.
    if (!m_store || m_selected.isEmpty())
        return std::nullopt;
    // A linear scan over the loaded entries; the first entry whose key is in the selection wins.
    for (const cv1::AuditEntry& entry : *m_store->entries()) {
        if (m_selected.contains(seqKey(entry)))
            return entry;
    }
    return std::nullopt;
}

void AuditScreen::refresh()
{
    const bool loading = m_store && m_store->loading();
    const qsizetype count = m_store ? qsizetype(m_store->entries()->size()) : 0;
    // The subtitle gives the count of loaded entries, not a total on the server, joined to "entry"
    // or "entries" by countText and followed by "loaded".
    navBar()->configure(
        {.title = QStringLiteral("Audit"), .subtitle = countText(count, u"entry", u"entries") + " loaded"});
    // While a load runs, the refresh button gets no action, so pressing it does not start a second
    // reload.
    m_refresh->setOnPressed(loading ? std::function<void()>() : [this] { apply(); });

    // Reconfigured on every refresh so the picker always shows m_objectType, including after a
    // choice made here.
    m_typeSelect->configure({.options = objectTypes(),
                             .value = m_objectType,
                             .onChanged =
                                 [this](const QString& type) {
                                     // Every choice applies, the same one included.
                                     m_objectType = type;
                                     // The redraw comes first so the picker shows the new type at
                                     // once, then apply reloads with it.
                                     refresh();
                                     apply();
                                 },
                             .placeholder = QStringLiteral("Choose"),
                             .width = typeWidth});

    showStoreError(m_banner, m_store ? m_store->error() : std::nullopt);
    // Sorted by seq descending at first, so the highest sequence number is at the top.
    m_table->configure({.columns = columns(),
                        .rows = rowsOf(m_store ? &m_store->entries() : nullptr),
                        .rowKey = seqKey,
                        .selection = m_selected,
                        .onSelectionChanged =
                            [this](const VelmoraKeySet& keys) {
                                // Stored and redrawn at once, which switches the detail to the
                                // newly chosen entry.
                                m_selected = keys;
                                refresh();
                            },
                        .initialSortColumn = QStringLiteral("seq"),
                        .initialAscending = false,
                        .rowHeight = 28,
                        .emptyText = loading ? QStringLiteral("Loading…") : QStringLiteral("No entries")});

    // "Load more" shows only while the store holds a next-page token and is marked busy during any
    // load, whether a reload or a next page.
    const bool more = m_store && m_store->nextPageToken().has_value();
    m_more->setVisible(more);
    m_more->setBusy(loading);

    // Shows the selected entry if it is still among the loaded ones; otherwise the empty message
    // takes the pane.
    if (const std::optional<cv1::AuditEntry> entry = selectedEntry()) {
        m_detail->setEntry(*entry);
        m_detailStack->setCurrentWidget(m_detail);
    } else {
        m_detailStack->setCurrentWidget(m_empty);
    }
    // The entries and the detail decide how wide the table may want to be.
    m_pane->relayout();
}

} // namespace quillane
