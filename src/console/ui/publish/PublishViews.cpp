/*
 * Builds the widgets of the publish section: the impact view of access changes and packages, the
 * validate, diff and export tabs, the approvals section inside the export tab, and the screen that
 * switches between them. Each tab fills a scroll area and rebuilds on refresh() from what the
 * PublishStore holds. Validate and diff compare a remembered revision, so repeated notifications
 * rebuild nothing. The export tab rebuilds every time but keeps its note field and its approvals
 * section across rebuilds. Actions call store methods through QPointer copies and detach the
 * results; the store's changed signal then brings the screen back to refresh, which hands over to
 * the tab shown.
 */
#include "console/ui/publish/PublishViews.h"

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/state/SessionController.h"
#include "console/state/UsersStore.h"
#include "console/ui/ConsoleApp.h"
#include "console/ui/WorkspaceScope.h"
#include "console/ui/admin/StoreView.h"
#include "console/ui/publish/PublishText.h"
#include "console/ui/widgets/FirstFrame.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/MonospaceText.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Children.h"
#include "kit/FocusRing.h"
#include "kit/FormRow.h"
#include "kit/Icon.h"
#include "kit/List.h"
#include "kit/Pressable.h"
#include "kit/ScrollArea.h"
#include "kit/Table.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"
#include "wire/Text.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillane {

namespace {

// Inner margin, in px, on all four sides of every tab's scrolling column.
constexpr int padding = 16;
// The approvals section builds at most this many request cards; later ones in the sorted order get
// none.
constexpr int maxCards = 20;

// Every label starts with word wrap on; callers that need one line turn it off afterwards. An
// empty name leaves the object name unset.
VelmoraLabel* text(const QString& value, VelmoraTextRecipe recipe = {}, const QString& name = {})
{
    auto* label = new VelmoraLabel(value, recipe);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// Body role at weight 600. The optional colour is passed through to the recipe unchanged.
VelmoraTextRecipe semibold(std::optional<VelmoraRole> color = {})
{
    return VelmoraTextRecipe(VelmoraTextRole::body, color, 600);
}

VelmoraBanner* banner(const QString& value, VelmoraTone tone, const QString& name = {})
{
    auto* b = new VelmoraBanner({.text = value, .tone = tone});
    if (!name.isEmpty())
        b->setObjectName(name);
    return b;
}

// stretchIndex must be a valid index or negative. A negative index appends a trailing stretch, so
// the widgets keep their natural widths and pack toward the start. Example: row({a, b, c}, 2, 4)
// gives c all the spare width, with 4 px gaps.
QWidget* row(const QList<QWidget*>& widgets, int stretchIndex = -1, int spacing = 8)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (int i = 0; i < widgets.size(); ++i)
        layout->addWidget(widgets[i], i == stretchIndex ? 1 : 0);
    if (stretchIndex < 0)
        layout->addStretch(1);
    return line;
}

// Widgets go top to bottom with 6 px spacing and no margins by default. No stretch is added here,
// unlike scrollColumn.
QWidget* column(const QList<QWidget*>& widgets, int spacing = 6, QMargins margins = {})
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return box;
}

// A column in a 1 px rounded border.
class BorderBox : public QWidget {
public:
    // The 1 px margins keep children inside the border that paintEvent draws. VelmoraTheme::follow
    // ties the box to the theme whose separator colour the border uses.
    BorderBox()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(0);
        VelmoraTheme::follow(this);
    }

    // layout() is always the QVBoxLayout made in the constructor, so the static_cast holds.
    void add(QWidget* widget) { static_cast<QVBoxLayout*>(layout())->addWidget(widget); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(VelmoraTheme::of(this).separator);
        // The half-pixel inset centres the 1 px pen on whole pixels, so the antialiased border is
        // sharp and not clipped at the widget's edge. Both corner radii are 8.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// A row that runs an action on a click anywhere in it, or on Space, Return
// or Enter while it holds the focus (a Tab stop, ringed inside its edge).
QWidget* pressableRow(std::function<void()> action)
{
    // The pressable is created as a child of the row, so the row owns it and deletes it along with
    // itself.
    auto* row = new QWidget;
    (new VelmoraPressable(row))->setAction(std::move(action));
    VelmoraFocusRing::attach(row, [row] {
        // The ring rectangle is pulled in by the ring's own reach, so the ring is drawn inside the
        // row rather than past its edge.
        constexpr qreal inset = VelmoraFocusRing::reach;
        return VelmoraFocusRing::Shape{QRectF(row->rect()).adjusted(inset, inset, -inset, -inset),
                                       tokens::radius::rowFocusRing};
    });
    return row;
}

// Converts each protobuf string with qs and keeps the order; reserving first avoids growing the
// list.
QStringList names(const google::protobuf::RepeatedPtrField<std::string>& list)
{
    QStringList out;
    out.reserve(list.size());
    for (const std::string& name : list)
        out.append(qs(name));
    return out;
}

// Severity number, a bar, then the code. Example: severity 2 with code X gives "2|X". Two groups
// that share a code but differ in severity get different keys, so their open state is tracked
// separately.
QString groupKey(const FindingGroup& group)
{
    return QString::number(int(group.severity)) + QLatin1Char('|') + group.code;
}

// The scrolling column every tab shows: `widgets` top to bottom.
QWidget* scrollColumn(const QList<QWidget*>& widgets)
{
    // 12 px between parts and `padding` on every side. The trailing stretch holds the parts at the
    // top when they are shorter than the view.
    auto* content = column(widgets, 12, QMargins(padding, padding, padding, padding));
    static_cast<QVBoxLayout*>(content->layout())->addStretch(1);
    return content;
}

// The stretches above and below centre the widget vertically, and AlignHCenter centres it
// horizontally.
QWidget* centred(QWidget* widget)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(widget, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

// Gives `owner` a margin-free layout holding one scroll area and returns that scroll area. The
// owner must not have a layout yet, as one is installed here.
VelmoraScrollArea* fillWithScroll(QWidget* owner)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new VelmoraScrollArea;
    layout->addWidget(scroll);
    return scroll;
}

} // namespace

// --- impact ---

QString ImpactView::channelList(const QStringList& names)
{
    // Forwards to the free function from PublishText. The quillane:: qualifier stops the call from
    // resolving to this member itself.
    return quillane::channelList(names);
}

