/*
 * Creates, edits or deletes one bundle in a sheet built on ChangeSheet. The constructor copies the
 * starting form values into text controllers and calls build() once to make the widgets. After
 * that, rebuild() sets up every widget again from the current rights, store, typed text and action
 * flags. It runs again when the store or the rights notify, when a range field is typed in, and
 * when the kind is picked. Saving goes submit → checkBundleSave → send → sendChange. Deleting goes
 * remove → confirmation → deleteBundle, and a successful delete closes the sheet with true.
 * showBundleSheet is the only entry point from outside.
 */
#include "console/ui/bundles/BundleSheet.h"

#include "console/api/SignedOutApi.h"
#include "console/ui/bundles/BundleForm.h"
#include "console/ui/bundles/ChangeSheet.h"
#include "console/ui/widgets/EditGuard.h"
#include "console/ui/widgets/Errors.h"
#include "console/ui/widgets/HoldersNote.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Dialog.h"
#include "kit/FormRow.h"
#include "kit/Sheet.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"

#include <QVBoxLayout>

namespace quillane {

namespace {

constexpr int sheetWidth = 520;
constexpr int labelWidth = 120;

using KindChoice = VelmoraSegmented<cv1::BundleKind>;

// A ChangeSheet that holds typed values in controllers and reads them back through fields(), so
// that edited() and submit() see what the user typed.
class BundleSheet : public ChangeSheet {
public:
    BundleSheet(VelmoraSheetHandle<bool> handle, CatalogStore* store, RightsSource rights,
                std::optional<cv1::Bundle> bundle, EditGuard* edits);

private:
    // Without a bundle the sheet creates one: it shows an id field and the "Create" label, and
    // uses "New bundle" as its title.
    bool isNew() const { return !m_bundle; }
    // True while no save, delete or delete confirmation is under way. rebuild() gives the buttons
    // handlers only then, and submit() and remove() check it again, so only one action runs at a
    // time.
    bool idle() const { return !m_busy && !m_deleting && !m_asking; }
    BundleFormFields fields() const;
    void build();
    void rebuild() override;
    // Compares against the snapshot taken at opening, so typing the original text back counts as
    // unedited.
    bool edited() const override { return fields() != m_initial; }
    QString editSubject() const override;
    QCoro::Task<bool> submit() override;
    QCoro::Task<bool> send(cv1::Bundle record);
    QCoro::Task<> remove();

    HeldStore m_store;
    RightsSource m_rights;
    std::optional<cv1::Bundle> m_bundle;
    // The fields as they stood when the sheet opened; the code here never updates them.
    BundleFormFields m_initial;

    TextController* m_id;
    TextController* m_label;
    TextController* m_start;
    TextController* m_end;
    TextController* m_price;
    TextController* m_note;
    // The kind has no text controller; the segmented control's handler writes it here and calls
    // rebuild().
    cv1::BundleKind m_kind;
    bool m_deleting = false; // a delete is on its way
    bool m_asking = false;   // the delete confirmation is open

