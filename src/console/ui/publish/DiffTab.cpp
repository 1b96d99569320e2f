/*
 * Shows the store's diff. While the store is gone or holds no diff, the frame shows a waiting
 * state. Otherwise refresh compares the diff revision and the stale flag with what it last built,
 * and only when either differs does it reconfigure the parts above the listing and ask the listing
 * to sync. The baseline label and the listing are made once and kept by the frame. The stale
 * banner, the impact view and the empty note come from bannerIf and partIf, and live in QPointer
 * fields between refreshes.
 */
#include "console/ui/publish/DiffTab.h"

#include "console/ui/publish/DiffListing.h"
#include "console/ui/publish/ImpactView.h"
#include "console/ui/widgets/Format.h"

namespace quillane {

using namespace publish;

DiffTab::DiffTab(PublishStore* store, QWidget* parent)
    : QWidget(parent), m_store(store), m_frame(this)
{
    setObjectName(QStringLiteral("diff-tab"));
    m_baseline = m_frame.keep(text(QString(), {VelmoraTextRole::secondary}, QStringLiteral("diff-baseline")));
    m_listing = m_frame.keep(new DiffListing(store));
    refresh();
}

void DiffTab::refresh()
{
    if (!m_store || !m_store->diff()) {
        // Cleared so that the next diff to arrive is built again, even one with the revision last
        // shown.
        m_built.reset();
        m_frame.showWaiting(m_store, QStringLiteral("Loading…"));
        return;
    }
    // Busy notifications leave the tab alone; another diff or a change of
    // the stale flag configures the lines above the changes, and the
    // changes are laid out again only for another diff.
    const Built built{m_store->diffRevision(), m_store->stale()};
    if (m_built == built)
        return;
    m_built = built;
    showDiff(*m_store->diff());
    // The listing lays out again only when the revision differs, so a change of the stale flag
    // alone keeps its layout.
    m_listing->sync();
}

void DiffTab::showDiff(const cv1::DiffResponse& diff)
{
    m_baseline->setText(diff.has_baseline_at() ? QStringLiteral("Compared with the last import or export, ")
                                                     + formatTime(diff.baseline_at()) + QLatin1Char('.')
                                               : QStringLiteral("No baseline yet."));
    QList<QWidget*> parts{m_baseline};
    const std::optional<QString> stale =
        m_store->stale() ? std::optional<QString>(QStringLiteral("The catalogue changed after this diff. Press "
                                                                 "Validate to load the new change set."))
                         : std::nullopt;
    if (auto* banner = bannerIf(stale, m_stale, VelmoraTone::warning, QStringLiteral("diff-stale")))
        parts.append(banner);
    const cv1::Impact* impact = diff.has_impact() ? &diff.impact() : nullptr;
    // The impact view is wanted when there are access changes or the impact lists packages; an
    // impact with no packages and no access changes shows nothing.
    const bool showsImpact = !diff.access_changes().empty() || (impact && !impact->packages().empty());
    if (auto* view = partIf(showsImpact, m_impact, [&] {
            return new ImpactView(diff.access_changes(), impact, QStringLiteral("impact"));
        })) {
        view->configure(diff.access_changes(), impact);
        parts.append(view);
    }
    if (auto* none = partIf(diff.changes().empty(), m_noChanges,
                            [] { return text(QStringLiteral("No changes."), {}, QStringLiteral("diff-empty")); }))
        parts.append(none);
    // The listing always comes last, also under "No changes.", where it lays out zero changes.
    parts.append(m_listing);
    m_frame.showParts(parts);
}

} // namespace quillane