// Everything is built once in the constructor; there is no refresh, so callers make a new view
// when the data changes. keyPrefix names the view and prefixes every named child, keeping names
// distinct when several views are on screen, such as one per request card as "req-" plus the id.
ImpactView::ImpactView(const google::protobuf::RepeatedPtrField<cv1::AccessChange>& accessChanges,
                       const cv1::Impact* impact, const QString& keyPrefix, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(keyPrefix);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // One padded line per access change, each named prefix, "-access-", the code, "-" and the
    // object id. The section's title carries the count.
    if (!accessChanges.empty()) {
        auto* section = new VelmoraSection({.title = QStringLiteral("Changes what subscribers can watch (")
                                                      + QString::number(accessChanges.size()) + QLatin1Char(')')});
        QList<QWidget*> lines;
        for (const cv1::AccessChange& change : accessChanges)
            lines.append(column({text(qs(change.message()), {},
                                      keyPrefix + "-access-" + qs(change.code()) + "-" + qs(change.object_id()))},
                                0, QMargins(12, 8, 12, 8)));
        section->setChildren(lines);
        layout->addWidget(section);
    }
    // With no impact, or an impact without packages, the view holds at most the access-change
    // section. With neither it stays empty.
    if (!impact || impact->packages().empty())
        return;
    QList<QWidget*> header{text(QStringLiteral("Impact"), {VelmoraTextRole::headline})};
    // When usage is known, a caption gives the as-of time when there is one, else the fixed source
    // line. Unknown usage shows a warning badge instead.
    if (impact->usage_known()) {
        header.append(text(impact->has_usage_as_of()
                               ? QStringLiteral("device counts as of ") + formatTime(impact->usage_as_of())
                               : QStringLiteral("device counts from sorvane-activation"),
                           {VelmoraTextRole::caption}, keyPrefix + "-asof"));
    } else {
        header.append(new VelmoraBadge({.text = QStringLiteral("device counts unavailable"),
                                        .tone = VelmoraTone::warning}));
    }
    layout->addWidget(row(header));
    if (!impact->usage_note().empty())
        layout->addWidget(text(qs(impact->usage_note()), {VelmoraTextRole::caption}, keyPrefix + "-note"));
    // One section per package. The title falls back to the package id when the label is empty, and
    // the id also prefixes every line name.
    for (const cv1::PackageImpact& package : impact->packages()) {
        const QString id = keyPrefix + "-" + qs(package.package_id());
        auto* section = new VelmoraSection({.title = QStringLiteral("Package ")
                                                     + qs(package.label().empty() ? package.package_id()
                                                                                  : package.label())});
        QList<QWidget*> lines;
        // Adds a gains or losses line: the word, the count in the given colour, and the channel
        // list, which takes the spare width (stretch index 2, 4 px gaps). Word and count do not
        // wrap, so they stay together on one line.
        auto changeLine = [&](const QString& word, const google::protobuf::RepeatedPtrField<std::string>& list,
                              VelmoraRole colour, const QString& suffix) {
            auto* count = text(QString::number(list.size()), semibold(colour));
            count->setWordWrap(false);
            auto* label = text(word, semibold());
            label->setWordWrap(false);
            QWidget* line = row({label, count, text(channelList(names(list)))}, 2, 4);
            line->setObjectName(id + suffix);
            lines.append(line);
        };
        if (!package.channels_gained().empty())
            changeLine(QStringLiteral("Gains "), package.channels_gained(), VelmoraRole::success, "-gained");
        if (!package.channels_lost().empty())
            changeLine(QStringLiteral("Loses "), package.channels_lost(), VelmoraRole::danger, "-lost");
        // Known usage shows a total holders line, then one indented caption per operator id.
        // Unknown usage shows a single line in its place, under the same "-holders" name.
        if (impact->usage_known()) {
            QList<QWidget*> devices{text(QString::number(package.holders_active()) + " active, "
                                             + QString::number(package.holders_suspended()) + " suspended, "
                                             + QString::number(package.holders_dormant())
                                             + " dormant devices hold it",
                                         semibold())};
            for (const cv1::HolderCount& holder : package.holders()) {
                devices.append(text(qs(holder.operator_id()) + ": " + QString::number(holder.active()) + " active, "
                                        + QString::number(holder.suspended()) + " suspended, "
                                        + QString::number(holder.dormant()) + " dormant",
                                    {VelmoraTextRole::caption}, id + "-op-" + qs(holder.operator_id())));
                devices.last()->setContentsMargins(12, 0, 0, 0);
            }
            QWidget* box = column(devices, 2);
            box->setObjectName(id + "-holders");
            lines.append(box);
        } else {
            lines.append(text(QStringLiteral("Devices holding it: unknown (device counts unavailable)"),
                              {VelmoraTextRole::secondary}, id + "-holders"));
        }
        // A revenue line appears only for a positive amount, shown as price times active holders.
        // With no amount, lost channels and no price, a caption says why nothing is shown. In any
        // other case there is no revenue line.
        if (package.revenue_at_risk_centavos() > 0) {
            lines.append(text(QStringLiteral("Revenue at risk: ") + formatPhp(package.revenue_at_risk_centavos())
                                  + " a month (" + formatPhp(package.suggested_price_centavos()) + " x "
                                  + QString::number(package.holders_active()) + " active)",
                              {VelmoraTextRole::body, VelmoraRole::danger}, id + "-revenue"));
        } else if (!package.channels_lost().empty() && !package.has_price()) {
            lines.append(text(QStringLiteral("Revenue at risk: not shown, the package has no suggested price"),
                              {VelmoraTextRole::caption}, id + "-revenue"));
        }
        // Each line is wrapped in a column padded 12 px across and 8 px down, the padding of a
        // line in a section box.
        for (QWidget*& line : lines)
            line = column({line}, 0, QMargins(12, 8, 12, 8));
        section->setChildren(lines);
        layout->addWidget(section);
    }
}

// --- validate tab ---

ValidateTab::ValidateTab(PublishStore* store, std::function<void(QString, QString)> onOpen, QWidget* parent)
    : QWidget(parent), m_store(store), m_onOpen(std::move(onOpen)), m_scroll(fillWithScroll(this))
{
    // fillWithScroll in the initialiser list gives the tab its scroll area before this first
    // refresh uses it.
    setObjectName(QStringLiteral("validate-tab"));
    refresh();
}

