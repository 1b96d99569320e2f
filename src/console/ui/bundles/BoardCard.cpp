/*
 * Pure helpers for the bundles board: range checks of a number against a bundle, a card's name,
 * the texts of drag pills and column subtitles, and the order of cards inside a bundle. None of
 * them holds state. BoardCard::of copies a channel's id, number and name into a card.
 */
#include "console/ui/bundles/BoardCard.h"

#include "console/ui/bundles/BundleSupport.h"
#include "console/ui/widgets/CatalogText.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/ServerText.h"

namespace quillane {

bool isOutOfRange(qint64 lcn, const std::optional<cv1::Bundle>& bundle)
{
    // A number of 0 or below means the channel has no number, so it is never out of range.
    if (!bundle || lcn <= 0)
        return false;
    // An lcn_end of 0 means the range has no upper end. For 100–199, both 99 and 200 are out and
    // 150 is in. For 100 with end 0, only numbers below 100 are out.
    return lcn < bundle->lcn_start() || (bundle->lcn_end() != 0 && lcn > bundle->lcn_end());
}

bool isOutOfRange(const cv1::Channel& channel, const std::optional<cv1::Bundle>& bundle)
{
    return isOutOfRange(channel.lcn(), bundle);
}

QString cardName(const cv1::Channel& channel)
{
    return isolatedNameOr(channel.profile().display_name(), channel.id());
}

QString pillText(const QStringList& payload, const QString& name)
{
    // An empty payload also takes the count form.
    return payload.size() == 1 ? name : formatCount(payload.size()) + QStringLiteral(" channels");
}

QString bundleSubtitle(const cv1::Bundle& bundle)
{
    const QString dot = QStringLiteral("  ·  ");
    // Start 100 with end 0 reads "LCN 100-open".
    const QString end = bundle.lcn_end() == 0 ? QStringLiteral("open") : QString::number(bundle.lcn_end());
    // A price of 0 centavos reads "no price".
    const QString price = bundle.price_centavos() != 0
                              ? formatPhp(bundle.price_centavos()) + QStringLiteral(" / sub / month")
                              : QStringLiteral("no price");
    return bundleKindText(bundle.kind()) + dot + QStringLiteral("LCN ") + QString::number(bundle.lcn_start())
           + QLatin1Char('-') + end + dot + price;
}

QString unbundledSubtitle(qsizetype count)
{
    return countText(count, u"channel", u"channels");
}

// Numbered channels come first, sorted by number, and unnumbered ones follow. Numbers 5, 0 and 3
// order as 3, 5, then 0. Equal numbers, or two unnumbered channels, fall back to comparing ids.
bool planOrderLess(const cv1::Channel* a, const cv1::Channel* b)
{
    const bool aNumbered = a->lcn() > 0;
    const bool bNumbered = b->lcn() > 0;
    if (aNumbered != bNumbered)
        return aNumbered;
    if (aNumbered && a->lcn() != b->lcn())
        return a->lcn() < b->lcn();
    return a->id() < b->id();
}

// --- card ---

BoardCard BoardCard::of(const cv1::Channel& channel)
{
    return {.id = qs(channel.id()), .lcn = channel.lcn(), .name = cardName(channel)};
}

} // namespace quillane
