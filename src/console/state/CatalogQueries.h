#pragma once
// The rules behind the catalogue store's reads: the channel list's search and
// filters, the next free number of a bundle, and the numbers that placing
// several channels in a bundle hands out. Plain functions over the lists.

#include "wire/Wire.h"

#include <QString>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillane {

// The filters of the channels list as the store keeps them.
struct ChannelFilters {
    QString text; // as typed: trimmed and lower-cased when matched
    bool unbundledOnly = false;
    std::optional<cv1::CarriageClass> carriage;
    std::optional<QString> bundle; // a bundle id
};

// The filters prepared once for a pass over the whole list.
class ChannelMatcher {
public:
    explicit ChannelMatcher(const ChannelFilters& filters);

    // In this order: the bundle-less flag, the carriage class, the bundle and
    // the search text (in the lower-cased id, display name or short name).
    bool matches(const cv1::Channel& channel) const;
    // The same without the search text.
    bool passesFlags(const cv1::Channel& channel) const;
    // The search text as matched: trimmed, lower case.
    const QString& needle() const { return m_needle; }

private:
    bool containsText(const std::string& field) const;

    bool m_unbundledOnly;
    std::optional<int> m_carriage;
    std::optional<std::string> m_bundle;
    QString m_needle; // trimmed, lower case
    std::string m_asciiNeedle; // the same, when it is plain ASCII
    bool m_asciiOnly = false;
    mutable std::string m_scratch; // one field, lower-cased
};

// The search text of a channel list, lower-cased once for many searches:
// per channel its id, display name and short name, each lower-cased as
// ChannelMatcher does it, in UTF-8, separated by NUL bytes.
class ChannelSearchIndex {
public:
    explicit ChannelSearchIndex(std::span<const cv1::Channel> channels);

    size_t size() const { return m_ends.size(); }
    std::string_view text(size_t position) const
    {
        const size_t begin = position == 0 ? 0 : m_ends[position - 1];
        return std::string_view(m_text).substr(begin, m_ends[position] - begin);
    }

private:
    std::string m_text;
    std::vector<size_t> m_ends;
};

// The positions of the channels that pass `filters`, ascending: exactly
// those ChannelMatcher accepts, with the search text looked up in `index`
// (made from the same list). With `among`, only those positions (ascending)
// are tried: the answer of filters that these ones narrow.
std::vector<quint32> matchingPositions(std::span<const cv1::Channel> channels, const ChannelSearchIndex& index,
                                       const ChannelFilters& filters, const std::vector<quint32>* among = nullptr);

// Whether every channel that passes `narrower` passes `wider` too: the same
// flags, and a search text that holds the wider one.
bool narrows(const ChannelFilters& narrower, const ChannelFilters& wider);

// The lowest number from the bundle's start up to its end (start + 100000
// for an open range) that no channel of the catalogue holds; none when every
// one is held.
std::optional<qint64> nextFreeLcn(std::span<const cv1::Channel> catalogue, const cv1::Bundle& bundle);

// The numbers that placing `moving` in `bundle`, in that order, hands out:
// from `startLcn` (or the bundle's start), skipping numbers held by channels
// that do not move. Without `startLcn` the numbers stop at the end of a
// closed range; `rangeFull` then says that the channel after the last number
// does not fit.
struct AssignmentPlan {
    std::vector<qint64> numbers;
    bool rangeFull = false;
};

AssignmentPlan planAssignments(std::span<const cv1::Channel> catalogue,
                               std::span<const cv1::Channel> moving,
                               const cv1::Bundle& bundle, std::optional<qint64> startLcn);

// How a channel is named in messages: its display name, or its id when it
// has none.
QString channelName(const cv1::Channel& channel);

// "The LCN range of Films (300 to 399) is full."
QString rangeFullMessage(const cv1::Bundle& bundle);

} // namespace quillane