void ValidateTab::refresh()
{
    // No store or no validation yet: the remembered snapshot, groups and boxes are cleared so the
    // next validation rebuilds in full. The placeholder shows the store's error, else a busy
    // "Validating…". m_expanded is kept, so groups left open reopen when results return.
    if (!m_store || !m_store->validation()) {
        const auto& error = m_store ? m_store->error() : std::nullopt;
        m_shown.reset();
        m_groups.clear();
        m_boxes.clear();
        m_scroll->setContent(centred(new VelmoraEmpty(
            {.message = error ? error->message() : QStringLiteral("Validating…"), .busy = !error})));
        return;
    }
    // Rebuilt only for a change shown; opening a group adds its rows alone.
    Shown shown{m_store->validationRevision(), m_store->stale(),
                m_store->error() ? m_store->error()->message() : QString()};
    // The snapshot is the validation revision, the stale flag and the error text. A change in busy
    // state alone matches it and leaves the tab, including keyboard focus, untouched.
    if (m_shown == shown)
        return;
    m_shown = std::move(shown);
    const cv1::ValidateResponse& validation = *m_store->validation();
    QList<QWidget*> parts;
    // Parts from top to bottom: stale banner, error banner, the badge with counts, then either the
    // no-findings line or one box per group.
    if (m_store->stale())
        parts.append(banner(QStringLiteral("The catalogue changed after this check. Validate again."),
                            VelmoraTone::warning, "validate-stale"));
    if (m_store->error())
        parts.append(banner(m_store->error()->message(), VelmoraTone::danger, "validate-error"));
    parts.append(row({new VelmoraBadge({.text = validation.ok() ? QStringLiteral("Ready to export")
                                                                : QStringLiteral("Blocked"),
                                        .tone = validation.ok() ? VelmoraTone::success : VelmoraTone::danger}),
                      text(QString::number(validation.error_count()) + " errors, "
                               + QString::number(validation.warning_count()) + " warnings",
                           {VelmoraTextRole::secondary}, "validate-counts")}));
    // The groups are copied so that showRows can later find a group's findings by key without
    // going back to the store.
    m_groups = m_store->groups();
    m_boxes.clear();
    if (m_groups.empty())
        parts.append(text(QStringLiteral("No findings. The catalogue is clean."), {VelmoraTextRole::secondary}));
    for (const FindingGroup& group : m_groups) {
        const QString key = groupKey(group);
        auto* box = new BorderBox;
        // The key is captured by value, so a header's press still names its group after m_groups
        // is replaced.
        QWidget* header = pressableRow([this, key] { toggle(key); });
        header->setObjectName("group-" + group.code);
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(12, 8, 12, 8);
        headerRow->setSpacing(8);
        auto* chevron = new VelmoraIcon({.icon = VelmoraGlyph::chevronRight,
                                         .size = 12,
                                         .role = VelmoraRole::textSecondary});
        headerRow->addWidget(chevron);
        const bool error = group.severity == cv1::SEVERITY_ERROR;
        headerRow->addWidget(new VelmoraBadge({.text = error ? QStringLiteral("Error") : QStringLiteral("Warning"),
                                               .tone = error ? VelmoraTone::danger : VelmoraTone::warning}));
        headerRow->addWidget(text(group.code, semibold()), 1);
        // A group gets the badge when any of its findings has a non-empty ack_id.
        const bool needsAck = std::any_of(group.findings.begin(), group.findings.end(),
                                          [](const cv1::Finding& f) { return !f.ack_id().empty(); });
        if (needsAck)
            headerRow->addWidget(new VelmoraBadge({.text = QStringLiteral("Needs acknowledgement"),
                                                   .tone = VelmoraTone::warning}));
        headerRow->addWidget(new VelmoraBadge({.text = QString::number(group.findings.size())}));
        box->add(header);
        // The listing starts null; showRows fills it when the group is open.
        m_boxes.insert(key, {.code = group.code, .box = box, .header = header, .chevron = chevron, .listing = nullptr});
        parts.append(box);
    }
    // A group left open shows the rows of the new validation.
    for (const QString& key : std::as_const(m_expanded))
        showRows(key);
    // The column is installed only after showRows has added the listings of open groups. The tab
    // order is then set across the new headers.
    m_scroll->setContent(scrollColumn(parts));
    orderTabStops();
}

void ValidateTab::orderTabStops()
{
    // A group opened later joins the end of the window's focus chain; Tab
    // goes through the headers and open groups top to bottom all the same.
    QWidget* previous = nullptr;
    // Chains each header, then its listing if open, group by group in display order. Widgets that
    // take no focus are skipped and the chain continues to the next one.
    for (const FindingGroup& group : m_groups) {
        const GroupBox box = m_boxes.value(groupKey(group));
        // The listing is null for a closed group. Casting it to QWidget gives the initializer list
        // a single element type.
        for (QWidget* next : {box.header.data(), static_cast<QWidget*>(box.listing.data())}) {
            if (!next || next->focusPolicy() == Qt::NoFocus)
                continue;
            if (previous)
                QWidget::setTabOrder(previous, next);
            previous = next;
        }
    }
}

// Matches on code alone and returns the first box with that code. It returns null when that group
// is closed or not shown.
FindingListing* ValidateTab::listing(const QString& code) const
{
    for (const GroupBox& group : m_boxes)
        if (group.code == code)
            return group.listing;
    return nullptr;
}

void ValidateTab::toggle(const QString& key)
{
    // remove returns false when the key was absent, so a closed group opens and an open one
    // closes.
    if (!m_expanded.remove(key))
        m_expanded.insert(key);
    showRows(key);
    orderTabStops();
}

// Brings one box in line with m_expanded: sets the chevron, deletes the listing when closed, and
// adds one when open and missing. An unknown key, or a box already deleted, does nothing.
void ValidateTab::showRows(const QString& key)
{
    const auto box = m_boxes.find(key);
    if (box == m_boxes.end() || !box->box)
        return;
    const bool open = m_expanded.contains(key);
    box->chevron->configure(
        {.icon = open ? VelmoraGlyph::chevronDown : VelmoraGlyph::chevronRight, .size = 12, .role = VelmoraRole::textSecondary});
    // The listing is hidden at once and deleted once control returns to the event loop.
    if (!open) {
        if (box->listing) {
            box->listing->hide();
            box->listing->deleteLater();
        }
        box->listing = nullptr;
        return;
    }
    // Rows already shown are left as they are, keeping their state.
    if (box->listing)
        return;
    const auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                    [&](const FindingGroup& g) { return groupKey(g) == key; });
    if (group == m_groups.end())
        return;
    // Goes through m_onOpen at call time and does nothing when no callback was given.
    auto* listing = new FindingListing(findingRows(*group), [this](const QString& type, const QString& id) {
        if (m_onOpen)
            m_onOpen(type, id);
    });
    listing->setObjectName("findings-" + group->code);
    // The box is held as a QPointer to QWidget; refresh made it as a BorderBox, so the cast holds.
    static_cast<BorderBox*>(box->box.data())->add(listing);
    box->listing = listing;
}

