#include "console/state/RangeCheck.h"

#include "console/state/CatalogQueries.h"
#include "console/state/NumberParsing.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace quillane {

namespace {

const QChar enDash(0x2013);

qint64 comparableEnd(qint64 end)
{
    return end == 0 ? openRangeEnd : end;
}

QString span(qint64 a, qint64 b)
{
    return a == b ? QString::number(a) : QString::number(a) + enDash + QString::number(b);
}

QString count(qsizetype n, const char* one, const char* many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

// The bound checks have fixed texts.
std::optional<RangeCheck> checkBounds(qint64 start, qint64 end)
{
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
    const qint64 proposedEnd = comparableEnd(end);
    for (const cv1::Bundle& other : bundles) {
        if (bundle && other.id() == bundle->id())
            continue;
        // Strict on both sides: ranges that share one number overlap.
        const bool clear = start > comparableEnd(other.lcn_end()) || other.lcn_start() > proposedEnd;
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
    return bundle && channel.bundle_id() == bundle->id();
}

QString bundleText(const cv1::Channel& channel, std::span<const cv1::Bundle> bundles)
{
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
    std::unordered_map<qint64, const cv1::Channel*> firstHolder;
    firstHolder.reserve(channels.size());
    for (const cv1::Channel& channel : channels) {
        const bool moves = belongsTo(channel, bundle) && channel.lcn() > 0;
        const qint64 number = moves ? channel.lcn() + offset : channel.lcn();
        if (number == 0)
            continue;
        const auto [it, fresh] = firstHolder.try_emplace(number, &channel);
        if (fresh)
            continue;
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
    const std::optional<qint64> start = readWholeNumber(startText);
    if (!start)
        return {};
    const QString size = sizeText.trimmed().toString().toLower();
    if (size.isEmpty() || size == u"open" || size == u"0")
        return {start, 0};
    // A size beyond 64 bits is a whole number that is too large, not an
    // unreadable one; like a sum past 64 bits it is held at the limit, far
    // above any allowed end, so the check refuses it with the right text.
    const std::optional<qint64> count = readSaturatedWholeNumber(size);
    if (!count || *count <= 0)
        return {start, std::nullopt};
    return {start, saturatingAdd(*start, *count - 1)};
}

RangeCheck checkBundleRange(const std::optional<cv1::Bundle>& bundle,
                            std::span<const cv1::Bundle> bundles,
                            std::span<const cv1::Channel> channels, qint64 start, qint64 end,
                            bool moveChannels)
{
    if (auto refused = checkBounds(start, end))
        return *refused;
    if (auto refused = checkOverlap(bundle, bundles, start, end))
        return *refused;

    std::vector<qint64> numbers; // the bundle's own numbered channels
    if (bundle) {
        for (const cv1::Channel& channel : channels) {
            if (belongsTo(channel, bundle) && channel.lcn() > 0)
                numbers.push_back(channel.lcn());
        }
        std::sort(numbers.begin(), numbers.end());
    }
    const qint64 offset = bundle && moveChannels ? start - bundle->lcn_start() : 0;

    const auto outside = std::count_if(numbers.begin(), numbers.end(), [&](qint64 lcn) {
        const qint64 moved = lcn + offset;
        return moved < start || (end != 0 && moved > end);
    });
    if (outside > 0) {
        return RangeCheck::refused(RangeProblem::outside,
                                   count(outside, "channel", "channels")
                                       + QStringLiteral(" would fall outside the range"));
    }
    if (auto refused = checkCollisions(bundle, bundles, channels, offset))
        return *refused;

    const bool unchanged = bundle && start == bundle->lcn_start() && end == bundle->lcn_end();
    const QString range = formatRange(start, end);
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
    if (!moveChannels && !numbers.empty()) {
        return RangeCheck::acceptable(
            QStringLiteral("Range becomes ") + range + QStringLiteral("; the channels keep their numbers"),
            false);
    }
    return RangeCheck::acceptable(QStringLiteral("Range becomes ") + range + QStringLiteral("; no channel moves"),
                                  false);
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
    qint64 size = 0;
    if (__builtin_sub_overflow(end, start, &size) || __builtin_add_overflow(size, 1, &size))
        size = end > start ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return QString::number(size);
}

} // namespace quillane
