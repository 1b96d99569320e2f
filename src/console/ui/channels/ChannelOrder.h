#pragma once
// Each channel's place in its list sorted by a table column, worked out
// once per list and column: the rows a search leaves are then put in that
// order by their places, with no sort key made and nothing compared.

#include "console/ui/channels/ChannelColumns.h"

#include <QList>
#include <QString>

#include <span>
#include <vector>

namespace quillane {

class ChannelOrder {
public:
    // The list the rows point into, and the revisions of it and of what the
    // columns' sort keys read besides (the bundles' labels); the places are
    // worked out again when either changed.
    void setList(std::span<const cv1::Channel> list, quint64 channelsRevision, quint64 bundlesRevision);

    // The shown order of `rows` sorted by `column`, as the table would sort
    // them by its sort key (a stable sort, in either direction). `rows` point
    // into the list in list order, as the store's filter gives them.
    QList<int> order(const QList<ChannelRow>& rows, const VelmoraColumn<ChannelRow>& column, bool ascending);

private:
    // place[i]: where channel i of the list goes when it is sorted.
    struct Places {
        QString column;
        bool ascending = true;
        std::vector<int> place;
    };

    const std::vector<int>& placesFor(const VelmoraColumn<ChannelRow>& column, bool ascending);
    bool inList(const QList<ChannelRow>& rows) const;

    std::span<const cv1::Channel> m_list;
    quint64 m_channelsRevision = 0;
    quint64 m_bundlesRevision = 0;
    // One entry per column and direction sorted by since the list changed.
    std::vector<Places> m_places;
    std::vector<int> m_slots; // reused: rows by place
};

} // namespace quillane