// --- diff tab ---

DiffTab::DiffTab(PublishStore* store, QWidget* parent)
    : QWidget(parent), m_store(store), m_scroll(fillWithScroll(this))
{
    setObjectName(QStringLiteral("diff-tab"));
    refresh();
}

void DiffTab::refresh()
{
    // No store or no diff: the remembered state is reset so the next diff builds the head and
    // listing afresh. The placeholder shows the store's error, else a busy "Loading…".
    if (!m_store || !m_store->diff()) {
        const auto& error = m_store ? m_store->error() : std::nullopt;
        m_built.reset();
        m_head = nullptr;
        m_listing = nullptr;
        m_scroll->setContent(centred(new VelmoraEmpty(
            {.message = error ? error->message() : QStringLiteral("Loading…"), .busy = !error})));
        return;
    }
    // Busy notifications leave the tab alone; another diff or a change of
    // the stale flag rebuilds the lines above the changes, and the changes
    // are laid out again only for another diff.
    const Built built{m_store->diffRevision(), m_store->stale()};
    // Returns early when revision and stale flag both match and a listing exists. A null m_listing
    // means the placeholder is up and the content has to be built.
    if (m_built == built && m_listing)
        return;
    m_built = built;
    // The head column and the DiffListing are made once per content. Later diffs replace only the
    // head's parts, and the listing catches up through sync.
    if (!m_listing) {
        auto* head = new QWidget;
        m_headColumn = new QVBoxLayout(head);
        m_headColumn->setContentsMargins(0, 0, 0, 0);
        m_headColumn->setSpacing(12);
        m_head = head;
        m_headParts.clear();
        m_listing = new DiffListing(m_store);
        m_scroll->setContent(scrollColumn({head, m_listing}));
    }
    const cv1::DiffResponse& diff = *m_store->diff();
    QList<QWidget*> parts;
    parts.append(text(diff.has_baseline_at() ? QStringLiteral("Compared with the last import or export, ")
                                                   + formatTime(diff.baseline_at()) + QLatin1Char('.')
                                             : QStringLiteral("No baseline yet."),
                      {VelmoraTextRole::secondary}, "diff-baseline"));
    if (m_store->stale())
        parts.append(banner(QStringLiteral("The catalogue changed after this diff. Press Validate to load the new "
                                           "change set."),
                            VelmoraTone::warning, "diff-stale"));
    // The impact view is added only when there are access changes or impact packages, the cases in
    // which ImpactView draws anything.
    if (!diff.access_changes().empty() || (diff.has_impact() && !diff.impact().packages().empty()))
        parts.append(new ImpactView(diff.access_changes(), diff.has_impact() ? &diff.impact() : nullptr,
                                    QStringLiteral("impact")));
    if (diff.changes().empty())
        parts.append(text(QStringLiteral("No changes."), {}, "diff-empty"));
    // The head's parts are handed to kitchildren::replace along with m_headParts, and then the
    // listing syncs with the store.
    kitchildren::replace(m_headColumn, m_headParts, parts);
    m_listing->sync();
}

// --- approvals ---

namespace {

// Pending or stale: the request can still be decided.
bool isOpen(const cv1::PendingExport& request)
{
    return request.state() == cv1::EXPORT_REQUEST_STATE_PENDING || request.state() == cv1::EXPORT_REQUEST_STATE_STALE;
}

// Pending first, stale next, any other state last.
int sortRank(const cv1::PendingExport& request)
{
    if (request.state() == cv1::EXPORT_REQUEST_STATE_PENDING)
        return 0;
    return request.state() == cv1::EXPORT_REQUEST_STATE_STALE ? 1 : 2;
}

// Badge tone for a state; rejected, cancelled and unknown states all share neutral.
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

} // namespace

