/*
 * Shows the store's latest validation as a verdict, counts and collapsible groups of findings.
 * `refresh` builds a `Shown` snapshot of revision, stale flag and error message, and skips all
 * work when it matches the last one. Only a new revision re-reads the groups, through
 * `syncGroups`, which reuses group boxes by key and rebuilds the rows of every expanded key.
 * `toggle` flips a key in `m_expanded`, then `showRows` creates or discards that group's listing.
 * `orderTabStops` re-chains keyboard focus after each of these changes.
 */
#include "console/ui/publish/ValidateTab.h"

#include "console/ui/publish/FindingListing.h"
#include "console/ui/publish/PublishRules.h"
#include "console/ui/widgets/Format.h"
#include "kit/Badge.h"
#include "kit/Icon.h"

#include <QHBoxLayout>

#include <algorithm>

namespace quillane {

using namespace publish;

namespace {

// Severity is part of the key, so one code reported both as error and as warning forms two groups.
// For example, severity value 1 with code DUP gives "1|DUP".
QString groupKey(const FindingGroup& group)
{
    return QString::number(int(group.severity)) + QLatin1Char('|') + group.code;
}

// Down while open, right while closed, at 12 pixels in the secondary text colour.
VelmoraIcon::Config chevron(bool open)
{
    return {.icon = open ? VelmoraGlyph::chevronDown : VelmoraGlyph::chevronRight,
            .size = 12,
            .role = VelmoraRole::textSecondary};
}

} // namespace

ValidateTab::ValidateTab(PublishStore* store, std::function<void(QString, QString)> onOpen, QWidget* parent)
    : QWidget(parent), m_store(store), m_onOpen(std::move(onOpen)), m_frame(this)
{
    setObjectName(QStringLiteral("validate-tab"));
    m_verdict = new VelmoraBadge;
    m_counts = text(QString(), {VelmoraTextRole::secondary}, QStringLiteral("validate-counts"));
    m_status = m_frame.keep(row({m_verdict, m_counts}));
    // Called here so the tab shows the store's state, or the waiting view, as soon as it is made.
    refresh();
}

void ValidateTab::refresh()
{
    // Forgetting the snapshot makes the next available validation rebuild fully, even if its
    // revision equals the one shown before.
    if (!m_store || !m_store->validation()) {
        m_shown.reset();
        m_frame.showWaiting(m_store, QStringLiteral("Validating…"));
        return;
    }
    Shown shown{m_store->validationRevision(), m_store->stale(),
                m_store->error() ? m_store->error()->message() : QString()};
    if (m_shown == shown)
        return;
    // True on the first display and on each new revision. A change only in the stale flag or error
    // message rebuilds the banners and keeps the group boxes and open rows.
    const bool another = !m_shown || m_shown->revision != shown.revision;
    m_shown = std::move(shown);
    QList<QWidget*> parts;
    if (auto* stale = bannerIf(m_store->stale() ? std::optional<QString>(QStringLiteral(
                                                      "The catalogue changed after this check. Validate again."))
                                                : std::nullopt,
                               m_stale, VelmoraTone::warning, QStringLiteral("validate-stale")))
        parts.append(stale);
    if (auto* error = bannerIf(m_store->error() ? std::optional<QString>(m_store->error()->message()) : std::nullopt,
                               m_error, VelmoraTone::danger, QStringLiteral("validate-error")))
        parts.append(error);
    // Always re-applied: the status comes from the validation itself, which the snapshot does not
    // capture.
    showStatus(*m_store->validation());
    parts.append(m_status);
    if (another) {
        m_groups = m_store->groups();
        syncGroups();
    }
    if (auto* clean = partIf(m_groups.empty(), m_clean, [] {
            return text(QStringLiteral("No findings. The catalogue is clean."), {VelmoraTextRole::secondary});
        }))
        parts.append(clean);
    // Every group has a box here, because `syncGroups` ran for this `m_groups`.
    for (const FindingGroup& group : m_groups)
        parts.append(m_boxes.value(groupKey(group)).box);
    m_frame.showParts(parts);
    orderTabStops();
}

void ValidateTab::showStatus(const cv1::ValidateResponse& validation)
{
    // Both from the server's fields, not from counting findings.
    m_verdict->configure({.text = validation.ok() ? QStringLiteral("Ready to export") : QStringLiteral("Blocked"),
                          .tone = validation.ok() ? VelmoraTone::success : VelmoraTone::danger});
    m_counts->setText(countText(validation.error_count(), u"error", u"errors") + ", "
                      + countText(validation.warning_count(), u"warning", u"warnings"));
}

void ValidateTab::syncGroups()
{
    QHash<QString, GroupBox> next;
    for (const FindingGroup& group : m_groups) {
        const QString key = groupKey(group);
        // `take` removes each reused box from `m_boxes`, so what is left after the loop are the
        // boxes of groups that vanished.
        GroupBox box = m_boxes.take(key);
        if (!box.box)
            box = makeGroup(key, group.code);
        configureGroup(box, group);
        // The rows of an open group are those of the new validation.
        drop(box.listing);
        box.listing = nullptr;
        next.insert(key, box);
    }
    for (const GroupBox& gone : std::as_const(m_boxes))
        drop(gone.box);
    m_boxes = std::move(next);
    // `m_expanded` is never pruned. A key whose group is gone is skipped by `showRows`, and if
    // that group reappears in a later validation, it opens expanded again.
    for (const QString& key : std::as_const(m_expanded))
        showRows(key);
}

ValidateTab::GroupBox ValidateTab::makeGroup(const QString& key, const QString& code)
{
    auto* box = new BorderBox;
    QWidget* header = pressableRow([this, key] { toggle(key); });
    header->setObjectName("group-" + code);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(lineMargins);
    headerRow->setSpacing(tokens::space::regular);
    // A box made for a key that is still in `m_expanded` starts with its chevron open.
    auto* chevronIcon = new VelmoraIcon(chevron(m_expanded.contains(key)));
    auto* severity = new VelmoraBadge;
    auto* count = new VelmoraBadge;
    headerRow->addWidget(chevronIcon);
    headerRow->addWidget(severity);
    headerRow->addWidget(text(code, semibold()), 1);
    headerRow->addWidget(count);
    box->add(header);
    return {.code = code, .box = box, .header = header, .chevron = chevronIcon, .severity = severity,
            .needsAck = nullptr, .count = count, .listing = nullptr};
}

void ValidateTab::configureGroup(GroupBox& box, const FindingGroup& group)
{
    const bool error = group.severity == cv1::SEVERITY_ERROR;
    box.severity->configure({.text = error ? QStringLiteral("Error") : QStringLiteral("Warning"),
                             .tone = error ? VelmoraTone::danger : VelmoraTone::warning});
    box.count->configure({.text = formatCount(qint64(group.findings.size()))});
    auto* headerRow = static_cast<QHBoxLayout*>(box.header->layout());
    // The acknowledgement badge is placed just before the count badge.
    partIf(needsAcknowledgement(group), box.needsAck, [&] {
        auto* badge = new VelmoraBadge({.text = QStringLiteral("Needs acknowledgement"), .tone = VelmoraTone::warning});
        headerRow->insertWidget(headerRow->indexOf(box.count), badge);
        // Children in the order shown, for whatever walks them.
        box.count->raise();
        return badge;
    });
}

void ValidateTab::orderTabStops()
{
    // A group opened later joins the end of the window's focus chain; Tab
    // goes through the headers and open groups top to bottom all the same.
    QWidget* previous = nullptr;
    // Walks groups in display order, chaining each focusable header and open listing. For example,
    // with groups A (open) and B (closed), Tab goes A header, A rows, B header.
    for (const FindingGroup& group : m_groups) {
        const GroupBox box = m_boxes.value(groupKey(group));
        for (QWidget* next : {box.header.data(), static_cast<QWidget*>(box.listing.data())}) {
            if (!next || next->focusPolicy() == Qt::NoFocus)
                continue;
            if (previous)
                QWidget::setTabOrder(previous, next);
            previous = next;
        }
    }
}

FindingListing* ValidateTab::listing(const QString& code) const
{
    // Matches by code only. If a code exists under both severities, which box is found depends on
    // `QHash` iteration order.
    for (const GroupBox& group : m_boxes)
        if (group.code == code)
            return group.listing;
    return nullptr;
}

void ValidateTab::toggle(const QString& key)
{
    // `remove` returns false when the key was absent, so one line both closes an open group and
    // opens a closed one.
    if (!m_expanded.remove(key))
        m_expanded.insert(key);
    showRows(key);
    orderTabStops();
}

void ValidateTab::showRows(const QString& key)
{
    const auto box = m_boxes.find(key);
    if (box == m_boxes.end() || !box->box)
        return;
    const bool open = m_expanded.contains(key);
    box->chevron->configure(chevron(open));
    if (!open) {
        if (box->listing) {
            // Hidden at once so the rows vanish immediately, while the deletion is deferred to the
            // event loop.
            box->listing->hide();
            box->listing->deleteLater();
        }
        box->listing = nullptr;
        return;
    }
    // An already open group keeps its listing, along with its rows and focus.
    if (box->listing)
        return;
    const auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                    [&](const FindingGroup& g) { return groupKey(g) == key; });
    if (group == m_groups.end())
        return;
    // The callback checks `m_onOpen`, so an empty function makes clicking a finding do nothing.
    auto* listing = new FindingListing(findingRows(*group), [this](const QString& type, const QString& id) {
        if (m_onOpen)
            m_onOpen(type, id);
    });
    listing->setObjectName("findings-" + group->code);
    box->box->add(listing);
    box->listing = listing;
}

} // namespace quillane
