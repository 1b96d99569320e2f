/*
 * Lists the catalogue's package templates and edits one at a time in a split pane. PackagesScreen
 * rebuilds the list rows on every store, session or navigation change. Through showDetail() it
 * keeps, marks stale or replaces its PackageEditor, going by a key made of the template id and
 * version, or "new". PackageEditor binds text controllers and a kind and bundle selection,
 * compares them with a baseline to report unsaved edits to the EditGuard, and saves or deletes
 * through the store as coroutines. Selecting another row or starting a new package goes through
 * whenLeft(), so the edit guard can settle unsaved edits first.
 */
#include "console/ui/packages/PackagesScreen.h"

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/ui/widgets/CatalogText.h"
#include "console/ui/widgets/EditGuard.h"
#include "console/ui/widgets/Errors.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/HoldersNote.h"
#include "console/ui/widgets/Rights.h"
#include "console/ui/widgets/ScreenContext.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Children.h"
#include "kit/Dialog.h"
#include "kit/FormRow.h"
#include "kit/List.h"
#include "kit/ScrollArea.h"
#include "kit/SplitView.h"
#include "kit/Text.h"
#include "kit/TextField.h"
#include "kit/Tokens.h"
#include "kit/Toggles.h"
#include "wire/Text.h"

#include <QTimer>
#include <QVBoxLayout>

