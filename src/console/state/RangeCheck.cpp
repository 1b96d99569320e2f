/*
 * Judges a proposed channel-number range for a bundle in a fixed order: bounds, overlap with other
 * bundles' ranges, channels left outside, then numbers held twice once the bundle's channels move.
 * It produces either a refusal text or a preview summary. Both checkBundleRange overloads share
 * judgeRange and differ only in how collisions are found: one scans every channel, the other asks
 * a ChannelNumberIndex. The index keeps channel positions sorted by number and grouped by bundle
 * slot. It is built once over a list and brought forward with follow, which patches only the
 * positions whose number or bundle changed. An end of 0 means open throughout: it is compared as
 * openRangeEnd and shown as "start+".
 */
#include "console/state/RangeCheck.h"

#include "console/state/CatalogQueries.h"
#include "console/state/NumberParsing.h"
#include "core/CountText.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace quillane {

namespace {

const QChar enDash(0x2013);

// Maps the open end 0 to openRangeEnd so an open range compares above every closed one; any other
// end passes through unchanged.
qint64 comparableEnd(qint64 end)
{
    return end == 0 ? openRangeEnd : end;
}

// Gives one number when both ends match (7) and a dashed span otherwise (7–9); used for the from
// and to parts of a move summary.
QString span(qint64 a, qint64 b)
{
    return a == b ? QString::number(a) : QString::number(a) + enDash + QString::number(b);
}

QString count(qsizetype n, const char* one, const char* many)
{
    return countText(n, QString::fromLatin1(one), QString::fromLatin1(many));
}

// The bound checks have fixed texts.
std::optional<RangeCheck> checkBounds(qint64 start, qint64 end)
{
    // Built once on first use and copied out on each refusal. The order decides which text wins:
    // start 0 reports the start whatever the end; start 5 with end 3 reports the order; start 5
    // with end 10000 reports the end. End 0 (open) passes the last two checks.
    static const RangeCheck badStart = RangeCheck::refused(
        RangeProblem::field, QStringLiteral("The start must be between 1 and 9999."));
    static const RangeCheck endsBeforeStart = RangeCheck::refused(
        RangeProblem::field, QStringLiteral("The range ends before it starts."));
    static const RangeCheck endTooHigh = RangeCheck::refused(
        RangeProblem::field, QStringLiteral("The range must end at 9999 or less."));
    if (start < 1 || start > 9999)
        return badStart;
    if (end != 0 && end < start)
        return endsBeforeStart;
    if (end > 9999)
        return endTooHigh;
    return std::nullopt;
}

std::optional<RangeCheck> checkOverlap(const std::optional<cv1::Bundle>& bundle,
                                       std::span<const cv1::Bundle> bundles, qint64 start,
                                       qint64 end)
{
    // An open proposed end compares as openRangeEnd, so an open range overlaps every bundle whose
    // range reaches its start or beyond.
    const qint64 proposedEnd = comparableEnd(end);
    for (const cv1::Bundle& other : bundles) {
        // An existing bundle is not compared with its own current range; a new bundle (none) is
        // compared against all.
        if (bundle && other.id() == bundle->id())
            continue;
        // Strict on both sides: ranges that share one number overlap.
        const bool clear = start > comparableEnd(other.lcn_end()) || other.lcn_start() > proposedEnd;
        // The first overlapping bundle in list order is the one named. For example, 100–199
        // against another's 199–300: 100 > 300 fails and 199 > 199 fails, so they overlap.
        if (!clear) {
            return RangeCheck::refused(RangeProblem::overlap,
                                       QStringLiteral("Overlaps ") + qs(other.label()) + QStringLiteral(" (")
                                           + formatRange(other.lcn_start(), other.lcn_end()) + u')');
        }
    }
    return std::nullopt;
}

bool belongsTo(const cv1::Channel& channel, const std::optional<cv1::Bundle>& bundle)
{
    // False for every channel when no bundle is given, so nothing moves for a new bundle.
    return bundle && channel.bundle_id() == bundle->id();
}

QString bundleText(const cv1::Channel& channel, std::span<const cv1::Bundle> bundles)
{
    // An empty bundle id reads "no bundle"; an id with no matching entry in `bundles` is shown as
    // the raw id instead of a label.
    if (channel.bundle_id().empty())
        return QStringLiteral("no bundle");
    const auto listed = std::find_if(bundles.begin(), bundles.end(), [&](const cv1::Bundle& b) {
        return b.id() == channel.bundle_id();
    });
    return qs(listed != bundles.end() ? listed->label() : channel.bundle_id());
}

// Every channel of the catalogue takes part, so two channels that already
// share a number are reported whatever range is proposed.
std::optional<RangeCheck> checkCollisions(const std::optional<cv1::Bundle>& bundle,
                                          std::span<const cv1::Bundle> bundles,
                                          std::span<const cv1::Channel> channels, qint64 offset)
{
    // Maps each number to the first channel in list order holding it after the move; the first
    // channel whose number is already mapped ends the scan.
    std::unordered_map<qint64, const cv1::Channel*> firstHolder;
    firstHolder.reserve(channels.size());
    for (const cv1::Channel& channel : channels) {
        // Only the bundle's channels with a positive number shift by `offset`; all others,
        // negative numbers included, keep theirs and still take part.
        const bool moves = belongsTo(channel, bundle) && channel.lcn() > 0;
        const qint64 number = moves ? channel.lcn() + offset : channel.lcn();
        // 0 is no number and never collides.
        if (number == 0)
            continue;
        const auto [it, fresh] = firstHolder.try_emplace(number, &channel);
        if (fresh)
            continue;
        // Names the earlier holder unless it belongs to the bundle, then the later one. So when a
        // moved bundle channel lands on a number held by another bundle's channel, that outside
        // channel is named whichever comes first in the list.
        const cv1::Channel& reported = belongsTo(*it->second, bundle) ? channel : *it->second;
        return RangeCheck::refused(RangeProblem::collision,
                                   QString::number(number) + QStringLiteral(" is taken by ")
                                       + channelName(reported) + QStringLiteral(" (")
                                       + bundleText(reported, bundles) + u')');
    }
    return std::nullopt;
}

} // namespace

