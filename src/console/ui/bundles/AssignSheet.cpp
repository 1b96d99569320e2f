/*
 * Builds and shows the sheet that puts channels into a bundle, or takes them out of their bundles
 * when no bundle is given. The constructor lays out an LCN field (only with a bundle) and an error
 * banner. rebuild() then configures the field, banner and action button from m_busy and m_error,
 * which come from ChangeSheet, so it must run again whenever either changes. submit() reads the
 * first number and hands sendChange a request that calls assignMany on the store. showAssignSheet
 * wraps construction in a builder and awaits the sheet's result.
 */
#include "console/ui/bundles/AssignSheet.h"

#include "console/state/NumberParsing.h"
#include "console/ui/bundles/ChangeSheet.h"
#include "console/ui/widgets/EditGuard.h"
#include "console/ui/widgets/Errors.h"
#include "console/ui/widgets/Format.h"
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

constexpr int sheetWidth = 440;
constexpr int labelWidth = tokens::screen::formLabelWidth;

// Uses each channel's display name, or its id when the name is empty, joined with commas. One
// channel gives just its name. More channels are prefixed by the formatted count and " channels:
// ". Zero channels give the count form with nothing after it.
QString subtitleFor(const std::vector<cv1::Channel>& channels)
{
    QStringList names;
    for (const cv1::Channel& channel : channels)
        names.append(isolatedNameOr(channel.profile().display_name(), channel.id()));
    const QString joined = names.join(QStringLiteral(", "));
    if (channels.size() == 1)
        return joined;
    return formatCount(qint64(channels.size())) + QStringLiteral(" channels: ") + joined;
}

// A sheet for one assignment or removal. With m_bundle none there is no LCN field, edited() is
// always false and submit sends no start number.
class AssignSheet : public ChangeSheet {
public:
    AssignSheet(VelmoraSheetHandle<bool> handle, CatalogStore* store, std::optional<cv1::Bundle> bundle,
                std::vector<cv1::Channel> channels, EditGuard* edits);

private:
    void rebuild() override;
    // The number was typed over the one filled in.
    bool edited() const override { return m_bundle && m_lcn->text() != m_initialLcn; }
    QString editSubject() const override { return QStringLiteral("this assignment"); }
    QCoro::Task<bool> submit() override;

    HeldStore m_store;
    std::optional<cv1::Bundle> m_bundle;
    std::vector<cv1::Channel> m_channels;
    TextController* m_lcn;
    // The text filled in at construction. edited() compares against it, so only a typed-over
    // number counts as an unsaved edit.
    QString m_initialLcn;

    // Stays null without a bundle; rebuild() and the initial focus both check it.
    VelmoraTextField* m_lcnField = nullptr;
    VelmoraBanner* m_errorBanner;
    VelmoraButton* m_go;
};

AssignSheet::AssignSheet(VelmoraSheetHandle<bool> handle, CatalogStore* store, std::optional<cv1::Bundle> bundle,
                         std::vector<cv1::Channel> channels, EditGuard* edits)
    : ChangeSheet(std::move(handle), edits)
    , m_store(store)
    , m_bundle(std::move(bundle))
    , m_channels(std::move(channels))
    , m_lcn(new TextController(this))
{
    setObjectName(QStringLiteral("assign-sheet"));
    configure({.title = m_bundle ? QStringLiteral("Add to ") + isolatedName(m_bundle->label())
                                 : QStringLiteral("Remove from bundle"),
               .subtitle = subtitleFor(m_channels),
               .width = sheetWidth});
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    if (m_bundle) {
        // Without a store the field starts empty and m_initialLcn is empty too, so edited() turns
        // true only once something is typed.
        if (m_store)
            m_lcn->setText(QString::number(initialAssignLcn(*m_store, *m_bundle)));
        m_initialLcn = m_lcn->text();
        // Switches the label between "LCN" and "First LCN" and the help between one number and a
        // run of numbers.
        const bool one = m_channels.size() == 1;
        m_lcnField = new VelmoraTextField;
        m_lcnField->setObjectName(QStringLiteral("assign-lcn"));
        const QString help = rangeHelpText(*m_bundle) + QStringLiteral(" ")
            + (one ? QStringLiteral("The next free number is filled in.")
                   : QStringLiteral("The others take the next free numbers."));
        column->addWidget(new VelmoraFormRow(
            {.label = one ? QStringLiteral("LCN") : QStringLiteral("First LCN"), .help = help, .labelWidth = labelWidth},
            m_lcnField));
    }
    m_errorBanner = new VelmoraBanner;
    m_errorBanner->setObjectName(QStringLiteral("assign-error"));
    column->addWidget(m_errorBanner);
    setContent(form);

    auto* cancelButton = new VelmoraButton({.label = QStringLiteral("Cancel"), .onPressed = [this] { cancel(); }});
    m_go = new VelmoraButton;
    m_go->setObjectName(QStringLiteral("assign-go"));
    setActions({cancelButton, m_go});
    // The first rebuild gives m_go its label, kind and handler; until then the button is bare.
    rebuild();
    if (m_lcnField && m_handle.route())
        m_handle.route()->setInitialFocus(m_lcnField);
}

