/*
 * Caches each channel's position in the whole list sorted stably, one cache per column and sort
 * direction, and uses it to order a filtered subset by one pass over the list instead of a
 * comparison sort. setList must be given the current list before order() is called; it drops the
 * cache when the list's address, size or either revision changes. Rows not in the list, or not in
 * list order, fall back to sorting their own keys.
 */
#include "console/ui/channels/ChannelOrder.h"

namespace quillane {

void ChannelOrder::setList(std::span<const cv1::Channel> list, quint64 channelsRevision, quint64 bundlesRevision)
{
    if (list.data() == m_list.data() && list.size() == m_list.size() && channelsRevision == m_channelsRevision &&
        bundlesRevision == m_bundlesRevision)
        return;
    m_list = list;
    m_channelsRevision = channelsRevision;
    m_bundlesRevision = bundlesRevision;
    m_places.clear();
}

const std::vector<int>& ChannelOrder::placesFor(const VelmoraColumn<ChannelRow>& column, bool ascending)
{
    for (const Places& places : m_places) {
        if (places.column == column.id && places.ascending == ascending)
            return places.place;
    }
    std::vector<VelmoraSortKey> keys;
    keys.reserve(m_list.size());
    for (const cv1::Channel& channel : m_list)
        keys.push_back(column.sortKey(&channel));
    const QList<int> sorted = velmoraSortedOrder(keys, ascending);
    Places places{column.id, ascending, std::vector<int>(m_list.size())};
    // Inverts the sorted order: for keys c, a, b ascending, sorted is 1, 2, 0, so place becomes 2,
    // 0, 1.
    for (int at = 0; at < int(sorted.size()); ++at)
        places.place[size_t(sorted[at])] = at;
    m_places.push_back(std::move(places));
    return m_places.back().place;
}

bool ChannelOrder::inList(const QList<ChannelRow>& rows) const
{
    const cv1::Channel* previous = nullptr;
    for (ChannelRow row : rows) {
        // Rows must lie inside the list at strictly increasing addresses; an empty rows list
        // passes.
        if (row < m_list.data() || row >= m_list.data() + m_list.size() || (previous && row <= previous))
            return false;
        previous = row;
    }
    return true;
}

QList<int> ChannelOrder::order(const QList<ChannelRow>& rows, const VelmoraColumn<ChannelRow>& column, bool ascending)
{
    if (!inList(rows)) {
        // Not rows of the list in its order: sorted by their keys.
        std::vector<VelmoraSortKey> keys;
        keys.reserve(size_t(rows.size()));
        for (ChannelRow row : rows)
            keys.push_back(column.sortKey(row));
        return velmoraSortedOrder(keys, ascending);
    }
    // A subset of the list in list order keeps, sorted stably, the order its
    // channels have in the whole list sorted stably.
    const std::vector<int>& place = placesFor(column, ascending);
    // Slot p holds the index in rows of the channel that goes p-th, or -1. Reading the slots in
    // order gives the rows in sorted order.
    m_slots.assign(m_list.size(), -1);
    for (int i = 0; i < int(rows.size()); ++i)
        m_slots[size_t(place[size_t(rows[i] - m_list.data())])] = i;
    QList<int> order;
    order.reserve(rows.size());
    for (const int row : m_slots) {
        if (row >= 0)
            order.append(row);
    }
    return order;
}

} // namespace quillane