namespace quillane {

namespace {

// The subject named in the conflict prompt that save() shows.
const char* const packageSubject = "This package";

} // namespace

QString packageKindText(int kind)
{
    switch (kind) {
    case cv1::PACKAGE_KIND_BASE:
        return QStringLiteral("Base");
    case cv1::PACKAGE_KIND_ADDON:
        return QStringLiteral("Add-on");
    default:
        // Covers the unset value and any number outside the two listed kinds.
        return QStringLiteral("Not set");
    }
}

// Returns only the first error, checked in order: id (new templates only), then label, then price.
PackageFormCheck checkPackageForm(bool isNew, const QString& id, const QString& label, const QString& price)
{
    // Parsed before the checks, so a valid result carries the centavos and the caller need not
    // parse again.
    const std::optional<qint64> centavos = parsePhp(price);
    if (isNew && id.trimmed().isEmpty())
        return {.error = QStringLiteral("An id is required.")};
    if (label.trimmed().isEmpty())
        return {.error = QStringLiteral("A label is required.")};
    if (!centavos)
        return {.error = QStringLiteral("The price must be an amount like 299.00.")};
    return {.error = std::nullopt, .priceCentavos = *centavos};
}

// ---------------------------------------------------------------------------

PackageEditor::PackageEditor(CatalogStore* store, SessionController* session, AppCommands* commands,
                             std::optional<cv1::PackageTemplate> package,
                             std::function<void(std::optional<QString>)> onSaved, QWidget* parent)
    : VelmoraScaffold(parent), m_store(store), m_session(session), m_cmds(commands), m_package(std::move(package)),
      m_onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("package-editor"));
    // Parented to the editor, so they live exactly as long as it does.
    m_id = new TextController(m_package ? qs(m_package->id()) : QString(), this);
    m_label = new TextController(m_package ? qs(m_package->label()) : QString(), this);
    m_price = new TextController(m_package ? editPhp(m_package->suggested_price_centavos()) : QString(), this);
    if (m_package) {
        // For an existing template, any kind other than add-on, unset included, is edited as base,
        // so saving it writes base.
        m_kind = m_package->kind() == cv1::PACKAGE_KIND_ADDON ? cv1::PACKAGE_KIND_ADDON : cv1::PACKAGE_KIND_BASE;
        for (const std::string& id : m_package->bundle_ids())
            m_bundles.append(qs(id));
    }
    // Taken after the fields are filled, so an untouched editor is not dirty.
    m_baseline = current();

    auto* bar = new VelmoraNavBar;
    m_delete = new VelmoraButton({.label = QStringLiteral("Delete"), .kind = VelmoraButtonKind::destructive});
    m_delete->setObjectName(QStringLiteral("package-delete"));
    m_save = new VelmoraButton({.label = QStringLiteral("Save"), .kind = VelmoraButtonKind::primary});
    m_save->setObjectName(QStringLiteral("package-save"));
    bar->setTrailing({m_delete, m_save});
    setNavBar(bar);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(tokens::screen::pane);
    column->setSpacing(tokens::screen::blockGap);
    // The id field exists only for a new template; an existing one's id cannot be edited here.
    if (isNew()) {
        m_idField = new VelmoraTextField({.controller = m_id, .placeholder = QStringLiteral("basic")});
        m_idField->setObjectName(QStringLiteral("package-id"));
        column->addWidget(new VelmoraFormRow({.label = QStringLiteral("Id")}, m_idField));
    }
    m_labelField = new VelmoraTextField({.controller = m_label});
    m_labelField->setObjectName(QStringLiteral("package-label"));
    column->addWidget(new VelmoraFormRow({.label = QStringLiteral("Label")}, m_labelField));
    m_kindControl = new VelmoraSegmentedControl;
    m_kindControl->setObjectName(QStringLiteral("package-kind"));
    column->addWidget(new VelmoraFormRow({.label = QStringLiteral("Kind")}, m_kindControl));
    m_priceField = new VelmoraTextField({.controller = m_price, .textAlign = Qt::AlignRight});
    m_priceField->setObjectName(QStringLiteral("package-price"));
    column->addWidget(new VelmoraFormRow({.label = QStringLiteral("Suggested price (₱ / month)"),
                                          .help = QStringLiteral("Net of VAT. Only the owner and the commercial role change it.")},
                                         m_priceField));
    m_bundleBox = new QWidget;
    m_bundleColumn = new QVBoxLayout(m_bundleBox);
    m_bundleColumn->setContentsMargins(0, 0, 0, 0);
    m_bundleColumn->setSpacing(tokens::space::tight);
    column->addWidget(new VelmoraFormRow({.label = QStringLiteral("Bundles")}, m_bundleBox));
    if (m_package) {
        // Shown only for a stored template, keyed by its id.
        auto* note = new HoldersNote(m_store, {.packageId = qs(m_package->id())});
        column->addWidget(new VelmoraFormRow({.label = QStringLiteral("Devices")}, note));
    }
    m_banner = new VelmoraBanner({.tone = VelmoraTone::danger});
    m_banner->setObjectName(QStringLiteral("package-error"));
    column->addWidget(m_banner);
    m_staleBanner = new VelmoraBanner({.tone = VelmoraTone::warning});
    m_staleBanner->setObjectName(QStringLiteral("package-stale"));
    m_staleBanner->hide();
    // Inserted at index 0 after the rest, so it sits above the form; it stays hidden until
    // setStored() fills it.
    column->insertWidget(0, m_staleBanner);
    column->addStretch(1);
    // Called after every row is added, so all labels are measured together.
    VelmoraFormRow::fitLabels(form);
    auto* scroll = new VelmoraScrollArea;
    scroll->setContent(form);
    setBody(scroll);

    // Routes the app-wide Save command to this editor; the destructor unbinds it.
    if (m_cmds)
        m_cmds->bind(Cmd::save, this, [this] { detach(save()); });
    // A store change may add, drop or relabel bundles, so the checkboxes are rebuilt.
    if (m_store)
        connect(m_store, &Observable::changed, this, &PackageEditor::rebuildBundles);
    if (m_session)
        connect(m_session, &Observable::changed, this, &PackageEditor::refresh);
    // Builds the boxes and ends in refresh(), so the buttons and fields are configured before the
    // first show.
    rebuildBundles();
}

PackageEditor::~PackageEditor()
{
    if (m_cmds)
        m_cmds->unbind(Cmd::save, this);
    // Gives the guard back in case the editor is destroyed while still holding it.
    if (m_edits)
        m_edits->release(this);
}

PackageEditor::Baseline PackageEditor::current() const
{
    return {m_id->text(), m_label->text(), m_price->text(), m_kind, m_bundles};
}

bool PackageEditor::isDirty() const
{
    // Once the user chose to discard (or reload after a conflict), the editor stops reporting
    // unsaved edits even if the fields differ from the baseline.
    return !m_dropped && current() != m_baseline;
}

