/*
 * Builds the export tab from the publish store on each refresh and hands its parts to the frame in
 * this order: banners and the impact view, the acknowledgement checklist, the role banner, the
 * note row, the export or request button, approvals, the export just made, and the exports table.
 * The conditional parts come from bannerIf and partIf and are kept in QPointer fields between
 * refreshes. followWait and showOutcome bracket a busy period of the store. followWait records the
 * last export id and the error message and holds the focus when the store turns busy. showOutcome
 * runs on the refresh that finds busy back at zero; it releases the focus and scrolls to whichever
 * of the two changed.
 */
#include "console/ui/publish/ExportTab.h"

#include "console/ui/widgets/StoreView.h"
#include "console/ui/publish/ApprovalsSection.h"
#include "console/ui/publish/ImpactView.h"
#include "console/ui/publish/PublishRules.h"
#include "console/ui/publish/PublishText.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/MonospaceText.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/Button.h"
#include "kit/FormRow.h"
#include "kit/List.h"
#include "kit/ScrollArea.h"
#include "kit/TextController.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"
#include "wire/Text.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace quillane {

using namespace publish;

namespace {

// Only the id and time columns have sort keys. Time sorts by the whole seconds of created_at, so
// exports made in the same second tie.
QList<VelmoraColumn<cv1::Export>> exportColumns()
{
    using E = cv1::Export;
    return {
        {.id = "id", .label = "Id", .cell = [](const E& e) { return VelmoraCell(qs(e.id())); },
         .sortKey = [](const E& e) { return VelmoraSortKey(qs(e.id())); }, .flex = 3},
        {.id = "at", .label = "When", .cell = [](const E& e) { return VelmoraCell(formatTime(e.created_at())); },
         .sortKey = [](const E& e) { return VelmoraSortKey(qint64(e.created_at().seconds())); }, .flex = 2},
        {.id = "by", .label = "By", .cell = [](const E& e) { return VelmoraCell(qs(e.created_by())); }, .flex = 1},
        {.id = "counts",
         .label = "Channels / bundles / packages",
         .cell =
             [](const E& e) {
                 // Example: 3 channels, 12 bundles and 40 packages read as "3 / 12 / 40", each
                 // number passed through formatCount.
                 return VelmoraCell(formatCount(e.channel_count()) + " / " + formatCount(e.bundle_count())
                                    + " / " + formatCount(e.package_count()));
             },
         .flex = 2},
        {.id = "note", .label = "Note", .cell = [](const E& e) { return VelmoraCell(qs(e.note())); }, .flex = 3},
    };
}

// Turns a condition into the optional text that bannerIf takes: the text when true, nothing when
// false.
std::optional<QString> when(bool condition, const QString& text)
{
    return condition ? std::optional<QString>(text) : std::nullopt;
}

} // namespace

// The warnings to tick before an export: a line with the button that ticks
// or clears them all, then a check box per warning, kept by its ack id.
class ExportTab::Acknowledgements : public VelmoraSection {
public:
    // The ack-all button is made here but configured on each configureFrom, because its label and
    // action depend on whether every warning is ticked.
    Acknowledgements()
    {
        setObjectName(QStringLiteral("acknowledgements"));
        m_all = new VelmoraButton;
        m_all->setObjectName(QStringLiteral("ack-all"));
        m_intro = padded(row({text(QStringLiteral("These changes give paying content to more subscribers. Read each "
                                                  "one, then tick it."),
                                   {VelmoraTextRole::secondary}),
                              m_all},
                             0));
    }