ApprovalsSection::ApprovalsSection(PublishStore* store, QString username, bool mayExport, bool isOwner,
                                   QWidget* parent)
    : QWidget(parent), m_store(store), m_username(std::move(username)), m_mayExport(mayExport), m_isOwner(isOwner)
{
    setObjectName(QStringLiteral("approvals"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Users are taken before the first refresh, so an owner's cards can name approvers if the list
    // is already loaded.
    takeUsers();
    refresh();
}

ApprovalsSection::~ApprovalsSection()
{
    // The reason fields are owned by the cards or by this section; the
    // controllers are children of this section.
}

// Stores the rights and re-runs takeUsers, because owner status decides whether the user list is
// followed. There is no rebuild here; the export tab refreshes the section afterwards.
void ApprovalsSection::setRights(const QString& username, bool mayExport, bool isOwner)
{
    m_username = username;
    m_mayExport = mayExport;
    m_isOwner = isOwner;
    takeUsers();
}

void ApprovalsSection::takeUsers()
{
    // A null scope leaves the one already held in place. A different scope replaces the old
    // connection after disconnecting it, so only one scope drives storesChanged.
    WorkspaceScope* scope = WorkspaceScope::of(this);
    if (scope && scope != m_scope) {
        // A sign-in or a sign-out hands out other stores.
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = scope;
        connect(scope, &WorkspaceScope::storesChanged, this, [this] {
            takeUsers();
            refresh();
        });
    }
    // Only owners read the user list.
    UsersStore* users = m_isOwner && m_scope ? &m_scope->users() : nullptr;
    // Non-owners follow no user list, so their pending cards show the waiting line. An unchanged
    // store keeps its existing connection, so repeated setRights calls never connect twice.
    if (users == m_users)
        return;
    if (m_users)
        disconnect(m_users, nullptr, this, nullptr);
    m_users = users;
    if (!users)
        return;
    connect(users, &Observable::changed, this, &ApprovalsSection::refresh);
    // A store taken while shown is filled after the current frame; the
    // first showing does it for the one taken before.
    if (m_firstShown && isVisible())
        QTimer::singleShot(0, this, [this] {
            // Checked again because the section may be hidden by the time the zero timer fires.
            if (isVisible())
                reloadUsersWhenEmpty();
        });
}

void ApprovalsSection::reloadUsersWhenEmpty()
{
    // Reloads only a list that is empty and not already loading, so repeated shows or store
    // changes do not start a second load.
    if (m_users && m_users->users()->empty() && !m_users->loading())
        detach(m_users->reload());
}

void ApprovalsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs once after the first frame, tracked by m_firstShown.
    startAfterFirstFrame(this, m_firstShown, [this] { reloadUsersWhenEmpty(); });
}

// Recomputes only one card's Reject button from its reason text, so typing never rebuilds the
// section. A missing card or a deleted button does nothing.
void ApprovalsSection::updateReject(const QString& id)
{
    const auto found = m_rejects.constFind(id);
    if (found == m_rejects.cend() || !found->button)
        return;
    const QString trimmed = reason(id)->text().trimmed();
    // The action captures a QPointer to the store, a copy of the request and the reason as trimmed
    // now. Each keystroke calls this again and rebinds it with the new text.
    QPointer<PublishStore> store = m_store;
    const cv1::PendingExport request = found->request;
    const bool enabled = store && store->busy() == 0 && !trimmed.isEmpty();
    found->button->setOnPressed(enabled ? std::function<void()>([store, request, trimmed] {
        if (store)
            detach(store->reject(request, trimmed), [](std::exception_ptr) {});
    })
                                        : std::function<void()>());
}

// One controller per request id, made on first use and kept for the section's life, so a typed
// reason survives every rebuild. Its textChanged is connected once, when it is created.
TextController* ApprovalsSection::reason(const QString& id)
{
    auto found = m_reasons.find(id);
    if (found != m_reasons.end())
        return found.value();
    auto* controller = new TextController(this);
    // Typing changes only the Reject button: the field keeps its focus.
    connect(controller, &TextController::textChanged, this, [this, id] { updateReject(id); });
    m_reasons.insert(id, controller);
    return controller;
}

void ApprovalsSection::refresh()
{
    // Keep the reason fields: they outlive every rebuild.
    m_rejects.clear();
    // The focused widget is noted before the rebuild so focus can return afterwards. m_rejects has
    // already been cleared, because its buttons go with the old content.
    QWidget* focused = focusWidget();
    // Reason fields are moved back under the section and hidden, so deleting the old content does
    // not delete them. card() shows them again, and row() reparents them into the new cards.
    for (VelmoraTextField* field : std::as_const(m_reasonFields)) {
        if (field)
            field->setParent(this);
        if (field)
            field->hide();
    }
    if (m_content) {
        // Out of the tree at once (a card's own button may be running).
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
        m_content = nullptr;
    }
    // With no requests loaded, or an empty list, the section is left empty, its fields parked and
    // hidden.
    if (!m_store || !m_store->requests() || m_store->requests()->empty())
        return;
    // A stable sort by rank keeps the server's order within each state. The title counts every
    // open request, including any past the card limit.
    std::vector<cv1::PendingExport> requests(m_store->requests()->begin(), m_store->requests()->end());
    std::stable_sort(requests.begin(), requests.end(),
                     [](const auto& a, const auto& b) { return sortRank(a) < sortRank(b); });
    const auto open = std::count_if(requests.begin(), requests.end(), isOpen);
    auto* section = new VelmoraSection(
        {.title = QStringLiteral("Pending approvals (") + QString::number(open) + QLatin1Char(')')});
    QList<QWidget*> cards;
    // At most maxCards cards, taken in sorted order.
    for (size_t i = 0; i < requests.size() && i < size_t(maxCards); ++i)
        cards.append(card(requests[i]));
    section->setChildren(cards);
    m_content = section;
    m_column->addWidget(section);
    // Focus returns only to a widget still visible inside the section, such as a reused reason
    // field.
    if (focused && focused->isVisibleTo(this))
        focused->setFocus();
}

// A card is built anew on every refresh; only the reason fields and their controllers are reused.
QWidget* ApprovalsSection::card(const cv1::PendingExport& request)
{
    const QString id = qs(request.id());
    const bool open = isOpen(request);
    const bool own = qs(request.requested_by()) == m_username;
    // m_store is non-null here, because refresh returns before building cards when there is no
    // store.
    const bool idle = m_store->busy() == 0;
    QList<QWidget*> parts;

    QList<QWidget*> header{new VelmoraBadge({.text = stateLabel(request.state()), .tone = stateTone(request.state())}),
                           text(QStringLiteral("Requested by ") + qs(request.requested_by()) + ", "
                                    + formatTime(request.requested_at()),
                                semibold(), "request-by-" + id)};
    header.first()->setObjectName("request-state-" + id);
    // Closed requests get a Show or Hide button. m_shown holds the ids whose impact is open, and a
    // press flips the id and rebuilds the section.
    if (!open) {
        auto* toggle = new VelmoraButton({.label = m_shown.contains(id) ? QStringLiteral("Hide") : QStringLiteral("Show"),
                                          .kind = VelmoraButtonKind::secondary,
                                          .compact = true,
                                          .onPressed = [this, id] {
                                              if (!m_shown.remove(id))
                                                  m_shown.insert(id);
                                              refresh();
                                          }});
        toggle->setObjectName("request-show-" + id);
        header.append(toggle);
    }
    parts.append(row(header, 1));
    if (!request.note().empty())
        parts.append(text(qs(request.note()), {VelmoraTextRole::secondary}));
    // The caption reads the state label, " by " and decided_by, then ": " and the reason if there
    // is one, then " (export " and the id ")" when an export id is set.
    if (!open && !request.decided_by().empty()) {
        QString caption = stateLabel(request.state()) + " by " + qs(request.decided_by());
        if (!request.decision_reason().empty())
            caption += ": " + qs(request.decision_reason());
        if (!request.export_id().empty())
            caption += " (export " + qs(request.export_id()) + ")";
        parts.append(text(caption, {VelmoraTextRole::caption}, "request-decision-" + id));
    }
    // Open requests always show their impact; closed ones show it only while toggled open.
    if (open || m_shown.contains(id))
        parts.append(new ImpactView(request.access_changes(), request.has_impact() ? &request.impact() : nullptr,
                                    "req-" + id));
    if (open) {
        // Only pending requests get a who-can-approve line. No list or an empty list gives the
        // waiting text; a list naming eligible users lists them; a list naming none gives the
        // warning banner.
        if (request.state() == cv1::EXPORT_REQUEST_STATE_PENDING) {
            const QStringList approvers =
                m_users && m_users->users() ? eligibleApprovers(request, *m_users->users()) : QStringList();
            const bool haveList = m_users && m_users->users() && !m_users->users()->empty();
            if (!haveList)
                parts.append(text(QStringLiteral("Waiting for a second person: an Owner or Engineer who did not "
                                                 "make these edits."),
                                  {VelmoraTextRole::caption}, "who-approves-" + id));
            else if (!approvers.isEmpty())
                parts.append(text(QStringLiteral("Can approve: ") + approvers.join(QStringLiteral(", ")),
                                  {VelmoraTextRole::caption}, "who-approves-" + id));
            else
                parts.append(banner(QStringLiteral("Nobody can approve this yet. It needs an Owner or Engineer "
                                                   "account that did not make these edits and was not created by "
                                                   "someone who did. Create one in Users (Admin), give it the "
                                                   "Engineer role, and let that person sign in and approve."),
                                    VelmoraTone::warning, "no-approver-" + id));
        }
        // The blocker banner is a warning for a stale request and an accent otherwise.
        const std::optional<QString> blocker = approveBlocker(request, m_username, m_mayExport);
        if (blocker)
            parts.append(banner(*blocker,
                                request.state() == cv1::EXPORT_REQUEST_STATE_STALE ? VelmoraTone::warning
                                                                                   : VelmoraTone::accent,
                                "approve-why-" + id));
        // The buttons capture a QPointer and a copy of the request rather than this, so a press
        // after the section is gone does nothing. Exceptions are dropped by the empty handler.
        QPointer<PublishStore> store = m_store;
        auto* approve = new VelmoraButton(
            {.label = QStringLiteral("Approve and export"),
             .kind = VelmoraButtonKind::primary,
             .busy = !idle,
             .onPressed = !blocker && idle ? std::function<void()>([store, request] {
                 if (store)
                     detach(store->approve(request), [](std::exception_ptr) {});
             })
                                           : std::function<void()>()});
        approve->setObjectName("approve-" + id);
        QList<QWidget*> buttons{approve};
        // Cancel appears only on the user's own request; while busy it stays visible with no
        // action.
        if (own) {
            auto* cancel = new VelmoraButton({.label = QStringLiteral("Cancel request"),
                                              .kind = VelmoraButtonKind::secondary,
                                              .onPressed = idle ? std::function<void()>([store, request] {
                                                  if (store)
                                                      detach(store->cancel(request), [](std::exception_ptr) {});
                                              })
                                                                : std::function<void()>()});
            cancel->setObjectName("cancel-" + id);
            buttons.append(cancel);
        }
        parts.append(row(buttons));
        // Reject is offered to exporters on other people's requests. The field is kept in
        // m_reasonFields by id and reused across rebuilds, and so is its controller.
        if (m_mayExport && !own) {
            TextController* controller = reason(id);
            VelmoraTextField*& field = m_reasonFields[id];
            if (!field) {
                field = new VelmoraTextField(
                    {.controller = controller, .placeholder = QStringLiteral("Reason for rejecting")});
                field->setObjectName("reject-reason-" + id);
            }
            field->show();
            auto* reject = new VelmoraButton({.label = QStringLiteral("Reject"),
                                              .kind = VelmoraButtonKind::destructive});
            reject->setObjectName("reject-" + id);
            // Recorded so that updateReject can set the button's action now and on every
            // keystroke.
            m_rejects[id] = {reject, request};
            updateReject(id);
            parts.append(row({field, reject}, 0));
        }
    }
    // Card padding is 12 px across and 10 px down, with 8 px between parts; the name carries the
    // request id.
    QWidget* box = column(parts, 8, QMargins(12, 10, 12, 10));
    box->setObjectName("request-" + id);
    return box;
}

// --- export tab ---

namespace {

// Id and When are the only sortable columns; When sorts by the creation time in seconds.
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
                 return VelmoraCell(QString::number(e.channel_count()) + " / " + QString::number(e.bundle_count())
                                    + " / " + QString::number(e.package_count()));
             },
         .flex = 2},
        {.id = "note", .label = "Note", .cell = [](const E& e) { return VelmoraCell(qs(e.note())); }, .flex = 3},
    };
}

} // namespace