void PackageEditor::setStored(const cv1::PackageTemplate& stored)
{
    // m_package is not replaced, so the edited fields and the template a save starts from stay as
    // they were; only the banner changes.
    m_stored = stored;
    // An empty updated_by is shown as "someone else".
    const QString by = stored.updated_by().empty() ? QStringLiteral("someone else") : qs(stored.updated_by());
    m_staleBanner->configure({.text = "Changed by " + by + " (version " + QString::number(stored.version()) +
                                      "). Saving will ask you to reload.",
                              .tone = VelmoraTone::warning});
    m_staleBanner->show();
}

void PackageEditor::setEditGuard(EditGuard* guard)
{
    m_edits = guard;
    // If the editor is already visible the guard is taken now; otherwise showEvent takes it.
    if (isVisible())
        holdGuard();
}

void PackageEditor::showEvent(QShowEvent* event)
{
    VelmoraScaffold::showEvent(event);
    // Held on every show and released in hideEvent, so only a visible editor answers the guard.
    holdGuard();
}

void PackageEditor::holdGuard()
{
    if (!m_edits)
        return;
    // discard only sets m_dropped; the fields keep their text, and isDirty() then reports false.
    m_edits->hold(this, {.subject = isNew() ? QStringLiteral("the new package") : QStringLiteral("this package"),
                         .dirty = [this] { return isDirty(); },
                         .save = [this] { return saveForLeave(); },
                         .discard = [this] { m_dropped = true; }});
}

void PackageEditor::hideEvent(QHideEvent* event)
{
    VelmoraScaffold::hideEvent(event);
    if (m_edits)
        m_edits->release(this);
}

// Lets the guard wait for a save: true only if the editor still exists, nothing is left unsaved
// and no error is shown.
QCoro::Task<bool> PackageEditor::saveForLeave()
{
    QPointer<PackageEditor> self(this);
    // save() returns early when busy, not allowed or invalid; the result then reflects the state
    // as it stands, so an invalid form gives false through m_error.
    co_await save();
    co_return self && !isDirty() && !m_error;
}

void PackageEditor::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    refresh();
}

void PackageEditor::rebuildBundles()
{
    // The boxes are kept by bundle id: a store notification (the change feed,
    // the device counts) must not replace a box under the pointer or take
    // its focus.
    QStringList ids;
    // Duplicate ids in the store list are shown once, with the first bundle winning, so ids and
    // shown stay index for index in step.
    std::vector<const cv1::Bundle*> shown;
    if (m_store) {
        for (const cv1::Bundle& bundle : *m_store->bundles()) {
            const QString id = qs(bundle.id());
            if (ids.contains(id))
                continue;
            ids << id;
            shown.push_back(&bundle);
        }
    }
    // One box per entry of ids, in that order; the lambda gives a new box an object name from its
    // id.
    const QList<VelmoraCheckbox*> boxes = m_bundleBoxes.sync(ids, [](const QString& id) {
        auto* box = new VelmoraCheckbox;
        box->setObjectName("pkg-bundle-" + id);
        return box;
    });
    // Empties the layout without deleting the widgets: boxes no longer listed are hidden, and the
    // kept ones are added back in order below.
    while (QLayoutItem* item = m_bundleColumn->takeAt(0)) {
        auto* box = qobject_cast<VelmoraCheckbox*>(item->widget());
        if (box && !boxes.contains(box))
            box->hide(); // on its way out
        delete item;
    }
    // Without catalogue rights the boxes are disabled, but their checked state still shows
    // m_bundles.
    const bool catalogue = rightsOf(m_session).editCatalogue();
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const cv1::Bundle& bundle = *shown[size_t(i)];
        const QString& id = ids[i];
        boxes[i]->configure({.value = m_bundles.contains(id),
                             .label = isolatedName(bundle.label()) + "  (" + bundleKindText(bundle.kind()) + ", " +
                                      countText(bundle.channel_count(), u"channel", u"channels") + ")",
                             .onChanged = [this, id](bool on) {
                                 // removeAll then append: unchecking drops the id, and checking
                                 // moves it to the end, so m_bundles never holds an id twice.
                                 m_bundles.removeAll(id);
                                 if (on)
                                     m_bundles.append(id);
                                 // Not from inside the box's own click.
                                 QTimer::singleShot(0, this, &PackageEditor::rebuildBundles);
                             }});
        boxes[i]->setEnabled(catalogue);
        m_bundleColumn->addWidget(boxes[i]);
    }
    // Ends in refresh(), so the buttons and banner match the new bundle state.
    refresh();
}