    void configureFrom(PublishStore& store, const std::vector<cv1::Finding>& warnings)
    {
        // Counts the ticked warnings for the title; with 2 of 5 ticked it reads "Acknowledge
        // before exporting (2 of 5)".
        const auto ticked = std::count_if(warnings.begin(), warnings.end(), [&store](const cv1::Finding& f) {
            return store.isAcknowledged(qs(f.ack_id()));
        });
        configure({.title = QStringLiteral("Acknowledge before exporting (") + formatCount(ticked) + " of "
                            + formatCount(warnings.size()) + ")"});
        // The button's action is fixed to the state at configure time: pressed while all are
        // ticked it clears them all, otherwise it ticks them all. The guard drops the press once
        // the store has gone.
        const bool all = store.allAcknowledged();
        QPointer<PublishStore> guarded = &store;
        m_all->configure({.label = all ? QStringLiteral("Clear all") : QStringLiteral("Acknowledge all"),
                          .kind = VelmoraButtonKind::secondary,
                          .compact = true,
                          .onPressed = [guarded, all] {
                              if (guarded)
                                  guarded->acknowledgeAll(!all);
                          }});
        QStringList ids;
        for (const cv1::Finding& finding : warnings)
            ids.append(qs(finding.ack_id()));
        // The maker builds a new line only as a padded checkbox named "ack-" plus the id; its
        // label and tick are set in the loop below.
        const QList<QWidget*> lines = m_lines.sync(ids, [](const QString& id) {
            auto* box = new VelmoraCheckbox;
            box->setObjectName("ack-" + id);
            return padded(box);
        });
        for (const cv1::Finding& finding : warnings) {
            const QString ackId = qs(finding.ack_id());
            // findChild reaches the checkbox inside the padding wrapper that the maker returned.
            // Each box gets the store's current tick and the warning's message.
            m_lines.find(ackId)->findChild<VelmoraCheckbox*>()->configure(
                {.value = store.isAcknowledged(ackId),
                 .label = serverSentence(finding.message()),
                 .onChanged = [guarded, ackId](bool on) {
                     // Copies: the store's notification configures this
                     // box again, which replaces this action.
                     const QPointer<PublishStore> target = guarded;
                     const QString id = ackId;
                     if (target)
                         target->setAcknowledged(id, on);
                 }});
        }
        // The intro line with the ack-all button always heads the section, followed by one line
        // per warning.
        setChildren(QList<QWidget*>{m_intro} + lines);
    }

private:
    VelmoraButton* m_all;
    QWidget* m_intro;
    VelmoraKeyedWidgets<QWidget> m_lines;
};

// The export made here: its id and the command that pulls it.
class ExportTab::Exported : public VelmoraSection {
public:
    // The widgets are made once; showExport fills them for each export shown.
    Exported() : VelmoraSection({.title = QStringLiteral("Exported")})
    {
        setObjectName(QStringLiteral("exported"));
        m_id = new VelmoraSelectableText({.style = semibold()});
        m_id->setObjectName(QStringLiteral("export-id"));
        m_command = new MonospaceText({});
        m_command->setObjectName(QStringLiteral("export-command"));
        m_copy = new VelmoraButton;
        m_copy->setObjectName(QStringLiteral("export-copy"));
        setChildren({column({text(QStringLiteral("Export id"), {VelmoraTextRole::caption}), m_id,
                             text(QStringLiteral("An engineer pulls it with"), {VelmoraTextRole::caption}),
                             row({m_command, m_copy}, 0)},
                            tokens::space::tight, cardMargins)});
    }

    void showExport(const cv1::Export& made)
    {
        // The copy action captures the command text by value, so it copies the command that was
        // configured with it.
        const QString command = pullCommand(qs(made.id()));
        m_id->configure({.text = qs(made.id()), .style = semibold()});
        m_command->configure({.text = command});
        m_copy->configure({.label = QStringLiteral("Copy"),
                           .icon = VelmoraGlyph::copy,
                           .kind = VelmoraButtonKind::secondary,
                           .compact = true,
                           .onPressed = [command] { QGuiApplication::clipboard()->setText(command); }});
    }

private:
    VelmoraSelectableText* m_id;
    MonospaceText* m_command;
    VelmoraButton* m_copy;
};

