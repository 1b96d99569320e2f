/*
 * Plans number changes for the channels of one bundle over a catalogue snapshot without changing
 * anything. Each operation returns a list of channel id and new number pairs, or throws PlanError
 * with a text for the user. The constructor splits the catalogue into the bundle's members, sorted
 * by number with unnumbered ones last, and a map of the numbers other bundles hold, which every
 * operation must avoid. move and step reorder the members and deal out the bundle's numbers in the
 * new order. compact packs the members from the range start, and setNumber gives one channel a
 * number, settling a clash by swap or shift.
 */
#include "console/state/RenumberPlan.h"

#include "console/state/CatalogQueries.h"
#include "console/state/NumberParsing.h"

#include <algorithm>

namespace quillane {

QString LcnChange::toString() const
{
    return channelId + QStringLiteral("->") + QString::number(lcn);
}

size_t qHash(const LcnChange& change, size_t seed) noexcept
{
    return qHashMulti(seed, change.channelId, change.lcn);
}

RenumberPlan::RenumberPlan(Catalogue catalogue, cv1::Bundle bundle)
    : m_catalogue(catalogue ? std::move(catalogue) : std::make_shared<const std::vector<cv1::Channel>>())
    , m_bundle(std::move(bundle))
{
    m_taken.reserve(m_catalogue->size());
    for (const cv1::Channel& channel : *m_catalogue) {
        // Channels of the bundle become members whatever their number; channels outside it matter
        // only when numbered.
        if (channel.bundle_id() == m_bundle.id())
            m_members.push_back({&channel, qs(channel.id()), channel.lcn()});
        else if (channel.lcn() > 0)
            m_taken[channel.lcn()] = &channel; // the last holder of a number wins
    }
    // Numbered channels first, by number; ties and unnumbered channels by id,
    // UTF-16 code unit by code unit.
    std::sort(m_members.begin(), m_members.end(), [](const Member& a, const Member& b) {
        const bool aNumbered = a.lcn > 0;
        const bool bNumbered = b.lcn > 0;
        if (aNumbered != bNumbered)
            return aNumbered;
        if (aNumbered && a.lcn != b.lcn)
            return a.lcn < b.lcn;
        return QString::compare(a.id, b.id, Qt::CaseSensitive) < 0;
    });
    m_channels.reserve(m_members.size());
    for (const Member& member : m_members)
        m_channels.push_back(member.channel);
}

// Holds only numbers of other bundles; the bundle's own members never appear here.
const cv1::Channel* RenumberPlan::taken(qint64 n) const
{
    const auto it = m_taken.find(n);
    return it == m_taken.end() ? nullptr : it->second;
}

qsizetype RenumberPlan::indexOf(const QString& channelId) const
{
    // Searches linearly in member order, so the index is the channel's place in the sorted order;
    // -1 when absent.
    for (qsizetype i = 0; i < qsizetype(m_members.size()); ++i) {
        if (m_members[i].id == channelId)
            return i;
    }
    return -1;
}

// An open range still ends where the wire field does.
qint64 RenumberPlan::lastNumber() const
{
    return isClosed() ? m_bundle.lcn_end() : maxWireNumber;
}

bool RenumberPlan::inRange(qint64 n) const
{
    return n >= m_bundle.lcn_start() && n <= lastNumber();
}

QString RenumberPlan::rangeText() const
{
    // Reads "100 to 199", or "100 to open".
    return QString::number(m_bundle.lcn_start()) + QStringLiteral(" to ")
        + (isClosed() ? QString::number(m_bundle.lcn_end()) : QStringLiteral("open"));
}

QString RenumberPlan::label() const
{
    return qs(m_bundle.label());
}

const cv1::Channel* RenumberPlan::holder(const QString& channelId, qint64 n) const
{
    // Returns the first other member on n in sorted order; the channel itself is excluded so its
    // own number is not a clash.
    for (const Member& member : m_members) {
        if (member.lcn == n && member.id != channelId)
            return member.channel;
    }
    return nullptr;
}

std::optional<QString> RenumberPlan::check(qint64 n) const
{
    // Checks in order: a number below 1, then the range, then other bundles; the bundle's own
    // members are not checked here.
    if (n < 1)
        return QStringLiteral("Enter a number.");
    if (!inRange(n)) {
        return QString::number(n) + QStringLiteral(" is outside the range of ") + label()
            + QStringLiteral(" (") + rangeText() + QStringLiteral(").");
    }
    if (const cv1::Channel* other = taken(n)) {
        return QString::number(n) + QStringLiteral(" is used by ") + channelName(*other)
            + QStringLiteral(" in another bundle.");
    }
    return std::nullopt;
}

void RenumberPlan::notInBundle() const
{
    throw PlanError(QStringLiteral("That channel is not in ") + label() + u'.');
}

// The first `k` numbers of the range that neither `used` (sorted) nor a
// channel outside the bundle holds, ascending.
std::vector<qint64> RenumberPlan::freeNumbers(qsizetype k, const std::vector<qint64>& used) const
{
    std::vector<qint64> found;
    // Example: range 10–14, used 10 and 12, another bundle on 11, k 2 gives 13 and 14. k of 0 or
    // less returns empty, and running past the last number throws.
    for (qint64 candidate = m_bundle.lcn_start(); qsizetype(found.size()) < k; ++candidate) {
        if (candidate > lastNumber()) {
            throw PlanError(QStringLiteral("The LCN range of ") + label() + QStringLiteral(" (")
                            + rangeText() + QStringLiteral(") is full."));
        }
        // `used` must be sorted for binary_search.
        if (!std::binary_search(used.begin(), used.end(), candidate) && !taken(candidate))
            found.push_back(candidate);
    }
    return found;
}

QList<LcnChange> RenumberPlan::diff(const std::vector<const Member*>& order,
                                    const std::vector<qint64>& numbers) const
{
    QList<LcnChange> changes;
    // numbers[i] is the number for order[i]; only differences become changes, so an unchanged
    // order gives an empty list.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i]->lcn != numbers[i])
            changes.push_back({order[i]->id, numbers[i]});
    }
    return changes;
}

