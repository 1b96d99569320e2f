#include "console/ui/channels/ChannelOrder.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillane;

namespace {

// Twelve channels whose names, bundles and carriage classes repeat, so that
// every column but "row" has ties; channel 7 has no name.
std::vector<cv1::Channel> catalogue()
{
    std::vector<cv1::Channel> list(12);
    for (int i = 0; i < int(list.size()); ++i) {
        cv1::Channel& c = list[size_t(i)];
        c.set_id("c" + std::to_string(i));
        c.mutable_technical()->set_row_index(11 - i);
        if (i != 7)
            c.mutable_profile()->set_display_name(i % 3 == 0 ? "News" : "Drama " + std::to_string(i % 4));
        c.mutable_profile()->set_carriage_class(cv1::CarriageClass(i % 3));
        if (i % 4 != 0)
            c.set_bundle_id("b" + std::to_string(i % 2));
        c.set_lcn(i % 5 == 0 ? 0 : 100 + i % 4);
    }
    return list;
}

// What the table's own sort gives for `rows`.
QList<int> sortedByKeys(const QList<ChannelRow>& rows, const VelmoraColumn<ChannelRow>& column, bool ascending)
{
    std::vector<VelmoraSortKey> keys;
    for (ChannelRow row : rows)
        keys.push_back(column.sortKey(row));
    return velmoraSortedOrder(keys, ascending);
}

QList<ChannelRow> rowsOf(const std::vector<cv1::Channel>& list, const std::vector<int>& positions)
{
    QList<ChannelRow> rows;
    for (int position : positions)
        rows.append(&list[size_t(position)]);
    return rows;
}

} // namespace

// Any subset of the list in list order, by any column in either direction,
// comes out as the table's stable sort of its keys would put it.
TEST(ChannelOrderTest, SubsetsComeOutAsTheTableSortsThem)
{
    const std::vector<cv1::Channel> list = catalogue();
    const QHash<QString, QString> labels{{"b0", "Zeta"}, {"b1", "Alpha"}};
    const QList<VelmoraColumn<ChannelRow>> columns = channelColumns(labels);
    const std::vector<std::vector<int>> subsets = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 3, 4, 7, 8, 11}, {5}, {}};
    ChannelOrder order;
    order.setList(list, 1, 1);
    for (const VelmoraColumn<ChannelRow>& column : columns) {
        if (!column.sortKey)
            continue;
        for (const bool ascending : {true, false}) {
            for (const std::vector<int>& subset : subsets) {
                SCOPED_TRACE(column.id.toStdString() + (ascending ? " up, " : " down, ") +
                             std::to_string(subset.size()) + " rows");
                const QList<ChannelRow> rows = rowsOf(list, subset);
                EXPECT_EQ(order.order(rows, column, ascending), sortedByKeys(rows, column, ascending));
            }
        }
    }
}

// The places are worked out again when the list changes in place (a new
// revision), and rows that are not the list's in its order are sorted.
TEST(ChannelOrderTest, FollowsTheListAndSortsForeignRows)
{
    std::vector<cv1::Channel> list = catalogue();
    const QList<VelmoraColumn<ChannelRow>> columns = channelColumns({});
    const VelmoraColumn<ChannelRow>& name = columns.at(2);
    ASSERT_EQ(name.id, "name");
    ChannelOrder order;
    order.setList(list, 1, 1);
    const QList<ChannelRow> all = rowsOf(list, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    const QList<int> before = order.order(all, name, true);
    ASSERT_EQ(before, sortedByKeys(all, name, true));

    list[0].mutable_profile()->set_display_name("Aardvark");
    order.setList(list, 2, 1);
    const QList<int> after = order.order(all, name, true);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, sortedByKeys(all, name, true));

    const QList<ChannelRow> reversed = rowsOf(list, {9, 4, 0});
    EXPECT_EQ(order.order(reversed, name, true), sortedByKeys(reversed, name, true));
    const cv1::Channel stranger = list[3];
    const QList<ChannelRow> foreign{&list[1], &stranger};
    EXPECT_EQ(order.order(foreign, name, false), sortedByKeys(foreign, name, false));
}
