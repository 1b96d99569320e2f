/*
 * Filters the channel list and hands out channel numbers, as plain functions over spans of
 * channels. ChannelMatcher prepares the filters once and tests one channel at a time.
 * ChannelSearchIndex lower-cases every searchable field once. matchingPositions combines the two,
 * using the index when the needle allows a byte search and the matcher otherwise. narrows tells
 * when one filter's answer can be searched inside another's. nextFreeLcn and planAssignments
 * compute the numbers of a bundle's range from the lcn values the catalogue already holds.
 */
#include "console/state/CatalogQueries.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace quillane {

namespace {

bool isAscii(std::string_view text)
{
    // A byte is ASCII exactly when it is below 0x80. Every byte of a multi-byte UTF-8 sequence has
    // bit 7 set, so a single byte at or above 0x80 means the text is not plain ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
}

// Appends `field` lower-cased as ChannelMatcher::containsText compares it.
void appendLowered(std::string& out, const std::string& field)
{
    if (isAscii(field)) {
        // The arithmetic below lower-cases without a branch. For 'Q', c - 'A' = 16 < 26, so 32 is
        // added, giving 'q'. For '[', c - 'A' = 26, so the byte stays. For bytes below 'A', the
        // unsigned subtraction wraps to a huge value, so they also stay.
        for (const char c : field)
            out.push_back(char(c + char(unsigned((unsigned char)c - 'A') < 26u) * ('a' - 'A')));
    } else {
        // A field with any non-ASCII byte takes Qt's case mapping. Its lower case may differ in
        // byte length, so each channel's slice in the index is measured by m_ends, not by the raw
        // sizes.
        out += utf8(qs(field).toLower());
    }
}

// The needle in UTF-8, when a byte search finds exactly what a search of
// the UTF-16 text finds: no NUL (the index's separator) and nothing that
// UTF-8 cannot carry (a lone surrogate).
std::optional<std::string> byteNeedle(const QString& needle)
{
    std::string bytes = utf8(needle);
    // Converting the needle back must give the same QString. A lone surrogate fails that round
    // trip, and the byte search then falls back to the matcher. Rejecting NUL keeps any match
    // inside one field, so it can never span two.
    if (bytes.find('\0') != std::string::npos || qs(bytes) != needle)
        return std::nullopt;
    return bytes;
}

} // namespace

ChannelMatcher::ChannelMatcher(const ChannelFilters& filters)
    : m_unbundledOnly(filters.unbundledOnly)
    , m_needle(filters.text.trimmed().toLower())
{
    if (filters.carriage)
        m_carriage = int(*filters.carriage);
    if (filters.bundle)
        m_bundle = utf8(*filters.bundle);
    const std::string needle = utf8(m_needle);
    // m_asciiOnly records whether the needle can ever be found in an all-ASCII field. When it is
    // false, containsText answers false for such fields without searching.
    if (isAscii(needle)) {
        m_asciiOnly = true;
        m_asciiNeedle = needle;
    }
}

bool ChannelMatcher::passesFlags(const cv1::Channel& channel) const
{
    if (m_unbundledOnly && !channel.bundle_id().empty())
        return false;
    if (m_carriage && int(channel.profile().carriage_class()) != *m_carriage)
        return false;
    return !m_bundle || channel.bundle_id() == *m_bundle;
}

bool ChannelMatcher::matches(const cv1::Channel& channel) const
{
    if (!passesFlags(channel))
        return false;
    if (m_needle.isEmpty())
        return true;
    return containsText(channel.id()) || containsText(channel.profile().display_name())
        || containsText(channel.profile().short_name());
}

bool ChannelMatcher::containsText(const std::string& field) const
{
    // The list is filtered on every read, over every channel, and most names
    // are plain ASCII. There, lower-casing byte by byte is the Unicode
    // mapping, and a needle with other letters cannot occur. Anything else
    // takes Qt's full case mapping.
    m_scratch.resize(field.size());
    char* lowered = m_scratch.data();
    unsigned char seen = 0;
    for (size_t i = 0; i < field.size(); ++i) {
        const unsigned char c = (unsigned char)field[i];
        seen |= c;
        // The same branch-free lower-casing as appendLowered. Bytes at or above 0x80 land outside
        // the 26-letter window, so they are copied unchanged.
        lowered[i] = char(c + (unsigned char)(unsigned(c - 'A') < 26u) * ('a' - 'A'));
    }
    // seen is the OR of every byte. It stays below 0x80 only when no byte had bit 7 set, which
    // means the whole field is ASCII.
    const bool ascii = seen < 0x80;
    if (ascii)
        return m_asciiOnly && m_scratch.find(m_asciiNeedle) != std::string::npos;
    return qs(field).toLower().contains(m_needle);
}

ChannelSearchIndex::ChannelSearchIndex(std::span<const cv1::Channel> channels)
{
    m_ends.reserve(channels.size());
    size_t bytes = 0;
    for (const cv1::Channel& channel : channels)
        bytes += channel.id().size() + channel.profile().display_name().size() + channel.profile().short_name().size() + 2;
    // One eighth of extra room, for fields whose Qt lower case takes more bytes than the original.
    m_text.reserve(bytes + bytes / 8);
    for (const cv1::Channel& channel : channels) {
        appendLowered(m_text, channel.id());
        m_text.push_back('\0');
        appendLowered(m_text, channel.profile().display_name());
        m_text.push_back('\0');
        appendLowered(m_text, channel.profile().short_name());
        m_ends.push_back(m_text.size());
    }
}