ExportTab::ExportTab(PublishStore* store, bool mayExport, bool isOwner, QString username, QWidget* parent)
    : QWidget(parent), m_store(store), m_mayExport(mayExport), m_note(new TextController(this))
{
    setObjectName(QStringLiteral("export-tab"));
    m_scroll = fillWithScroll(this);
    m_noteField = new VelmoraTextField({.controller = m_note, .placeholder = QStringLiteral("What this release is for")});
    m_noteField->setObjectName(QStringLiteral("export-note"));
    // Created with `parent` and moved under this tab at once. refresh parks it under the tab again
    // before every rebuild.
    m_approvals = new ApprovalsSection(store, std::move(username), mayExport, isOwner, parent);
    m_approvals->setParent(this);
    refresh();
}

// Updates rights only; the screen's refresh calls this tab's refresh right after.
void ExportTab::setRights(bool mayExport, bool isOwner, const QString& username)
{
    m_mayExport = mayExport;
    m_approvals->setRights(username, mayExport, isOwner);
}

void ExportTab::refresh()
{
    // The note field and the approvals section live across rebuilds.
    const bool noteFocused = m_noteField->isAncestorOf(QApplication::focusWidget());
    // Reparenting to the tab lifts both widgets out of the old column before setContent replaces
    // it, so they survive. Focus in the note is recorded first so it can be restored at the end.
    m_noteField->setParent(this);
    m_approvals->setParent(this);
    m_noteField->show();
    m_approvals->show();
    // The approvals section rebuilds its cards on every refresh of this tab.
    m_approvals->refresh();
    QList<QWidget*> parts;
    PublishStore* store = m_store;
    // With no store only an empty column is installed.
    if (!store) {
        m_scroll->setContent(scrollColumn(parts));
        return;
    }
    const bool validated = store->validation().has_value();
    // Shows a danger banner when the catalogue is not validated or has errors. Example: 3 errors
    // give "Export is blocked: 3 errors" and the plural closing sentence.
    if (!validated || store->errorCount() > 0)
        parts.append(banner(validated ? QStringLiteral("Export is blocked: ") + QString::number(store->errorCount())
                                            + " errors. Fix them on the Validate tab."
                                      : QStringLiteral("Validate first."),
                            VelmoraTone::danger, "export-blocked"));
    if (store->error())
        parts.append(banner(store->error()->message(), VelmoraTone::danger, "export-error"));
    // Access changes need a second person. A warning is shown with the impact view, which uses the
    // diff's impact when the store holds one.
    if (!store->accessChanges().empty()) {
        parts.append(banner(QStringLiteral("This change alters what subscribers can watch. A second person, who "
                                           "did not make these edits, must approve the export. Request it below."),
                            VelmoraTone::warning, "needs-second-person"));
        const cv1::Impact* impact = store->diff() && store->diff()->has_impact() ? &store->diff()->impact() : nullptr;
        parts.append(new ImpactView(store->accessChanges(), impact, QStringLiteral("export-impact")));
    }
    // The stale warning appears only when a diff is loaded.
    if (store->stale() && store->diff())
        parts.append(banner(QStringLiteral("The catalogue changed after the diff you reviewed. Press Validate to "
                                           "load the new change set before you export."),
                            VelmoraTone::warning, "export-stale"));
    // Lists each warning that needs acknowledgement, with the ticked count in the title. Example:
    // 1 of 3 ticked gives "(1 of 3)".
    const std::vector<cv1::Finding> warnings = store->ackWarnings();
    if (!warnings.empty()) {
        const auto ticked = std::count_if(warnings.begin(), warnings.end(), [store](const cv1::Finding& f) {
            return store->isAcknowledged(qs(f.ack_id()));
        });
        auto* section = new VelmoraSection({.title = QStringLiteral("Acknowledge before exporting (")
                                                     + QString::number(ticked) + " of "
                                                     + QString::number(warnings.size()) + ")"});
        section->setObjectName(QStringLiteral("acknowledgements"));
        // The button flips: when every warning is ticked it clears them all, otherwise it ticks
        // them all.
        const bool all = store->allAcknowledged();
        QPointer<PublishStore> guarded = store;
        auto* ackAll = new VelmoraButton({.label = all ? QStringLiteral("Clear all") : QStringLiteral("Acknowledge all"),
                                          .kind = VelmoraButtonKind::secondary,
                                          .compact = true,
                                          .onPressed = [guarded, all] {
                                              if (guarded)
                                                  guarded->acknowledgeAll(!all);
                                          }});
        ackAll->setObjectName(QStringLiteral("ack-all"));
        QList<QWidget*> lines{row({text(QStringLiteral("These changes give paying content to more subscribers. Read "
                                                       "each one, then tick it."),
                                        {VelmoraTextRole::secondary}),
                                   ackAll},
                                  0)};
        for (const cv1::Finding& finding : warnings) {
            const QString ackId = qs(finding.ack_id());
            // Each checkbox starts from the store's record and writes its new state back by ack
            // id. The count in the title reflects it on the tab's next refresh.
            auto* box = new VelmoraCheckbox({.value = store->isAcknowledged(ackId),
                                             .label = qs(finding.message()),
                                             .onChanged = [guarded, ackId](bool on) {
                                                 if (guarded)
                                                     guarded->setAcknowledged(ackId, on);
                                             }});
            box->setObjectName("ack-" + ackId);
            lines.append(box);
        }
        for (QWidget*& line : lines)
            line = column({line}, 0, QMargins(12, 8, 12, 8));
        section->setChildren(lines);
        parts.append(section);
    }
    // Without the export right a notice appears, and the button below has no action.
    if (!m_mayExport)
        parts.append(banner(QStringLiteral("Only the owner and the engineer role export."), VelmoraTone::accent,
                            "export-role"));
    parts.append(new VelmoraFormRow({.label = QStringLiteral("Note")}, m_noteField));
    // Label and state come from the store: "Request export" when access changes, and enabled only
    // with the right, canExport and no operation in flight.
    const bool requesting = store->accessChanging();
    const bool enabled = m_mayExport && store->canExport() && store->busy() == 0;
    QPointer<PublishStore> guarded = store;
    TextController* note = m_note;
    auto* go = new VelmoraButton(
        {.label = requesting ? QStringLiteral("Request export") : QStringLiteral("Export"),
         .kind = VelmoraButtonKind::primary,
         .busy = store->busy() > 0,
         .onPressed = enabled ? std::function<void()>([guarded, note, requesting] {
             // The note is read and trimmed when pressed, so typing never needs the button
             // rebuilt. A store gone by then makes the press do nothing.
             if (!guarded)
                 return;
             // A failure the store raises (a reload after the export) is
             // dropped: the tab shows what the store holds.
             if (requesting)
                 detach(guarded->requestExport(note->text().trimmed()), [](std::exception_ptr) {});
             else
                 detach(guarded->export_(note->text().trimmed()), [](std::exception_ptr) {});
         })
                              : std::function<void()>()});
    go->setObjectName(requesting ? QStringLiteral("request-go") : QStringLiteral("export-go"));
    QWidget* goRow = row({go});
    // The left margin equals the form row's label width, so the button lines up under the note
    // field.
    goRow->setContentsMargins(VelmoraFormRow::Config{}.labelWidth, 0, 0, 0);
    parts.append(goRow);
    // The kept approvals section sits between the button and the exported result.
    parts.append(m_approvals);
    // For the last export, shows its id and pull command; Copy puts the command on the clipboard.
    if (const auto& made = store->lastExport()) {
        auto* section = new VelmoraSection({.title = QStringLiteral("Exported")});
        section->setObjectName(QStringLiteral("exported"));
        const QString command = pullCommand(qs(made->id()));
        auto* idText = new VelmoraSelectableText({.text = qs(made->id()), .style = semibold()});
        idText->setObjectName(QStringLiteral("export-id"));
        auto* commandText = new MonospaceText({.text = command});
        commandText->setObjectName(QStringLiteral("export-command"));
        auto* copy = new VelmoraButton({.label = QStringLiteral("Copy"),
                                        .icon = VelmoraGlyph::copy,
                                        .kind = VelmoraButtonKind::secondary,
                                        .compact = true,
                                        .onPressed = [command] { QGuiApplication::clipboard()->setText(command); }});
        copy->setObjectName(QStringLiteral("export-copy"));
        section->setChildren({column({text(QStringLiteral("Export id"), {VelmoraTextRole::caption}), idText,
                                      text(QStringLiteral("An engineer pulls it with"), {VelmoraTextRole::caption}),
                                      row({commandText, copy}, 0)},
                                     4, QMargins(12, 10, 12, 10))});
        parts.append(section);
    }
    parts.append(text(QStringLiteral("Exports"), {VelmoraTextRole::headline}));
    // The table starts sorted by When, newest first, and shows "No export yet" when empty.
    const QList<cv1::Export> exports = rowsOf(&store->exports());
    auto* table = new VelmoraTable<cv1::Export>({.columns = exportColumns(),
                                                 .rows = exports,
                                                 .rowKey = [](const cv1::Export& e) { return qs(e.id()); },
                                                 .selection = {},
                                                 .onSelectionChanged = [](const VelmoraKeySet&) {},
                                                 .initialSortColumn = QStringLiteral("at"),
                                                 .initialAscending = false,
                                                 .emptyText = QStringLiteral("No export yet")});
    table->setObjectName(QStringLiteral("exports-table"));
    auto* box = new BorderBox;
    box->setObjectName(QStringLiteral("exports-box"));
    box->add(table);
    // Fixed height from exportsBoxHeight; for example, 3 exports give 144 px.
    box->setFixedHeight(exportsBoxHeight(exports.size()));
    parts.append(box);
    m_scroll->setContent(scrollColumn(parts));
    // Focus goes back to the note field if it held focus before the rebuild.
    if (noteFocused)
        m_noteField->setFocus();
}

