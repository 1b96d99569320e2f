/*
 * Tests the conversions between protobuf Timestamps, microseconds and local-time QDateTime. The
 * cases fix that toMicros rounds toward earlier time rather than toward zero, saturates at the
 * int64 limits, and that toDateTime shows the same instant to the millisecond. timestampFromMicros
 * is checked to give a normalised Timestamp (nanos in [0, 1e9) and whole microseconds) that reads
 * back to the same count.
 */
#include "wire/Timestamps.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

using namespace quillane;

constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();

// Sets the raw fields without normalising, so a case can hand toMicros any nanos value it likes.
google::protobuf::Timestamp timestamp(std::int64_t seconds, std::int32_t nanos)
{
    google::protobuf::Timestamp ts;
    ts.set_seconds(seconds);
    ts.set_nanos(nanos);
    return ts;
}

// micros is the expected toMicros result and displayMsecs the expected epoch milliseconds of
// toDateTime; both round down, so they can differ from plain truncation before 1970.
struct MicrosCase {
    const char* name;
    std::int64_t seconds;
    std::int32_t nanos;
    std::int64_t micros;
    std::int64_t displayMsecs; // of the QDateTime shown
};

// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const MicrosCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimestampToMicros : public ::testing::TestWithParam<MicrosCase> {};

// Trace of RemainderDropped: 1 s plus 999,999,999 ns is 1,999,999.999 µs, kept as 1,999,999 µs and
// shown as 1,999 ms.
TEST_P(TimestampToMicros, DropsTheSubMicrosecondRemainder)
{
    const MicrosCase& c = GetParam();
    const auto ts = timestamp(c.seconds, c.nanos);
    EXPECT_EQ(toMicros(ts), c.micros);

    const QDateTime shown = toDateTime(ts);
    EXPECT_EQ(shown.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(shown.toMSecsSinceEpoch(), c.displayMsecs);
}

// The lambda turns each case's name into the test name, so the names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Timestamps, TimestampToMicros,
    ::testing::Values(
        MicrosCase{"Epoch", 0, 0, 0, 0},
        MicrosCase{"RemainderDropped", 1, 999'999'999, 1'999'999, 1'999},
        MicrosCase{"Recent", 1'700'000'000, 123'456'789, 1'700'000'000'123'456, 1'700'000'000'123},
        MicrosCase{"HalfSecondBefore1970", -1, 500'000'000, -500'000, -500},
        // 1969-12-31 23:59:59.000999 is shown as 23:59:59.000, not .001.
        MicrosCase{"JustAfterASecondBefore1970", -1, 999'000, -999'001, -1'000},
        MicrosCase{"FarFuture", 253'402'300'799, 999'999'000, 253'402'300'799'999'999,
                   253'402'300'799'999}),
    [](const auto& info) { return std::string(info.param.name); });

// int64Max / 1,000,000 + 1 seconds no longer fits once multiplied by 1,000,000, so the result
// clamps to int64Max; int64Min seconds clamps to int64Min the same way.
TEST(Timestamps, SecondsBeyondTheMicrosecondRangeSaturate)
{
    EXPECT_EQ(toMicros(timestamp(int64Max, 999'999'999)), int64Max);
    EXPECT_EQ(toMicros(timestamp(int64Min, 0)), int64Min);
    EXPECT_EQ(toMicros(timestamp(int64Max / 1'000'000 + 1, 0)), int64Max);
}

class MicrosRoundTrip : public ::testing::TestWithParam<std::int64_t> {};

// Every value must survive the trip, including both int64 limits and a time before year one.
TEST_P(MicrosRoundTrip, GivesANormalisedTimestampThatReadsBack)
{
    const auto ts = timestampFromMicros(GetParam());
    EXPECT_GE(ts.nanos(), 0);
    EXPECT_LT(ts.nanos(), 1'000'000'000);
    EXPECT_EQ(ts.nanos() % 1000, 0);
    EXPECT_EQ(toMicros(ts), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Timestamps, MicrosRoundTrip,
                         ::testing::Values(0, 1, -1, -999'001, 1'700'000'000'123'456,
                                           -62'135'596'800'000'000, int64Min, int64Max));

// -1 µs is -0.000001 s, which is -1 s plus 0.999999 s, so the nanos stay non-negative.
TEST(Timestamps, NegativeMicrosBecomeSecondsBeforeAndPositiveNanos)
{
    const auto ts = timestampFromMicros(-1);
    EXPECT_EQ(ts.seconds(), -1);
    EXPECT_EQ(ts.nanos(), 999'999'000);
}

} // namespace