RangeCheck::RangeCheck(RangeProblem problem, QString message, QString summary, bool unchanged)
    : m_problem(problem)
    , m_message(std::move(message))
    , m_summary(std::move(summary))
    , m_unchanged(unchanged)
{
}

// An acceptable verdict carries no message; refused ones carry no summary and are never unchanged.
RangeCheck RangeCheck::acceptable(QString summary, bool unchanged)
{
    return RangeCheck(RangeProblem::none, {}, std::move(summary), unchanged);
}

RangeCheck RangeCheck::refused(RangeProblem problem, QString message)
{
    return RangeCheck(problem, std::move(message), {}, false);
}

RangeFields parseRangeFields(QStringView startText, QStringView sizeText)
{
    // An unreadable start makes both fields none, whatever the size says.
    const std::optional<qint64> start = readWholeNumber(startText);
    if (!start)
        return {};
    const QString size = sizeText.trimmed().toString().toLower();
    // Case and surrounding space are ignored, so " Open " also means open ended.
    if (size.isEmpty() || size == u"open" || size == u"0")
        return {start, 0};
    // A size beyond 64 bits is a whole number that is too large, not an
    // unreadable one; like a sum past 64 bits it is held at the limit, far
    // above any allowed end, so the check refuses it with the right text.
    const std::optional<qint64> count = readSaturatedWholeNumber(size);
    // A readable size of zero or below (such as "00" or "-3") keeps the start but leaves the end
    // none.
    if (!count || *count <= 0)
        return {start, std::nullopt};
    // The end is start + size - 1, saturated: start 100 with size 100 gives 199, and size 1 gives
    // end = start.
    return {start, saturatingAdd(*start, *count - 1)};
}