    // Stays null for an existing bundle, because build() makes the id field only for new ones;
    // rebuild() and the focus loop check for that.
    VelmoraTextField* m_idField = nullptr;
    VelmoraTextField* m_labelField;
    KindChoice* m_kindChoice;
    VelmoraTextField* m_startField;
    VelmoraTextField* m_endField;
    VelmoraBanner* m_hint;
    VelmoraTextField* m_priceField;
    VelmoraTextField* m_noteField;
    VelmoraBanner* m_errorBanner;
    VelmoraButton* m_delete;
    VelmoraButton* m_save;
};

// m_initial is declared after m_bundle, so it is built from the bundle that was already moved into
// the member.
BundleSheet::BundleSheet(VelmoraSheetHandle<bool> handle, CatalogStore* store, RightsSource rights,
                         std::optional<cv1::Bundle> bundle, EditGuard* edits)
    : ChangeSheet(std::move(handle), edits)
    , m_store(store)
    , m_rights(std::move(rights))
    , m_bundle(std::move(bundle))
    , m_initial(bundleFormFields(m_bundle))
{
    const BundleFormFields& initial = m_initial;
    // The controllers must exist before build() and rebuild(), because rebuild() hands them to the
    // fields.
    m_id = new TextController(initial.id, this);
    m_label = new TextController(initial.label, this);
    m_start = new TextController(initial.start, this);
    m_end = new TextController(initial.end, this);
    m_price = new TextController(initial.price, this);
    m_note = new TextController(initial.note, this);
    m_kind = initial.kind;
    // build() makes the widgets that the notifications and rebuild() configure, so it must come
    // first.
    build();
    if (m_store)
        connect(m_store.get(), &Observable::changed, this, &BundleSheet::rebuild);
    if (m_rights.notifier)
        connect(m_rights.notifier.get(), &Observable::changed, this, &BundleSheet::rebuild);
    rebuild();
    // The sheet opens in its first field the user may edit.
    for (VelmoraTextField* field : {m_idField, m_labelField, m_startField, m_endField, m_priceField, m_noteField}) {
        // Focus goes to the first enabled field in the order listed. The null id field of an
        // existing bundle is skipped, and when the rights disable every field, no initial focus is
        // set.
        if (field && field->config().enabled && m_handle.route()) {
            m_handle.route()->setInitialFocus(field->editor());
            break;
        }
    }
}

BundleFormFields BundleSheet::fields() const
{
    // The order must match the member order of BundleFormFields: id, label, kind, start, end,
    // price, note.
    return {m_id->text(), m_label->text(), m_kind, m_start->text(), m_end->text(), m_price->text(), m_note->text()};
}

QString BundleSheet::editSubject() const
{
    return isNew() ? QStringLiteral("the new bundle") : QStringLiteral("this bundle");
}

void BundleSheet::build()
{
    setObjectName(QStringLiteral("bundle-sheet"));
    // m_bundle is dereferenced only on the edit branch, where isNew() is false.
    const QString title = isNew() ? QStringLiteral("New bundle") : QStringLiteral("Edit ") + isolatedName(m_bundle->label());
    configure({.title = title, .width = sheetWidth});

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Captures the layout by reference, so it is usable only while build() runs.
    const auto row = [&](const QString& label, QWidget* child, const QString& help = QString()) {
        column->addWidget(new VelmoraFormRow({.label = label, .help = help, .labelWidth = labelWidth}, child));
    };
    const auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };

    if (isNew()) {
        m_idField = new VelmoraTextField;
        row(QStringLiteral("Id"), named(m_idField, "bundle-id"));
    }
    m_labelField = new VelmoraTextField;
    row(QStringLiteral("Label"), named(m_labelField, "bundle-label"));
    m_kindChoice = new KindChoice;
    row(QStringLiteral("Kind"), named(m_kindChoice, "bundle-kind"));
    m_startField = new VelmoraTextField;
    row(QStringLiteral("LCN from"), named(m_startField, "bundle-start"));
    m_endField = new VelmoraTextField;
    // Only an existing bundle gets the warning that changing the end does not move its channels.
    row(QStringLiteral("LCN to"), named(m_endField, "bundle-end"),
        isNew() ? QStringLiteral("Empty or 0 = open ended.")
                : QStringLiteral("Empty or 0 = open ended. This does not move channels: use \"Starts at\" on "
                                 "the board to move the channels with the range."));
    // Sits in the column without a label; rebuild() shows it only when bundleRangeHint returns a
    // hint.
    m_hint = new VelmoraBanner;
    column->addWidget(named(m_hint, "bundle-range-hint"));
    m_priceField = new VelmoraTextField;
    row(QStringLiteral("Price (₱ / sub / month)"), named(m_priceField, "bundle-price"),
        QStringLiteral("Net of VAT. Only the owner and the commercial role change it."));
    m_noteField = new VelmoraTextField;
    row(QStringLiteral("Key group note"), named(m_noteField, "bundle-note"));
    if (!isNew()) {
        // Only existing bundles have an id for HoldersNote to look up.
        auto* note = new HoldersNote(m_store.get(), {.bundleId = qs(m_bundle->id())});
        row(QStringLiteral("Devices"), note);
    }
    m_errorBanner = new VelmoraBanner;
    column->addWidget(named(m_errorBanner, "bundle-error"));
    // Run after every row is added, so the labels are fitted across all of them.
    VelmoraFormRow::fitLabels(form);
    setContent(form);