// --- screen ---

PublishScreen::PublishScreen(SessionController* session, PublishStore* store, Navigation* navigation,
                             AppCommands* commands, QWidget* parent)
    : VelmoraScaffold(parent), m_session(session), m_store(store), m_navigation(navigation), m_cmds(commands)
{
    setObjectName(QStringLiteral("screen-publish"));
    auto* bar = new VelmoraNavBar({.title = QStringLiteral("Publish")});
    m_segments = new VelmoraSegmented<Tab>;
    m_segments->setObjectName(QStringLiteral("publish-tabs"));
    m_segments->setAccessibleName(QStringLiteral("Publish view"));
    bar->setLeading({m_segments});
    m_validate = new VelmoraButton({.label = QStringLiteral("Validate"), .kind = VelmoraButtonKind::secondary});
    m_validate->setObjectName(QStringLiteral("publish-validate"));
    bar->setTrailing({m_validate});
    setNavBar(bar);
    auto* body = new QWidget;
    m_bodyColumn = new QVBoxLayout(body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    setBody(body);
    // The binding is registered under this screen; the destructor removes it.
    if (m_cmds)
        m_cmds->bind(Cmd::refresh, this, [this] { refreshAll(); });
    if (m_store)
        connect(m_store, &Observable::changed, this, &PublishScreen::refresh);
    if (m_session)
        connect(m_session, &Observable::changed, this, &PublishScreen::refresh);
    showTab(Tab::validate);
}

// Finds the session, navigation and commands through ConsoleApp and the publish store through the
// workspace scope, each from `parent`. Without a scope there is no store, and the tabs show their
// placeholders.
PublishScreen::PublishScreen(QWidget* parent)
    : PublishScreen(ConsoleApp::sessionOf(parent),
                    WorkspaceScope::of(parent) ? &WorkspaceScope::of(parent)->publish() : nullptr,
                    ConsoleApp::navigationOf(parent), ConsoleApp::commandsOf(parent), parent)
{
}

PublishScreen::~PublishScreen()
{
    if (m_cmds)
        m_cmds->unbind(Cmd::refresh, this);
}

void PublishScreen::showEvent(QShowEvent* event)
{
    VelmoraScaffold::showEvent(event);
    // Loads only while the store has no validation yet.
    startAfterFirstFrame(this, m_firstShown, [this] {
        if (m_store && !m_store->validation())
            refreshAll();
    });
}

void PublishScreen::refreshAll()
{
    if (m_store)
        detach(m_store->refreshAll());
}

void PublishScreen::showTab(Tab tab)
{
    m_tab = tab;
    // The old tab leaves the layout at once and is deleted later; its open groups and typed text
    // go with it.
    if (m_view) {
        m_view->hide();
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
    // Default Permissions are used when there is no session.
    const Permissions permissions = m_session ? m_session->permissions() : Permissions();
    switch (tab) {
    case Tab::validate:
        m_view = new ValidateTab(m_store, [this](const QString& type, const QString& id) {
            if (m_navigation)
                m_navigation->openObject(type, id);
        });
        break;
    case Tab::diff:
        m_view = new DiffTab(m_store);
        break;
    case Tab::export_:
        m_view = new ExportTab(m_store, permissions.exportRelease(), permissions.isOwner(), username(), this);
        break;
    }
    m_bodyColumn->addWidget(m_view);
    refresh();
}

// Empty when there is no session or no signed-in user.
QString PublishScreen::username() const
{
    return m_session && m_session->user() ? qs(m_session->user()->username()) : QString();
}

void PublishScreen::refresh()
{
    QString subtitle;
    if (m_store && m_store->validation()) {
        // Example: 2 errors, 5 warnings and 1 pending request give "2 errors, 5 warnings, 1
        // awaiting approval". With no pending requests the last part is left off.
        subtitle = QString::number(m_store->errorCount()) + " errors, "
                   + QString::number(m_store->validation()->warning_count()) + " warnings";
        if (m_store->pendingCount() > 0)
            subtitle += ", " + QString::number(m_store->pendingCount()) + " awaiting approval";
    }
    navBar()->configure({.title = QStringLiteral("Publish"), .subtitle = subtitle});
    m_segments->configure({.segments = {{Tab::validate, QStringLiteral("Validate")},
                                        {Tab::diff, QStringLiteral("Diff")},
                                        {Tab::export_, QStringLiteral("Export")}},
                           .value = m_tab,
                           .onChanged = [this](const Tab& tab) {
                               // Choosing the tab already shown does nothing, so its state stays.
                               if (tab != m_tab)
                                   showTab(tab);
                           }});
    // While the store works, Validate shows busy and has no action; with no store it has no action
    // either.
    const bool idle = !m_store || m_store->busy() == 0;
    m_validate->configure({.label = QStringLiteral("Validate"),
                           .kind = VelmoraButtonKind::secondary,
                           .busy = !idle,
                           .onPressed = m_store && idle ? std::function<void()>([this] { refreshAll(); })
                                                        : std::function<void()>()});
    // Refreshes the tab shown. The export tab first receives the session's current rights.
    if (auto* validate = qobject_cast<ValidateTab*>(m_view))
        validate->refresh();
    else if (auto* diff = qobject_cast<DiffTab*>(m_view))
        diff->refresh();
    else if (auto* exporting = qobject_cast<ExportTab*>(m_view)) {
        // The rights are the session's current ones, not those of the
        // moment the tab was made.
        const Permissions permissions = m_session ? m_session->permissions() : Permissions();
        exporting->setRights(permissions.exportRelease(), permissions.isOwner(), username());
        exporting->refresh();
    }
}

} // namespace quillane