ExportTab::ExportTab(PublishStore* store, bool mayExport, bool isOwner, QString username, QWidget* parent)
    : QWidget(parent), m_store(store), m_mayExport(mayExport), m_note(new TextController(this)), m_frame(this)
{
    setObjectName(QStringLiteral("export-tab"));
    m_noteField = new VelmoraTextField({.controller = m_note, .placeholder = QStringLiteral("What this release is for")});
    m_noteField->setObjectName(QStringLiteral("export-note"));
    m_noteRow = m_frame.keep(new VelmoraFormRow({.label = QStringLiteral("Note")}, m_noteField));
    m_go = new VelmoraButton;
    m_goRow = m_frame.keep(row({m_go}));
    // Indents the button row by the form row's default label width, so the button lines up under
    // the note field rather than under its label.
    m_goRow->setContentsMargins(VelmoraFormRow::Config{}.labelWidth, 0, 0, 0);
    // Made inside the tab, so that it finds the workspace's users at once.
    m_approvals = m_frame.keep(new ApprovalsSection(store, std::move(username), mayExport, isOwner, this));
    m_exportsTitle = m_frame.keep(text(QStringLiteral("Exports"), {VelmoraTextRole::headline}));
    m_table = new VelmoraTable<cv1::Export>;
    m_table->setObjectName(QStringLiteral("exports-table"));
    m_table->setAccessibleName(QStringLiteral("Exports"));
    auto* box = new BorderBox;
    box->setObjectName(QStringLiteral("exports-box"));
    box->add(m_table);
    m_exportsBox = m_frame.keep(box);
    // The first refresh runs in the constructor, so the frame has its parts as soon as the tab
    // exists.
    refresh();
}

void ExportTab::setRights(bool mayExport, bool isOwner, const QString& username)
{
    // Approvals get the rights at once; m_mayExport is read on the next refresh for the role
    // banner and the export offer.
    m_mayExport = mayExport;
    m_approvals->setRights(username, mayExport, isOwner);
}

void ExportTab::refresh()
{
    // Runs before anything is configured, so the snapshot taken as the store turns busy holds the
    // export and error from before the operation.
    if (m_store)
        followWait(*m_store);
    // Approvals refresh even without a store, ahead of the early return.
    m_approvals->refresh();
    if (!m_store) {
        m_frame.hideParts();
        return;
    }
    PublishStore& store = *m_store;
    QList<QWidget*> parts = banners(store);
    if (QWidget* acks = acknowledgements(store))
        parts.append(acks);
    if (auto* role = bannerIf(when(!m_mayExport, QStringLiteral("Only the owner and the engineer role export.")),
                              m_role, VelmoraTone::accent, QStringLiteral("export-role")))
        parts.append(role);
    // showGo and showExports configure parts that are always listed, unlike the conditional parts
    // above, which come back null when not wanted.
    showGo(store);
    parts << m_noteRow << m_goRow << m_approvals;
    if (QWidget* made = exported(store))
        parts.append(made);
    showExports(store);
    parts << m_exportsTitle << m_exportsBox;
    m_frame.showParts(parts);
    // Only the first refresh after busy drops to zero reports the outcome, because showOutcome
    // clears m_waiting.
    if (m_waiting && store.busy() == 0)
        showOutcome(store);
}

void ExportTab::followWait(const PublishStore& store)
{
    // Records once per busy period; later refreshes while still busy keep the first snapshot.
    if (store.busy() == 0 || m_waiting)
        return;
    // The buttons of the tab are about to be disabled.
    m_waiting = true;
    // An empty id stands for no export yet, so any export made afterwards compares as new.
    m_exportBefore = store.lastExport() ? store.lastExport()->id() : std::string();
    m_errorBefore = store.error() ? std::optional<QString>(store.error()->message()) : std::nullopt;
    m_focusHold.hold();
}

void ExportTab::showOutcome(const PublishStore& store)
{
    m_waiting = false;
    m_focusHold.release();
    // The outcome shows where the user is looking: a new export with its
    // pull command, or the refusal. A filed request shows as its card right
    // under the button, where the view already is.
    const std::optional<QString> error =
        store.error() ? std::optional<QString>(store.error()->message()) : std::nullopt;
    // A changed error wins over a new export. Example: no error before and a refusal now reveals
    // the error banner, even if an export id also changed. Both parts were built earlier in this
    // same refresh, so they exist when they are wanted.
    if (error && error != m_errorBefore && m_error)
        m_frame.scroll()->reveal(m_error);
    else if (store.lastExport() && store.lastExport()->id() != m_exportBefore && m_exported)
        m_frame.scroll()->reveal(m_exported);
}