    // Both action buttons start without handlers; rebuild() attaches them according to the rights
    // and idle(). Delete is made even for a new bundle and hidden by access.remove.
    m_delete = new VelmoraButton({.label = QStringLiteral("Delete"), .kind = VelmoraButtonKind::destructive});
    m_delete->setObjectName(QStringLiteral("bundle-delete"));
    auto* cancelButton = new VelmoraButton({.label = QStringLiteral("Cancel"), .onPressed = [this] { cancel(); }});
    m_save = new VelmoraButton({.label = isNew() ? QStringLiteral("Create") : QStringLiteral("Save"),
                                .kind = VelmoraButtonKind::primary});
    m_save->setObjectName(QStringLiteral("bundle-save"));
    setActions({m_delete, VelmoraSheet::flexibleGap(), cancelButton, m_save});
}

void BundleSheet::rebuild()
{
    // access.structure gates every field except price, which has its own access.price. access.save
    // and access.remove gate the two buttons.
    const RecordAccess access = recordAccess(m_rights.current(), isNew());
    const bool catalogue = access.structure;
    // Each keystroke in the start or end field reruns rebuild(), so the range hint follows the
    // typed text.
    const auto refresh = [this](const QString&) { rebuild(); };

    if (m_idField)
        m_idField->configure({.controller = m_id, .placeholder = QStringLiteral("b5"), .enabled = catalogue});
    m_labelField->configure({.controller = m_label, .enabled = catalogue});
    KindChoice::Config kind{.segments = {{cv1::BUNDLE_KIND_BASE, QStringLiteral("Base")},
                                         {cv1::BUNDLE_KIND_ADDON, QStringLiteral("Add-on")},
                                         {cv1::BUNDLE_KIND_FILMS, QStringLiteral("Films")}},
                            .value = m_kind};
    // Without catalogue rights the control still shows the kind, but it has no handler to change
    // it.
    if (catalogue) {
        kind.onChanged = [this](const cv1::BundleKind& chosen) {
            m_kind = chosen;
            rebuild();
        };
    }
    m_kindChoice->configure(std::move(kind));
    m_startField->configure(
        {.controller = m_start, .enabled = catalogue, .textAlign = Qt::AlignRight, .onChanged = refresh});
    m_endField->configure(
        {.controller = m_end, .enabled = catalogue, .textAlign = Qt::AlignRight, .onChanged = refresh});
    // Built from the typed start and end, not the saved ones. Without a store there is no hint.
    const std::optional<RangeHint> hint =
        m_store ? bundleRangeHint(*m_store, m_bundle, m_start->text(), m_end->text()) : std::nullopt;
    if (hint)
        m_hint->configure({.text = hint->text, .tone = hint->tone});
    m_hint->setVisible(hint.has_value());
    m_priceField->configure({.controller = m_price,
                             .placeholder = QStringLiteral("0.00"),
                             .enabled = access.price,
                             .textAlign = Qt::AlignRight});
    m_noteField->configure({.controller = m_note, .maxLines = 3, .minLines = 2, .enabled = catalogue});
    if (m_error)
        m_errorBanner->configure({.text = *m_error, .tone = VelmoraTone::danger});
    m_errorBanner->setVisible(m_error.has_value());

    m_delete->setVisible(access.remove);
    m_delete->configure({.label = QStringLiteral("Delete"),
                         .kind = VelmoraButtonKind::destructive,
                         .busy = m_deleting,
                         .onPressed = idle() ? std::function<void()>([this] { detach(remove()); }) : nullptr});
    // Save needs both the save right and idle(), so it is inert during a delete or its
    // confirmation.
    m_save->configure({.label = isNew() ? QStringLiteral("Create") : QStringLiteral("Save"),
                       .kind = VelmoraButtonKind::primary,
                       .busy = m_busy,
                       .onPressed =
                           access.save && idle() ? std::function<void()>([this] { detach(submit()); }) : nullptr});
}

QCoro::Task<bool> BundleSheet::submit()
{
    if (!idle())
        co_return false;
    // With no store left, the sheet shows the same message as a signed-out refusal and stays open.
    if (!m_store) {
        m_error = SignedOutApi::refusal().message();
        rebuild();
        co_return false;
    }
    // checkBundleSave checks the typed fields against the store. It yields either an error for the
    // banner or the record to send.
    BundleSaveCheck check = checkBundleSave(*m_store, m_bundle, fields());
    if (check.error) {
        m_error = check.error;
        rebuild();
        co_return false;
    }
    co_return co_await send(std::move(check.record));
}

QCoro::Task<bool> BundleSheet::send(cv1::Bundle record)
{
    // The store and the new-or-edit choice are copied into the request, so it never reads members
    // of the sheet. If the store has gone by the time the request runs, require() throws the
    // signed-out refusal.
    const HeldStore store = m_store;
    const bool isNewBundle = isNew();
    ChangeRequest save = [store, record = std::move(record), isNewBundle]() -> QCoro::Task<> {
        return discardValue(store.require().saveBundle(record, isNewBundle));
    };
    // sendChange, from ChangeSheet, runs the request; its bool becomes the result of submit().
    co_return co_await sendChange(std::move(save), QStringLiteral("This bundle"));
}

// Everything the delete needs is copied before the first wait, because the sheet can be deleted
// while the confirmation is open.
QCoro::Task<> BundleSheet::remove()
{
    if (!idle() || !m_bundle)
        co_return;
    QPointer<BundleSheet> self(this);
    const VelmoraSheetHandle<bool> handle = m_handle;
    const HeldStore store = m_store;
    const cv1::Bundle bundle = *m_bundle;
    // Setting m_asking and rebuilding strips both buttons of handlers while the dialog is up.
    m_asking = true;
    rebuild();
    const QString title = QStringLiteral("Delete ") + isolatedName(bundle.label()) + QStringLiteral("?");
    const QString message = QStringLiteral(
        "A bundle that still holds channels, is used by a package, or was ever published cannot be deleted.");
    const bool confirmed = co_await showVelmoraConfirm(this, title, message);
    // If the sheet is gone, no member may be touched, not even to clear m_asking.
    if (!self)
        co_return;
    m_asking = false;
    // If the user declined, or the sheet was closed during the dialog, the buttons are restored
    // and nothing is sent.
    if (!confirmed || !handle.isOpen()) {
        rebuild();
        co_return;
    }
    m_deleting = true;
    rebuild();
    std::exception_ptr failure;
    // The failure is caught so it can be shown in the banner instead of escaping the detached
    // task.
    try {
        co_await store.require().deleteBundle(bundle);
    } catch (...) {
        failure = std::current_exception();
    }
    // A sheet dismissed meanwhile is left alone.
    if (!self || !handle.isOpen())
        co_return;
    if (!failure) {
        handle.close(true);
        co_return;
    }
    // After a failure the sheet stays open with the message shown, and the buttons work again.
    m_error = ApiError::from(failure).message();
    m_deleting = false;
    rebuild();
}

} // namespace

// The EditGuard is held through a QPointer, so a guard deleted before the builder runs reaches the
// sheet as null. The builder copies the store, the rights and the bundle.
QCoro::Task<std::optional<bool>> showBundleSheet(QWidget* context, CatalogStore* store, RightsSource rights,
                                                 std::optional<cv1::Bundle> bundle, EditGuard* edits)
{
    QPointer<EditGuard> guard(edits);
    VelmoraSheetBuilder<bool> builder = [store, rights, bundle, guard](VelmoraSheetHandle<bool> handle) -> QWidget* {
        return new BundleSheet(std::move(handle), store, rights, bundle, guard);
    };
    co_return co_await showVelmoraSheet<bool>(context, std::move(builder));
}

} // namespace quillane