namespace {

// The verdict once the bundle's numbered channels are known: `numbers` their
// numbers, sorted; `collision` the check for a number held twice after the
// move by `offset`.
template <class Collisions>
RangeCheck judgeRange(const std::optional<cv1::Bundle>& bundle, std::vector<qint64> numbers, qint64 start, qint64 end, bool moveChannels,
                      Collisions&& checkCollisionsAt)
{
    // The move is the shift of the start. Bundle 100–199 given start 300 gives offset 200, so
    // channel 105 would go to 305. No bundle, or channels not moving, gives offset 0.
    const qint64 offset = bundle && moveChannels ? start - bundle->lcn_start() : 0;

    // Counts channels landing below the start or above a closed end. With offset 0 a shrunk range
    // can still leave channels out, e.g. range 100–149 with a channel on 160.
    const auto outside = std::count_if(numbers.begin(), numbers.end(), [&](qint64 lcn) {
        const qint64 moved = lcn + offset;
        return moved < start || (end != 0 && moved > end);
    });
    if (outside > 0) {
        return RangeCheck::refused(RangeProblem::outside,
                                   count(outside, "channel", "channels")
                                       + QStringLiteral(" would fall outside the range"));
    }
    // Collisions are judged only once every channel fits, so an outside refusal takes precedence.
    if (auto refused = checkCollisionsAt(offset))
        return *refused;

    // Unchanged needs both ends equal; a moving range with the same start and a new end has offset
    // 0 and falls to the plain summaries below.
    const bool unchanged = bundle && start == bundle->lcn_start() && end == bundle->lcn_end();
    const QString range = formatRange(start, end);
    // `numbers` is sorted, so front and back are the lowest and highest before the move: channels
    // on 100 to 120 with offset 200 are summarised as 100–120 to 300–320.
    if (offset != 0 && !numbers.empty()) {
        const qint64 first = numbers.front();
        const qint64 last = numbers.back();
        return RangeCheck::acceptable(count(qsizetype(numbers.size()), "channel moves", "channels move")
                                          + QStringLiteral(" from ") + span(first, last)
                                          + QStringLiteral(" to ") + span(first + offset, last + offset)
                                          + QStringLiteral("; range ") + range,
                                      unchanged);
    }
    if (unchanged)
        return RangeCheck::acceptable(QStringLiteral("Range ") + range, true);
    // Reached with no move: either the channels stay by choice while the start changes, or nothing
    // needs to move.
    if (!moveChannels && !numbers.empty()) {
        return RangeCheck::acceptable(
            QStringLiteral("Range becomes ") + range + QStringLiteral("; the channels keep their numbers"),
            false);
    }
    return RangeCheck::acceptable(QStringLiteral("Range becomes ") + range + QStringLiteral("; no channel moves"),
                                  false);
}

// checkCollisions over the index: the channel reported is the first one, in
// list order, whose number (after the move) an earlier channel holds. Only
// the numbers the moving channels land on and the numbers held twice already
// can be held twice after the move.
std::optional<RangeCheck> checkIndexedCollisions(const std::optional<cv1::Bundle>& bundle,
                                                 std::span<const cv1::Bundle> bundles,
                                                 const ChannelNumberIndex& index,
                                                 std::span<const quint32> moving, qint64 offset)
{
    constexpr quint32 none = std::numeric_limits<quint32>::max();
    const std::span<const cv1::Channel> channels = index.channels();
    // `moving` holds positions in list order, so it is sorted and binary_search applies. With
    // offset 0 no channel counts as moving and every channel is taken at its own number.
    const auto moves = [&](quint32 position) {
        return offset != 0 && std::binary_search(moving.begin(), moving.end(), position);
    };
    quint32 bestHolder = none;
    quint32 bestSecond = none;
    qint64 bestNumber = 0;
    // For one number after the move, finds the two lowest list positions that would hold it:
    // unmoved channels on it plus moving channels coming from number - offset. The full scan would
    // stop at the second of these.
    const auto consider = [&](qint64 number) {
        if (number == 0)
            return;
        quint32 first = none;
        quint32 second = none;
        // Keeps first and second as the two smallest positions seen, first the lower.
        const auto take = [&](quint32 position) {
            if (position < first) {
                second = first;
                first = position;
            } else if (position < second) {
                second = position;
            }
        };
        for (const quint32 position : index.holdersOf(number)) {
            if (!moves(position))
                take(position);
        }
        if (offset != 0) {
            for (const quint32 position : index.holdersOf(number - offset)) {
                if (moves(position))
                    take(position);
            }
        }
        // The number whose second holder comes earliest in the list wins, giving the same stop as
        // checkCollisions. A number with fewer than two holders leaves second at none and never
        // wins.
        if (second < bestSecond) {
            bestSecond = second;
            bestHolder = first;
            bestNumber = number;
        }
    };
    for (const quint32 position : moving)
        consider(channels[position].lcn() + offset);
    for (const qint64 number : index.sharedNumbers())
        consider(number);
    if (bestSecond == none)
        return std::nullopt;
    const cv1::Channel& holder = channels[bestHolder];
    // Same naming rule as checkCollisions: the earlier holder, unless it is in the bundle.
    const cv1::Channel& reported = belongsTo(holder, bundle) ? channels[bestSecond] : holder;
    return RangeCheck::refused(RangeProblem::collision,
                               QString::number(bestNumber) + QStringLiteral(" is taken by ")
                                   + channelName(reported) + QStringLiteral(" (")
                                   + bundleText(reported, bundles) + u')');
}

} // namespace

