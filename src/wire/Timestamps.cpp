/*
 * Converts between google.protobuf.Timestamp, int64 microseconds since the epoch and QDateTime. A
 * timestamp is first reduced to microseconds, saturating at the int64 range, and QDateTime values
 * are built only from that count. The reverse path splits microseconds with floor division, so
 * nanos stay non-negative before 1970.
 */
#include "wire/Timestamps.h"

#include <limits>

namespace quillane {

namespace {

constexpr std::int64_t microsPerSecond = 1'000'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    // Integer division truncates toward zero, so step down once when a remainder exists and the
    // signs differ. For example, -1500 / 1000 truncates to -1 and becomes -2.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

std::int64_t toMicros(const google::protobuf::Timestamp& ts)
{
    // 128 bits so that seconds * 10^6 cannot overflow before the clamp.
    const __int128 micros = static_cast<__int128>(ts.seconds()) * microsPerSecond + ts.nanos() / 1000;
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    if (micros < lowest)
        return lowest;
    if (micros > highest)
        return highest;
    return static_cast<std::int64_t>(micros);
}

QDateTime dateTimeFromMicros(std::int64_t micros)
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(micros, 1000), Qt::LocalTime);
}

QDateTime toDateTime(const google::protobuf::Timestamp& ts)
{
    return dateTimeFromMicros(toMicros(ts));
}

google::protobuf::Timestamp timestampFromMicros(std::int64_t micros)
{
    const std::int64_t seconds = floorDiv(micros, microsPerSecond);
    // micros - seconds * 10^6 in 128 bits: for the lowest int64 the product
    // lies below the int64 range.
    const auto rest = static_cast<std::int64_t>(static_cast<__int128>(micros)
                                                - static_cast<__int128>(seconds) * microsPerSecond);
    google::protobuf::Timestamp ts;
    ts.set_seconds(seconds);
    ts.set_nanos(static_cast<std::int32_t>(rest * 1000));
    return ts;
}

} // namespace quillane
