/*
 * Shows what a change means for subscribers as a vertical stack of parts: an access section when
 * there are access changes and, when the impact lists packages, a header, an optional usage note
 * and one section per package. configure is the single entry point, run by the constructor and
 * again on each update. It compares a serialized fingerprint of its inputs with the one last shown
 * and rebuilds every part only when they differ. The const section builders only create widgets,
 * each named under m_prefix, and configure swaps the new set into the layout.
 */
#include "console/ui/publish/ImpactView.h"

#include "console/ui/publish/PublishParts.h"
#include "console/ui/publish/PublishText.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/ServerText.h"
#include "kit/Badge.h"
#include "kit/List.h"
#include "wire/Text.h"

#include <QVBoxLayout>

namespace quillane {

using namespace publish;

namespace {

// The content as bytes: equal bytes, equal content (the messages hold no
// maps, so their encoding is stable).
std::string fingerprint(const ImpactView::AccessChanges& accessChanges, const cv1::Impact* impact)
{
    std::string bytes;
    for (const cv1::AccessChange& change : accessChanges) {
        const std::string one = change.SerializeAsString();
        // Each change is prefixed by its byte length, so two lists whose bytes run together the
        // same way but split differently do not collide; a 5-byte change adds "5:" and then its 5
        // bytes.
        bytes += std::to_string(one.size()) + ':' + one;
    }
    // Appended piece by piece: GCC 12 warns (-Wrestrict, falsely) about the
    // copy that "|" + std::string makes when inlined.
    if (impact) {
        // A present impact adds '|' plus its bytes while a null one adds '-', so a null impact and
        // an empty impact give different fingerprints.
        bytes += '|';
        bytes += impact->SerializeAsString();
    } else {
        bytes += '-';
    }
    return bytes;
}

} // namespace

QString ImpactView::channelList(const QStringList& names)
{
    return quillane::channelList(names);
}

ImpactView::ImpactView(const AccessChanges& accessChanges, const cv1::Impact* impact, const QString& keyPrefix,
                       QWidget* parent)
    : QWidget(parent), m_prefix(keyPrefix), m_layout(new QVBoxLayout(this))
{
    setObjectName(keyPrefix);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(tokens::space::regular);
    configure(accessChanges, impact);
}

void ImpactView::configure(const AccessChanges& accessChanges, const cv1::Impact* impact)
{
    std::string shown = fingerprint(accessChanges, impact);
    // m_shown starts empty, so the first call always builds; after that, equal bytes leave the
    // current parts in place.
    if (m_shown == shown)
        return;
    m_shown = std::move(shown);
    // The lines are plain text without a focus or a selection of their own:
    // another impact is laid out afresh.
    QList<QWidget*> parts;
    if (!accessChanges.empty())
        parts.append(accessSection(accessChanges));
    // An impact without packages shows nothing at all, not even its header or usage note.
    if (impact && !impact->packages().empty()) {
        parts.append(header(*impact));
        if (!impact->usage_note().empty())
            parts.append(text(qs(impact->usage_note()), {VelmoraTextRole::caption}, m_prefix + "-note"));
        for (const cv1::PackageImpact& package : impact->packages())
            parts.append(packageSection(package, impact->usage_known()));
    }
    // m_parts holds QPointers, so a part already destroyed comes back null, which drop ignores;
    // the new list then takes the old parts' place in the layout.
    for (QWidget* old : std::as_const(m_parts))
        drop(old);
    kitchildren::replace(m_layout, m_parts, parts);
}

QWidget* ImpactView::accessSection(const AccessChanges& accessChanges) const
{
    // The title carries the count, e.g. three changes give "Changes what subscribers can watch
    // (3)".
    auto* section = new VelmoraSection({.title = QStringLiteral("Changes what subscribers can watch (")
                                                  + formatCount(qint64(accessChanges.size())) + QLatin1Char(')')});
    QList<QWidget*> lines;
    for (const cv1::AccessChange& change : accessChanges)
        lines.append(padded(text(serverSentence(change.message()), {},
                                 m_prefix + "-access-" + qs(change.code()) + "-" + qs(change.object_id()))));
    section->setChildren(lines);
    return section;
}

QWidget* ImpactView::header(const cv1::Impact& impact) const
{
    QList<QWidget*> header{text(QStringLiteral("Impact"), {VelmoraTextRole::headline})};
    // With usage known, a caption names the as-of time, or sorvane-activation when no time is set;
    // without it, a warning badge stands in.
    if (impact.usage_known()) {
        header.append(text(impact.has_usage_as_of()
                               ? QStringLiteral("device counts as of ") + formatTime(impact.usage_as_of())
                               : QStringLiteral("device counts from sorvane-activation"),
                           {VelmoraTextRole::caption}, m_prefix + "-asof"));
    } else {
        header.append(new VelmoraBadge({.text = QStringLiteral("device counts unavailable"),
                                        .tone = VelmoraTone::warning}));
    }
    return row(header);
}

QWidget* ImpactView::packageSection(const cv1::PackageImpact& package, bool usageKnown) const
{
    const QString id = m_prefix + "-" + qs(package.package_id());
    auto* section = new VelmoraSection(
        {.title = QStringLiteral("Package ") + isolatedNameOr(package.label(), package.package_id())});
    QList<QWidget*> lines;
    // Each change line places the word, then the count coloured by the role, then the channel
    // names; index 2, the channel list, takes the spare width, and the word and count do not wrap,
    // so only the list does.
    auto changeLine = [&](const QString& word, const google::protobuf::RepeatedPtrField<std::string>& list,
                          VelmoraRole colour, const QString& suffix) {
        auto* count = text(formatCount(list.size()), semibold(colour));
        count->setWordWrap(false);
        auto* label = text(word, semibold());
        label->setWordWrap(false);
        QWidget* line = row({label, count, text(channelList(names(list)))}, 2, tokens::space::tight);
        line->setObjectName(id + suffix);
        lines.append(line);
    };
    // A side with no channels gets no line at all.
    if (!package.channels_gained().empty())
        changeLine(QStringLiteral("Gains "), package.channels_gained(), VelmoraRole::success, "-gained");
    if (!package.channels_lost().empty())
        changeLine(QStringLiteral("Loses "), package.channels_lost(), VelmoraRole::danger, "-lost");
    // A device line is always present, as counts when usage is known or as a plain unknown line
    // otherwise; both carry the name id + "-holders".
    lines.append(usageKnown ? devices(package, id)
                            : text(QStringLiteral("Devices holding it: unknown (device counts unavailable)"),
                                   {VelmoraTextRole::secondary}, id + "-holders"));
    if (QWidget* line = revenue(package, id))
        lines.append(line);
    // Padding wraps each line after its name is set, so the object name stays on the inner widget.
    for (QWidget*& line : lines)
        line = padded(line);
    section->setChildren(lines);
    return section;
}

QWidget* ImpactView::devices(const cv1::PackageImpact& package, const QString& id) const
{
    // The first line gives the package totals across the three holder states; one indented caption
    // per operator follows, named by the operator id.
    QList<QWidget*> devices{text(formatCount(package.holders_active()) + " active, "
                                     + formatCount(package.holders_suspended()) + " suspended, "
                                     + formatCount(package.holders_dormant()) + " dormant devices hold it",
                                 semibold())};
    for (const cv1::HolderCount& holder : package.holders()) {
        devices.append(text(isolatedName(holder.operator_id()) + ": " + formatCount(holder.active()) + " active, "
                                + formatCount(holder.suspended()) + " suspended, "
                                + formatCount(holder.dormant()) + " dormant",
                            {VelmoraTextRole::caption}, id + "-op-" + qs(holder.operator_id())));
        devices.last()->setContentsMargins(tokens::space::large, 0, 0, 0);
    }
    QWidget* box = column(devices, tokens::screen::listGap);
    box->setObjectName(id + "-holders");
    return box;
}

QWidget* ImpactView::revenue(const cv1::PackageImpact& package, const QString& id) const
{
    // A positive amount is shown alongside the suggested price and active holder count it is set
    // against, all in the danger colour.
    if (package.revenue_at_risk_centavos() > 0)
        return text(QStringLiteral("Revenue at risk: ") + formatPhp(package.revenue_at_risk_centavos())
                        + " a month (" + formatPhp(package.suggested_price_centavos()) + " x "
                        + formatCount(package.holders_active()) + " active)",
                    {VelmoraTextRole::body, VelmoraRole::danger}, id + "-revenue");
    // With no amount at risk, only a package that loses channels and has no price gets an
    // explanatory caption; any other returns null, which packageSection skips.
    if (!package.channels_lost().empty() && !package.has_price())
        return text(QStringLiteral("Revenue at risk: not shown, the package has no suggested price"),
                    {VelmoraTextRole::caption}, id + "-revenue");
    return nullptr;
}

} // namespace quillane