RangeCheck checkBundleRange(const std::optional<cv1::Bundle>& bundle,
                            std::span<const cv1::Bundle> bundles,
                            std::span<const cv1::Channel> channels, qint64 start, qint64 end,
                            bool moveChannels)
{
    // Bounds are checked before overlap, so a bad field is reported first; both run before any
    // channel is looked at.
    if (auto refused = checkBounds(start, end))
        return *refused;
    if (auto refused = checkOverlap(bundle, bundles, start, end))
        return *refused;

    std::vector<qint64> numbers; // the bundle's own numbered channels
    // With no bundle the list stays empty, so nothing counts as outside or moving.
    if (bundle) {
        for (const cv1::Channel& channel : channels) {
            if (belongsTo(channel, bundle) && channel.lcn() > 0)
                numbers.push_back(channel.lcn());
        }
        std::sort(numbers.begin(), numbers.end());
    }
    return judgeRange(bundle, std::move(numbers), start, end, moveChannels, [&](qint64 offset) {
        return checkCollisions(bundle, bundles, channels, offset);
    });
}

RangeCheck checkBundleRange(const std::optional<cv1::Bundle>& bundle,
                            std::span<const cv1::Bundle> bundles, const ChannelNumberIndex& index,
                            qint64 start, qint64 end, bool moveChannels)
{
    if (auto refused = checkBounds(start, end))
        return *refused;
    if (auto refused = checkOverlap(bundle, bundles, start, end))
        return *refused;

    // Positions come in list order, not number order, so the numbers are sorted below before
    // judgeRange reads their front and back.
    const std::span<const quint32> moving =
        bundle ? index.numberedOf(bundle->id()) : std::span<const quint32>{};
    std::vector<qint64> numbers;
    numbers.reserve(moving.size());
    for (const quint32 position : moving)
        numbers.push_back(index.channels()[position].lcn());
    std::sort(numbers.begin(), numbers.end());
    return judgeRange(bundle, std::move(numbers), start, end, moveChannels, [&](qint64 offset) {
        return checkIndexedCollisions(bundle, bundles, index, moving, offset);
    });
}

ChannelNumberIndex::ChannelNumberIndex(std::span<const cv1::Channel> channels)
    : m_channels(channels)
{
    build();
}