void PackageEditor::refresh()
{
    // recordAccess splits the user's rights into the structure, remove, save and price flags used
    // below.
    const RecordAccess access = recordAccess(rightsOf(m_session), isNew());
    const bool catalogue = access.structure;
    // The title and version come from the stored template, not from the typed label.
    navBar()->configure({.title = isNew() ? QStringLiteral("New package") : qs(m_package->label()),
                         .subtitle = isNew() ? QString() : "version " + QString::number(m_package->version())});
    m_delete->setVisible(access.remove);
    // While a save runs, Delete has no handler, so no delete can start in the middle of it.
    m_delete->setOnPressed(m_busy ? std::function<void()>() : [this] { detach(remove()); });
    // Save gets a handler only when the rights allow it and no save is running; otherwise pressing
    // it does nothing.
    m_save->configure({.label = QStringLiteral("Save"),
                       .kind = VelmoraButtonKind::primary,
                       .busy = m_busy,
                       .onPressed = access.save && !m_busy ? std::function<void()>([this] { detach(save()); })
                                                           : std::function<void()>()});
    m_labelField->setEnabledField(catalogue);
    m_priceField->setEnabledField(access.price);
    // Without catalogue rights onChosen is empty, so the segment shows the kind but cannot change
    // it.
    m_kindControl->configureIndices(
        {.segments = {QStringLiteral("Base"), QStringLiteral("Add-on")},
         .selected = m_kind == cv1::PACKAGE_KIND_ADDON ? 1 : 0,
         .onChosen = catalogue ? std::function<void(int)>([this](int index) {
             // Index 1 is add-on and anything else base, mirroring how the selected index is
             // derived above.
             m_kind = index == 1 ? cv1::PACKAGE_KIND_ADDON : cv1::PACKAGE_KIND_BASE;
             refresh();
         })
                               : std::function<void(int)>()});
    m_banner->configure({.text = m_error.value_or(QString()), .tone = VelmoraTone::danger});
    // The banner is hidden when there is no error, not just left empty.
    m_banner->setVisible(m_error.has_value());
}

QCoro::Task<> PackageEditor::save()
{
    // While a save runs, a second one (the menu's Save) would create the
    // template twice or raise a false conflict.
    if (m_busy)
        co_return;
    // Without save rights it returns silently, with no banner.
    if (!recordAccess(rightsOf(m_session), isNew()).save)
        co_return;
    // A failed check shows its message and sends nothing.
    const PackageFormCheck check = checkPackageForm(isNew(), m_id->text(), m_label->text(), m_price->text());
    if (check.error) {
        setError(check.error);
        co_return;
    }
    // Held as a QPointer because the store may go away during the awaits below.
    QPointer<CatalogStore> store(m_store);
    if (!store)
        co_return;
    // Starts from the stored template, so fields not on the form, its version included, carry
    // over.
    cv1::PackageTemplate saved = m_package.value_or(cv1::PackageTemplate());
    // Only a new template takes its id from the form; an existing one keeps its stored id.
    if (isNew())
        saved.set_id(m_id->text().trimmed().toStdString());
    saved.set_label(m_label->text().trimmed().toStdString());
    saved.set_kind(m_kind);
    saved.set_suggested_price_centavos(check.priceCentavos);
    // Cleared and refilled, so the bundle list sent follows m_bundles' order.
    saved.clear_bundle_ids();
    for (const QString& id : m_bundles)
        saved.add_bundle_ids(id.toStdString());
    // Set before the first await, so the guard at the top stops a second save.
    m_busy = true;
    // Clears the banner and, through refresh(), shows Save as busy.
    setError(std::nullopt);

    QPointer<PackageEditor> self(this);
    // Copied before the await, because the editor may be gone when onSaved needs it.
    const QString id = qs(saved.id());
    std::optional<ApiError> failure;
    try {
        co_await store->savePackage(saved, isNew());
        if (self) {
            // What was sent is saved: nothing unsaved is left.
            m_baseline = current();
            if (m_onSaved)
                m_onSaved(id);
        }
    } catch (...) {
        // The exception is only captured here and handled after the try, because co_await is not
        // allowed inside a catch handler.
        failure = ApiError::from(std::current_exception());
    }
    if (failure && self) {
        // Code 10 goes to the conflict prompt; any other failure shows its message in the banner
        // through the refresh() below.
        if (failure->code() == 10) {
            // "Reload" drops the edits for the stored template; "Keep
            // editing" keeps them, marked stale, over the reloaded list.
            const bool reload = co_await showConflict(self, QString::fromLatin1(packageSubject));
            if (reload && self)
                m_dropped = true;
            // Reloaded whichever way the user chose: showDetail then sees the newer version,
            // replacing a dropped editor and marking one with kept edits stale through
            // setStored().
            if (store)
                co_await store->reloadObjectType(QStringLiteral("package"));
        } else {
            // Set directly rather than through setError(); the refresh() below shows it.
            m_error = failure->message();
        }
    }
    if (self) {
        // Cleared only if the editor still exists; otherwise there is nothing left to update.
        m_busy = false;
        refresh();
    }
}

