#pragma once
// The rules behind the catalogue store's reads: the channel list's search and
// filters, the next free number of a bundle, and the numbers that placing
// several channels in a bundle hands out. Plain functions over the lists.

#include "wire/Wire.h"

#include <QString>

#include <optional>
#include <span>
#include <string>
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