// Recomputes everything from the list. Each position gets its held number and slot, and each slot
// gets its member and numbered positions, pushed in rising order and so sorted. The number table
// is sorted by number then position, so the holders of a number come out in list order.
void ChannelNumberIndex::build()
{
    const std::span<const cv1::Channel> channels = m_channels;
    m_heldNumber.assign(channels.size(), 0);
    m_heldSlot.assign(channels.size(), 0);
    // Slots are handed out again from 0, since bundleSlot numbers a new slot by the size of
    // m_numbered.
    m_slots.clear();
    m_slotIds.clear();
    m_members.clear();
    m_numbered.clear();
    std::vector<std::pair<qint64, quint32>> byNumber;
    byNumber.reserve(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        const cv1::Channel& channel = channels[i];
        const quint32 slot = bundleSlot(channel.bundle_id());
        m_heldNumber[i] = channel.lcn();
        m_heldSlot[i] = slot;
        m_members[slot].push_back(quint32(i));
        // Channels on 0 stay out of the number table; negative numbers are in it but not in the
        // numbered lists.
        if (channel.lcn() != 0)
            byNumber.emplace_back(channel.lcn(), quint32(i));
        if (channel.lcn() > 0)
            m_numbered[slot].push_back(quint32(i));
    }
    std::sort(byNumber.begin(), byNumber.end());
    m_numbers.clear();
    m_positions.clear();
    m_numbers.reserve(byNumber.size());
    m_positions.reserve(byNumber.size());
    for (const auto& [number, position] : byNumber) {
        m_numbers.push_back(number);
        m_positions.push_back(position);
    }
    findShared();
}

void ChannelNumberIndex::follow(std::span<const cv1::Channel> channels)
{
    m_channels = channels;
    // A length change means positions no longer line up, so the index is rebuilt.
    if (channels.size() != m_heldNumber.size()) {
        build();
        return;
    }
    // Beyond this many changes, moving entries one by one (each shifts the
    // arrays behind it) costs more than sorting them all again.
    constexpr size_t mostMoved = 32;
    std::vector<quint32> moved;
    for (size_t i = 0; i < channels.size(); ++i) {
        const cv1::Channel& channel = channels[i];
        // A position counts as changed when its number or its bundle id differs from what was
        // held; the old bundle is read through the slot's stored id.
        if (channel.lcn() == m_heldNumber[i] && channel.bundle_id() == *m_slotIds[m_heldSlot[i]])
            continue;
        // On the 33rd change the partial work is dropped and everything is rebuilt.
        if (moved.size() == mostMoved) {
            build();
            return;
        }
        moved.push_back(quint32(i));
    }
    if (moved.empty())
        return;
    for (const quint32 position : moved) {
        // drop must run before the held values are overwritten, since it finds the old entries
        // through them.
        drop(position);
        m_heldNumber[position] = channels[position].lcn();
        // A slot is never removed here, so a bundle no channel uses any more keeps a slot with
        // empty lists until the next build.
        m_heldSlot[position] = bundleSlot(channels[position].bundle_id());
        add(position);
    }
    findShared();
}

// Lookups take a string_view without building a std::string, through the transparent hash and
// equal_to<>. An unseen id gets the next slot and two empty lists. The stored key pointer stays
// valid as the map grows, since unordered_map keeps its elements in place on rehash.
quint32 ChannelNumberIndex::bundleSlot(std::string_view bundleId)
{
    const auto it = m_slots.find(bundleId);
    if (it != m_slots.end())
        return it->second;
    const auto slot = quint32(m_numbered.size());
    m_slotIds.push_back(&m_slots.emplace(std::string(bundleId), slot).first->first);
    m_members.emplace_back();
    m_numbered.emplace_back();
    return slot;
}