QCoro::Task<> PackageEditor::remove()
{
    // A new template has nothing stored to delete.
    if (!m_package)
        co_return;
    QPointer<PackageEditor> self(this);
    const bool confirmed = co_await showVelmoraConfirm(this, "Delete " + isolatedName(m_package->label()) + "?");
    // After the dialog the editor or the store may be gone, so both are checked again.
    if (!confirmed || !self || !m_store)
        co_return;
    std::optional<ApiError> failure;
    try {
        co_await m_store->deletePackage(*m_package);
        if (self && m_onSaved)
            m_onSaved(std::nullopt);
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    if (failure && self)
        setError(failure->message());
}

// ---------------------------------------------------------------------------

PackagesScreen::PackagesScreen(CatalogStore* store, SessionController* session, AppCommands* commands,
                               Navigation* navigation, QWidget* parent)
    : VelmoraScaffold(parent), m_store(store), m_session(session), m_cmds(commands), m_navigation(navigation)
{
    setObjectName(QStringLiteral("screen-packages"));
    auto* bar = new VelmoraNavBar({.title = QStringLiteral("Packages")});
    m_new = new VelmoraButton({.label = QStringLiteral("New package"),
                               .icon = VelmoraGlyph::plus,
                               .kind = VelmoraButtonKind::secondary,
                               .onPressed = [this] { newPackage(); }});
    m_new->setObjectName(QStringLiteral("package-new"));
    bar->setTrailing({m_new});
    setNavBar(bar);

    // The detail pane starts at 460 wide and cannot shrink below 320.
    m_split = new VelmoraSplitPane({.initialDetailWidth = 460, .minDetailWidth = 320});
    m_list = new VelmoraList;
    m_list->setObjectName(QStringLiteral("packages-list"));
    m_split->setMain(m_list);
    setBody(m_split);

    // Routes the app-wide New command to this screen; the destructor unbinds it.
    if (m_cmds)
        m_cmds->bind(Cmd::newItem, this, [this] { newPackage(); });
    if (m_store)
        connect(m_store, &Observable::changed, this, &PackagesScreen::dependenciesChanged);
    if (m_session)
        connect(m_session, &Observable::changed, this, &PackagesScreen::dependenciesChanged);
    if (m_navigation)
        connect(m_navigation, &Observable::changed, this, &PackagesScreen::dependenciesChanged);
    // Builds the list and detail once at start.
    dependenciesChanged();
}

PackagesScreen::PackagesScreen(const ScreenContext& context, QWidget* parent)
    : PackagesScreen(context.catalog(), context.session, context.commands, context.navigation, parent)
{
    // The delegated constructor may already have made an editor without the guard, so it is handed
    // the guard here too.
    setEditGuard(context.edits);
    if (m_editor)
        m_editor->setEditGuard(context.edits);
}

PackagesScreen::~PackagesScreen()
{
    if (m_cmds)
        m_cmds->unbind(Cmd::newItem, this);
}

void PackagesScreen::dependenciesChanged()
{
    if (m_navigation) {
        // A package id handed over through navigation becomes the selection before the list is
        // rebuilt.
        if (std::optional<QString> pending = m_navigation->takePackageId())
            m_selectedId = *pending;
    }
    refresh();
}

void PackagesScreen::newPackage()
{
    // Without catalogue rights the New command does nothing, just as the button is hidden.
    if (!rightsOf(m_session).editCatalogue())
        return;
    whenLeft([](PackagesScreen& screen) {
        screen.m_creating = true;
        // The selection is cleared, so no list row shows as selected while a new package is
        // edited.
        screen.m_selectedId.reset();
        screen.refresh();
    });
}

void PackagesScreen::select(const std::optional<QString>& id)
{
    m_selectedId = id;
    // Selecting a row always ends new-package mode.
    m_creating = false;
    refresh();
}

void PackagesScreen::whenLeft(std::function<void(PackagesScreen&)> then)
{
    QPointer<PackagesScreen> self(this);
    // go checks self because it runs through the guard, after the screen may already be gone.
    auto go = [self, then = std::move(then)] {
        if (self)
            then(*self);
    };
    if (m_edits)
        m_edits->leave(this, std::move(go));
    else
        go();
}

void PackagesScreen::refresh()
{
    const qsizetype count = m_store ? qsizetype(m_store->packages()->size()) : 0;
    navBar()->configure({.title = QStringLiteral("Packages"), .subtitle = countText(count, u"template", u"templates")});
    // The New button is hidden for users without catalogue rights.
    m_new->setVisible(rightsOf(m_session).editCatalogue());

    QList<QWidget*> rows;
    // Rows are rebuilt from the store on every call; an empty store shows a single placeholder.
    if (count == 0) {
        rows.append(new VelmoraEmpty({.message = QStringLiteral("No packages yet")}));
    } else {
        for (const cv1::PackageTemplate& package : *m_store->packages()) {
            const QString id = qs(package.id());
            auto* row = new VelmoraRow({.title = isolatedName(package.label()),
                                        .subtitle = packageKindText(package.kind()) + "  ·  " +
                                                    countText(package.bundle_ids_size(), u"bundle", u"bundles"),
                                        .selected = m_selectedId == id,
                                        .onTap = [this, id] {
                                            // Tapping the row already open does nothing, so no
                                            // guard prompt appears; while a new package is being
                                            // made, the tap still goes through.
                                            if (m_selectedId == id && !m_creating)
                                                return;
                                            whenLeft([id](PackagesScreen& screen) { screen.select(id); });
                                        }});
            row->setObjectName("package-" + id);
            // The price shown is the stored suggested price, not one being typed in an editor.
            row->setTrailing(new VelmoraLabel(formatPhp(package.suggested_price_centavos())));
            rows.append(row);
        }
    }
    m_list->setChildren(rows);
    // The detail follows the list, so each refresh also keeps or replaces the editor.
    showDetail();
}

void PackagesScreen::showDetail()
{
    std::optional<cv1::PackageTemplate> package;
    QString key;
    if (m_creating) {
        // "new" keeps the same new-package editor across refreshes until creation ends.
        key = QStringLiteral("new");
    } else if (m_selectedId && m_store) {
        package = m_store->packageById(*m_selectedId);
        if (package)
            key = qs(package->id()) + "-" + QString::number(package->version());
    }
    // The same key keeps the editor as it is, with its edits and focus.
    if (m_editor && key == m_editorKey)
        return;
    // Another version of the template edited: unsaved edits stay, stale.
    if (m_editor && package && !m_editor->isNew() && m_editor->templateId() == qs(package->id())
        && m_editor->isDirty()) {
        m_editor->setStored(*package);
        return;
    }
    m_editorKey = key;
    // The key is empty when nothing is selected, or when the selected id is no longer in the
    // store.
    if (key.isEmpty()) {
        m_editor = nullptr;
        m_split->setDetail(new VelmoraEmpty({.message = QStringLiteral("Select a package")}));
        return;
    }
    QPointer<PackagesScreen> self(this);
    // creating is captured as it was when the editor was made, so a save from a new-package editor
    // ends new-package mode.
    auto onSaved = [self, creating = m_creating](std::optional<QString> id) {
        if (!self)
            return;
        if (creating)
            self->m_creating = false;
        // Selects the saved template's id, or nothing after a delete.
        self->select(id);
    };
    m_editor = new PackageEditor(m_store, m_session, m_cmds, package, onSaved);
    // Each new editor gets the screen's guard; it takes it when shown.
    m_editor->setEditGuard(m_edits);
    m_split->setDetail(m_editor);
}

} // namespace quillane
