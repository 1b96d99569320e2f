/*
 * Builds the channel table's columns. Each column pairs a cell (text and, for carriage and status,
 * a tone) with a sort key for one channel row. Rows are pointers to channels. The bundle column
 * reads its labels from a copy of the map captured in its lambdas, so later changes to the
 * caller's map are not seen. Enum values outside the listed cases show "Not set" or "-".
 */
#include "console/ui/channels/ChannelColumns.h"

#include "console/ui/widgets/ServerText.h"
#include "wire/Text.h"

namespace quillane {

namespace {

// Unnumbered channels sort after every numbered one in ascending order.
constexpr qint64 noLcnSortKey = qint64(1) << 30;

// Only the cell uses this text. The name column sorts on the raw display name.
QString nameOf(const cv1::Channel& channel)
{
    return isolatedNameOr(channel.profile().display_name(), channel.id());
}

VelmoraCell carriageCell(int carriage)
{
    // The sort key is the raw enum value, so carriage sorts in enum order, not by label.
    switch (carriage) {
    case cv1::CARRIAGE_CLASS_MUST_CARRY:
        return {QStringLiteral("Must-carry"), VelmoraTone::accent};
    case cv1::CARRIAGE_CLASS_FREE:
        return {QStringLiteral("Free"), VelmoraTone::success};
    case cv1::CARRIAGE_CLASS_PAY:
        return {QStringLiteral("Pay"), VelmoraTone::warning};
    default:
        return {QStringLiteral("Not set"), VelmoraTone::neutral};
    }
}

VelmoraCell statusCell(int status)
{
    // Status also sorts by its raw enum value, not by the label shown here.
    switch (status) {
    case cv1::CHANNEL_STATUS_REQUESTED:
        return {QStringLiteral("Requested"), VelmoraTone::neutral};
    case cv1::CHANNEL_STATUS_ON_AIR:
        return {QStringLiteral("On air"), VelmoraTone::success};
    case cv1::CHANNEL_STATUS_SUSPENDED:
        return {QStringLiteral("Suspended"), VelmoraTone::warning};
    case cv1::CHANNEL_STATUS_RETIRED:
        return {QStringLiteral("Retired"), VelmoraTone::danger};
    default:
        return {QStringLiteral("Not set"), VelmoraTone::neutral};
    }
}

} // namespace

QList<VelmoraColumn<ChannelRow>> channelColumns(QHash<QString, QString> bundleLabels)
{
    using C = ChannelRow;
    // LCN 0 means unnumbered. It shows "-" and sorts with the key 1 << 30 = 1073741824, which is
    // above any LCN smaller than that.
    return {
        {.id = "row", .label = "Row",
         .cell = [](C c) { return VelmoraCell(QString::number(c->technical().row_index())); },
         .sortKey = [](C c) { return VelmoraSortKey(qint64(c->technical().row_index())); }, .width = 54,
         .align = VelmoraAlign::end},
        {.id = "lcn", .label = "LCN",
         .cell = [](C c) { return VelmoraCell(c->lcn() == 0 ? QStringLiteral("-") : QString::number(c->lcn())); },
         .sortKey = [](C c) { return VelmoraSortKey(c->lcn() == 0 ? noLcnSortKey : qint64(c->lcn())); },
         .width = 54, .align = VelmoraAlign::end},
        {.id = "name", .label = "Name", .cell = [](C c) { return VelmoraCell(nameOf(*c)); },
         .sortKey = [](C c) { return VelmoraSortKey(qs(c->profile().display_name())); }, .flex = 3,
         .minWidth = 160},
        {.id = "bundle", .label = "Bundle",
         .cell =
             [bundleLabels](C c) {
                 // An empty bundle id shows "Unbundled", not a lookup.
                 if (c->bundle_id().empty())
                     return VelmoraCell(QStringLiteral("Unbundled"));
                 const QString id = qs(c->bundle_id());
                 // An id missing from the map shows the raw id itself.
                 return VelmoraCell(bundleLabels.value(id, id));
             },
         .sortKey =
             [bundleLabels](C c) {
                 // Unbundled channels and unknown ids share the "~" key, so they sort together
                 // even though their cells differ ("Unbundled" versus the raw id).
                 const auto found = bundleLabels.constFind(qs(c->bundle_id()));
                 return VelmoraSortKey(c->bundle_id().empty() || found == bundleLabels.cend() ? QStringLiteral("~")
                                                                                               : *found);
             },
         .flex = 2, .minWidth = 100},
        {.id = "carriage", .label = "Carriage", .cell = [](C c) { return carriageCell(c->profile().carriage_class()); },
         .sortKey = [](C c) { return VelmoraSortKey(qint64(c->profile().carriage_class())); }, .width = 100},
        {.id = "status", .label = "Status", .cell = [](C c) { return statusCell(c->profile().status()); },
         .sortKey = [](C c) { return VelmoraSortKey(qint64(c->profile().status())); }, .width = 90},
        {.id = "def", .label = "SD/HD",
         .cell =
             [](C c) {
                 // An unset or unlisted definition shows "-". Sorting uses the raw enum value.
                 switch (c->technical().definition()) {
                 case cv1::SOURCE_DEFINITION_HD:
                     return VelmoraCell(QStringLiteral("HD"));
                 case cv1::SOURCE_DEFINITION_SD:
                     return VelmoraCell(QStringLiteral("SD"));
                 default:
                     return VelmoraCell(QStringLiteral("-"));
                 }
             },
         .sortKey = [](C c) { return VelmoraSortKey(qint64(c->technical().definition())); }, .width = 56},
        {.id = "encoder", .label = "Encoder",
         .cell =
             [](C c) {
                 // An empty host shows "-", but its sort key is the empty string.
                 const std::string& host = c->technical().encoder_host();
                 return VelmoraCell(host.empty() ? QStringLiteral("-") : boundedText(std::string_view(host)));
             },
         .sortKey = [](C c) { return VelmoraSortKey(qs(c->technical().encoder_host())); }, .flex = 2,
         .minWidth = 100},
    };
}

} // namespace quillane