// Takes out the entries of `position` as last seen.
void ChannelNumberIndex::drop(quint32 position)
{
    std::vector<quint32>& members = m_members[m_heldSlot[position]];
    members.erase(std::lower_bound(members.begin(), members.end(), position));
    const qint64 number = m_heldNumber[position];
    if (number != 0) {
        // Holders of one number sit together in position order. The search starts at the number's
        // first entry and finds this position among them; the same index is erased from both
        // parallel arrays.
        const auto at = std::lower_bound(m_numbers.begin(), m_numbers.end(), number) - m_numbers.begin();
        const auto holder = std::find(m_positions.begin() + at, m_positions.end(), position);
        m_numbers.erase(m_numbers.begin() + (holder - m_positions.begin()));
        m_positions.erase(holder);
    }
    if (number > 0) {
        std::vector<quint32>& numbered = m_numbered[m_heldSlot[position]];
        numbered.erase(std::lower_bound(numbered.begin(), numbered.end(), position));
    }
}

// Puts in the entries of `position` as now held.
void ChannelNumberIndex::add(quint32 position)
{
    std::vector<quint32>& members = m_members[m_heldSlot[position]];
    members.insert(std::lower_bound(members.begin(), members.end(), position), position);
    const qint64 number = m_heldNumber[position];
    if (number != 0) {
        // Steps past same-number entries with lower positions, keeping number-then-position order:
        // adding position 4 on number 7, held by positions 2 and 9, puts it between them.
        auto at = std::lower_bound(m_numbers.begin(), m_numbers.end(), number) - m_numbers.begin();
        while (at < qsizetype(m_numbers.size()) && m_numbers[size_t(at)] == number && m_positions[size_t(at)] < position)
            ++at;
        m_numbers.insert(m_numbers.begin() + at, number);
        m_positions.insert(m_positions.begin() + at, position);
    }
    if (number > 0) {
        std::vector<quint32>& numbered = m_numbered[m_heldSlot[position]];
        numbered.insert(std::lower_bound(numbered.begin(), numbered.end(), position), position);
    }
}

void ChannelNumberIndex::findShared()
{
    m_shared.clear();
    // m_numbers is sorted, so equal numbers are adjacent; each repeated number is listed once,
    // e.g. 5,5,5,7,9,9 gives 5,9.
    for (size_t i = 1; i < m_numbers.size(); ++i) {
        if (m_numbers[i] == m_numbers[i - 1] && (m_shared.empty() || m_shared.back() != m_numbers[i]))
            m_shared.push_back(m_numbers[i]);
    }
}

std::span<const quint32> ChannelNumberIndex::holdersOf(qint64 number) const
{
    // 0 is never in the table, so holdersOf(0) is empty.
    const auto [first, last] = std::equal_range(m_numbers.begin(), m_numbers.end(), number);
    return std::span<const quint32>(m_positions).subspan(size_t(first - m_numbers.begin()),
                                                         size_t(last - first));
}

std::span<const quint32> ChannelNumberIndex::membersOf(std::string_view bundleId) const
{
    // An id never seen gives an empty span.
    const auto it = m_slots.find(bundleId);
    return it == m_slots.end() ? std::span<const quint32>{} : std::span<const quint32>(m_members[it->second]);
}

std::span<const quint32> ChannelNumberIndex::numberedOf(std::string_view bundleId) const
{
    const auto it = m_slots.find(bundleId);
    return it == m_slots.end() ? std::span<const quint32>{} : std::span<const quint32>(m_numbered[it->second]);
}

QString formatRange(qint64 start, qint64 end)
{
    if (end == 0)
        return QString::number(start) + u'+';
    return QString::number(start) + enDash + QString::number(end);
}

QString sizeText(qint64 start, qint64 end)
{
    if (end == 0)
        return {};
    // Counts end - start + 1 with overflow checks, so 100 to 199 gives 100. On overflow the result
    // is held at the qint64 limit on the side the difference points to.
    qint64 size = 0;
    if (__builtin_sub_overflow(end, start, &size) || __builtin_add_overflow(size, 1, &size))
        size = end > start ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return QString::number(size);
}

} // namespace quillane