std::vector<quint32> matchingPositions(std::span<const cv1::Channel> channels, const ChannelSearchIndex& index,
                                       const ChannelFilters& filters, const std::vector<quint32>* among)
{
    const ChannelMatcher matcher(filters);
    const std::optional<std::string> needle =
        matcher.needle().isEmpty() ? std::optional<std::string>() : byteNeedle(matcher.needle());
    // The index is used only for a byte-searchable needle and only when it has one entry per
    // channel. Otherwise, or for an empty needle, each channel goes through matcher.matches.
    const bool indexed = needle && index.size() == channels.size();
    const auto passes = [&](quint32 position) {
        const cv1::Channel& channel = channels[position];
        if (!indexed)
            return matcher.matches(channel);
        return matcher.passesFlags(channel) && index.text(position).find(*needle) != std::string_view::npos;
    };
    std::vector<quint32> result;
    if (among) {
        for (const quint32 position : *among) {
            // Positions from `among` that lie past the end of the list are skipped, not read.
            if (position < channels.size() && passes(position))
                result.push_back(position);
        }
    } else {
        result.reserve(channels.size());
        for (quint32 position = 0; position < channels.size(); ++position) {
            if (passes(position))
                result.push_back(position);
        }
    }
    return result;
}

bool narrows(const ChannelFilters& narrower, const ChannelFilters& wider)
{
    // An empty wider text is contained in any text. For example, the filters "bb" narrow "b", and
    // anything narrows "" as long as the flags are the same.
    return narrower.unbundledOnly == wider.unbundledOnly && narrower.carriage == wider.carriage
        && narrower.bundle == wider.bundle
        && narrower.text.trimmed().toLower().contains(wider.text.trimmed().toLower());
}

std::optional<qint64> nextFreeLcn(std::span<const cv1::Channel> catalogue, const cv1::Bundle& bundle)
{
    const qint64 start = bundle.lcn_start();
    // A closed range is used as given. An lcn_end of 0 stands for an open range: start 300 then
    // gives end 100300.
    const qint64 end = bundle.lcn_end() != 0 ? qint64(bundle.lcn_end()) : start + 100000;
    if (end < start)
        return std::nullopt;
    // Each held candidate is held by a different channel, so one of the first
    // (number of channels + 1) candidates is free: no need to look further.
    const qint64 span = std::min<qint64>(end - start + 1, qint64(catalogue.size()) + 1);
    // The candidate count is capped. For a range of 300 to 399 and a catalogue of 5 channels, span
    // = min(100, 6) = 6, so only 300 to 305 are tracked.
    std::vector<bool> held(size_t(span), false);
    for (const cv1::Channel& channel : catalogue) {
        const qint64 lcn = channel.lcn();
        // Channels with lcn 0 or below hold no number. Numbers outside the tracked window cannot
        // change the answer.
        if (lcn > 0 && lcn >= start && lcn - start < span)
            held[size_t(lcn - start)] = true;
    }
    const auto firstFree = std::find(held.begin(), held.end(), false);
    if (firstFree == held.end())
        return std::nullopt;
    // For example, with 300, 301 and 303 held, the flags read T T F T F F, so the answer is 300 +
    // 2 = 302.
    return start + (firstFree - held.begin());
}

AssignmentPlan planAssignments(std::span<const cv1::Channel> catalogue,
                               std::span<const cv1::Channel> moving,
                               const cv1::Bundle& bundle, std::optional<qint64> startLcn)
{
    std::unordered_set<std::string_view> movingIds;
    for (const cv1::Channel& channel : moving)
        movingIds.insert(channel.id());
    // Numbers held by the moving channels count as free.
    std::unordered_set<qint64> used;
    used.reserve(catalogue.size());
    for (const cv1::Channel& channel : catalogue) {
        // Unnumbered channels (lcn below 1) reserve nothing. The moving channels' own numbers stay
        // free, so they may be handed back out.
        if (channel.lcn() >= 1 && !movingIds.contains(channel.id()))
            used.insert(channel.lcn());
    }
    AssignmentPlan plan;
    plan.numbers.reserve(moving.size());
    // For example, with start 300, used {300, 302} and three channels moving, the loop hands out
    // 301, 303 and 304. Each number is added to `used`, so no number is given twice.
    qint64 n = startLcn.value_or(bundle.lcn_start());
    for (size_t i = 0; i < moving.size(); ++i) {
        while (used.contains(n))
            ++n;
        // With an explicit startLcn, numbers may run past lcn_end and rangeFull is never set.
        // Without one, the first number past the end stops the plan, and the later channels get no
        // number.
        if (bundle.lcn_end() != 0 && n > bundle.lcn_end() && !startLcn) {
            plan.rangeFull = true;
            break;
        }
        plan.numbers.push_back(n);
        used.insert(n);
    }
    return plan;
}

QString channelName(const cv1::Channel& channel)
{
    const std::string& displayName = channel.profile().display_name();
    return qs(displayName.empty() ? channel.id() : displayName);
}

QString rangeFullMessage(const cv1::Bundle& bundle)
{
    return QStringLiteral("The LCN range of %1 (%2 to %3) is full.")
        .arg(qs(bundle.label()), QString::number(bundle.lcn_start()),
             QString::number(bundle.lcn_end()));
}

} // namespace quillane