void AssignSheet::rebuild()
{
    if (m_lcnField) {
        // The field is configured again on each rebuild. Return in it submits exactly as the
        // button does.
        m_lcnField->configure({.controller = m_lcn,
                               .autofocus = true,
                               .textAlign = Qt::AlignRight,
                               .onSubmitted = [this](const QString&) { detach(submit()); }});
        // Read-only, not disabled, while busy: the field keeps the focus and
        // Return sends nothing a second time.
        m_lcnField->lineEdit()->setReadOnly(m_busy);
    }
    // The banner text is set only when there is an error, but its visibility always follows
    // m_error. Clearing the error hides any old text without reconfiguring the banner.
    if (m_error)
        m_errorBanner->configure({.text = *m_error, .tone = VelmoraTone::danger});
    m_errorBanner->setVisible(m_error.has_value());
    m_go->configure({.label = m_bundle ? QStringLiteral("Assign") : QStringLiteral("Remove"),
                     .kind = VelmoraButtonKind::primary,
                     .busy = m_busy,
                     .onPressed = [this] { detach(submit()); }});
}

QCoro::Task<bool> AssignSheet::submit()
{
    // A second press or Return while a change is in flight returns false and sends nothing.
    if (m_busy)
        co_return false;
    std::optional<qint64> startLcn;
    if (m_bundle) {
        // Empty or unreadable text sets the error and redraws the sheet, and no request is sent.
        // Without a bundle no number is read and startLcn stays none.
        startLcn = readLcn(m_lcn->text());
        if (!startLcn) {
            m_error = QStringLiteral("Enter an LCN.");
            rebuild();
            co_return false;
        }
    }
    // Captures copies of the store, channels, bundle and start number, so the request does not
    // read the sheet's members when sendChange runs it.
    ChangeRequest assignAll = [store = m_store, channels = m_channels, bundle = m_bundle, startLcn] {
        return store.require().assignMany(channels, bundle, startLcn);
    };
    // What was assigned before a refusal or a conflict stays.
    co_return co_await sendChange(std::move(assignAll), QStringLiteral("A channel"));
}

} // namespace

// A bundle starting at 100 with no free number gives 100.
qint64 initialAssignLcn(const CatalogStore& store, const cv1::Bundle& bundle)
{
    return store.nextFreeLcn(bundle).value_or(bundle.lcn_start());
}

QCoro::Task<std::optional<bool>> showAssignSheet(QWidget* context, CatalogStore* store,
                                                 std::optional<cv1::Bundle> bundle,
                                                 std::vector<cv1::Channel> channels, EditGuard* edits)
{
    // Held as a QPointer, so a guard destroyed before the builder runs reaches the sheet as null
    // rather than as a dangling pointer.
    QPointer<EditGuard> guard(edits);
    // The builder captures by value; the sheet itself is created only when showVelmoraSheet calls
    // it with a handle.
    VelmoraSheetBuilder<bool> builder = [store, bundle, channels,
                                         guard](VelmoraSheetHandle<bool> handle) -> QWidget* {
        return new AssignSheet(std::move(handle), store, bundle, channels, guard);
    };
    co_return co_await showVelmoraSheet<bool>(context, std::move(builder));
}

} // namespace quillane