QList<LcnChange> RenumberPlan::step(const QString& channelId, qsizetype delta) const
{
    const qsizetype i = indexOf(channelId);
    // Unlike move, an unknown channel or a step past either end yields no changes instead of
    // throwing.
    if (i < 0)
        return {};
    const qsizetype target = i + delta;
    if (target < 0 || target >= qsizetype(m_members.size()))
        return {};
    return move(channelId, target);
}

QList<LcnChange> RenumberPlan::move(const QString& channelId, qsizetype position) const
{
    const qsizetype i = indexOf(channelId);
    if (i < 0)
        notInBundle();
    std::vector<const Member*> order;
    order.reserve(m_members.size());
    for (const Member& member : m_members) {
        if (&member != &m_members[i])
            order.push_back(&member);
    }
    // Out-of-range positions are clamped, so a large position puts the channel last.
    const qsizetype place = std::clamp<qsizetype>(position, 0, qsizetype(order.size()));
    order.insert(order.begin() + place, &m_members[i]);

    // The bundle's own numbers are dealt lowest first along the new order;
    // channels without a number behind them get the first free numbers of the
    // range, appended after (not merged into) the bundle's numbers.
    std::vector<qint64> numbers;
    for (const Member& member : m_members) {
        if (member.lcn > 0)
            numbers.push_back(member.lcn);
    }
    std::sort(numbers.begin(), numbers.end());
    const qsizetype missing = qsizetype(m_members.size()) - qsizetype(numbers.size());
    // Example: range 100–199, A on 100, B on 101, C unnumbered. Moving C to 0 orders C, A, B with
    // numbers 100, 101 and the free 102, giving C 100, A 101 and B 102.
    if (missing > 0) {
        const std::vector<qint64> extra = freeNumbers(missing, numbers);
        numbers.insert(numbers.end(), extra.begin(), extra.end());
    }
    return diff(order, numbers);
}

QList<LcnChange> RenumberPlan::compact() const
{
    std::vector<qint64> numbers;
    numbers.reserve(m_members.size());
    // Members keep their sorted order and get the lowest numbers from the range start that no
    // other bundle holds, so gaps close. A range too small throws before any change is returned.
    for (qint64 candidate = m_bundle.lcn_start(); numbers.size() < m_members.size(); ++candidate) {
        if (candidate > lastNumber()) {
            throw PlanError(QStringLiteral("The channels do not fit the range of ") + label()
                            + QStringLiteral(" (") + rangeText() + QStringLiteral(")."));
        }
        if (!taken(candidate))
            numbers.push_back(candidate);
    }
    std::vector<const Member*> order;
    order.reserve(m_members.size());
    for (const Member& member : m_members)
        order.push_back(&member);
    return diff(order, numbers);
}

QList<LcnChange> RenumberPlan::setNumber(const QString& channelId, qint64 n,
                                         std::optional<NumberMode> mode) const
{
    const qsizetype i = indexOf(channelId);
    if (i < 0)
        notInBundle();
    const Member& self = m_members[i];
    if (std::optional<QString> reason = check(n))
        throw PlanError(*reason);
    // The clash handling runs only after check passes; asking for the current number is no change.
    if (n == self.lcn)
        return {};
    const cv1::Channel* occupant = holder(channelId, n);
    // With no other member on n, only this channel changes.
    if (!occupant)
        return {{self.id, n}};

    // Swap gives the occupant this channel's old number, so the channel needs one.
    if (mode == NumberMode::swap) {
        if (self.lcn == 0) {
            throw PlanError(qs(self.channel->profile().display_name())
                            + QStringLiteral(" has no number to swap; use Shift."));
        }
        return {{self.id, n}, {qs(occupant->id()), self.lcn}};
    }
    if (mode == NumberMode::shift) {
        // The unbroken run n, n + 1, ... moves up by one; the first gap, or a
        // second channel on the same number, ends it. The channel's own old
        // number is given up.
        QList<LcnChange> changes{{self.id, n}};
        qint64 next = n;
        // Members are sorted by number, so this walks upward from n; unnumbered members (0) come
        // last and are skipped as below n. Example: n 5 with members on 5, 6 and 8: 5 goes to 6, 6
        // to 7, and 8 ends the run.
        for (const Member& member : m_members) {
            if (&member == &self || member.lcn < n)
                continue;
            if (member.lcn != next)
                break;
            ++next;
            // Each step up must stay in the range and off numbers other bundles hold, or the whole
            // shift is refused.
            if (next < m_bundle.lcn_start() || next > lastNumber()) {
                throw PlanError(QStringLiteral("Shifting would pass the end of the range of ") + label()
                                + QStringLiteral(" (") + rangeText() + QStringLiteral(")."));
            }
            if (const cv1::Channel* other = taken(next)) {
                throw PlanError(QStringLiteral("Shifting would take ") + QString::number(next)
                                + QStringLiteral(", used by ") + qs(other->id())
                                + QStringLiteral(" in another bundle."));
            }
            changes.push_back({member.id, next});
        }
        return changes;
    }
    // Without swap or shift, a number another member holds is refused.
    throw PlanError(QString::number(n) + QStringLiteral(" is used by ") + channelName(*occupant) + u'.');
}

} // namespace quillane