QList<QWidget*> ExportTab::banners(const PublishStore& store)
{
    QList<QWidget*> parts;
    // Parts returned as null are left out, so only the banners whose condition holds are listed.
    const auto add = [&parts](QWidget* part) {
        if (part)
            parts.append(part);
    };
    add(bannerIf(exportBlock(store.validation().has_value(), store.errorCount()), m_blocked, VelmoraTone::danger,
                 QStringLiteral("export-blocked")));
    add(bannerIf(store.error() ? std::optional<QString>(store.error()->message()) : std::nullopt, m_error,
                 VelmoraTone::danger, QStringLiteral("export-error")));
    // The second-person banner and the impact view share one condition: the store holds at least
    // one access change.
    const bool changing = !store.accessChanges().empty();
    add(bannerIf(when(changing, QStringLiteral("This change alters what subscribers can watch. A second person, who "
                                               "did not make these edits, must approve the export. Request it below.")),
                 m_secondPerson, VelmoraTone::warning, QStringLiteral("needs-second-person")));
    // Here the impact view appears whenever there are access changes, with no impact passed when
    // there is no diff or the diff carries none.
    const cv1::Impact* impact = store.diff() && store.diff()->has_impact() ? &store.diff()->impact() : nullptr;
    if (auto* view = partIf(changing, m_impact, [&] {
            return new ImpactView(store.accessChanges(), impact, QStringLiteral("export-impact"));
        })) {
        view->configure(store.accessChanges(), impact);
        parts.append(view);
    }
    // Shown only when a diff exists; a stale store with no diff shows nothing here.
    add(bannerIf(when(store.stale() && store.diff(),
                      QStringLiteral("The catalogue changed after the diff you reviewed. Press Validate to load the "
                                     "new change set before you export.")),
                 m_stale, VelmoraTone::warning, QStringLiteral("export-stale")));
    return parts;
}

QWidget* ExportTab::acknowledgements(PublishStore& store)
{
    const std::vector<cv1::Finding> warnings = store.ackWarnings();
    // The section exists only while there are warnings; with none, the null returned is skipped by
    // refresh.
    Acknowledgements* section = partIf(!warnings.empty(), m_acks, [] { return new Acknowledgements; });
    if (section)
        section->configureFrom(store, warnings);
    return section;
}

void ExportTab::showGo(PublishStore& store)
{
    // exportOffer decides from the rights, the access changes, whether export is possible and the
    // busy count whether the button files a request or exports, and whether it is enabled. When it
    // is not enabled, the action is an empty function.
    const ExportOffer offer = exportOffer(m_mayExport, store.accessChanging(), store.canExport(), store.busy());
    const bool requesting = offer.requesting;
    // The object name follows the mode, so the same button is named request-go or export-go.
    m_go->setObjectName(requesting ? QStringLiteral("request-go") : QStringLiteral("export-go"));
    QPointer<PublishStore> guarded = &store;
    // The controller is captured rather than its text, so the note is read and trimmed at the
    // moment of the press.
    TextController* note = m_note;
    m_go->configure({.label = requesting ? QStringLiteral("Request export") : QStringLiteral("Export"),
                     .kind = VelmoraButtonKind::primary,
                     .busy = store.busy() > 0,
                     .onPressed = offer.enabled ? std::function<void()>([guarded, note, requesting] {
                         if (!guarded)
                             return;
                         // A failure the store raises (a reload after the
                         // export) is dropped: the tab shows what the store
                         // holds.
                         if (requesting)
                             detach(guarded->requestExport(note->text().trimmed()), [](std::exception_ptr) {});
                         else
                             detach(guarded->export_(note->text().trimmed()), [](std::exception_ptr) {});
                     })
                                                : std::function<void()>()});
}

QWidget* ExportTab::exported(const PublishStore& store)
{
    const auto& made = store.lastExport();
    Exported* section = partIf(made.has_value(), m_exported, [] { return new Exported; });
    if (section)
        section->showExport(*made);
    return section;
}

void ExportTab::showExports(const PublishStore& store)
{
    // The table starts sorted by the "at" column, newest first; the selection stays empty and
    // selection changes are ignored.
    const QList<cv1::Export> exports = rowsOf(&store.exports());
    m_table->configure({.columns = exportColumns(),
                        .rows = exports,
                        .rowKey = [](const cv1::Export& e) { return qs(e.id()); },
                        .selection = {},
                        .onSelectionChanged = [](const VelmoraKeySet&) {},
                        .initialSortColumn = QStringLiteral("at"),
                        .initialAscending = false,
                        .emptyText = QStringLiteral("No export yet")});
    // The box height is recomputed from the number of exports on every refresh through
    // exportsBoxHeight.
    m_exportsBox->setFixedHeight(exportsBoxHeight(exports.size()));
}

} // namespace quillane
