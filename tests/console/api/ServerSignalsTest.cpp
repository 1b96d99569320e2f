// Reading update signals out of reply metadata.

#include "update/ServerSignals.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

struct LatestCase {
    const char* value;
    std::optional<qint64> build;
};

// The latest-build value is trimmed and split at its last plus sign, and what follows must be a
// whole signed integer that fits a qint64. For example "1.2+3+14" gives 14 and "1.0.1++4" gives 4.
// A plus with nothing before it ("+12"), no plus, nothing after it, trailing letters and a number
// too large for 64 bits all give nullopt.
TEST(ServerSignals, LatestBuildIsTheNumberAfterTheLastPlus)
{
    const LatestCase cases[] = {
        {"1.2.0+12", 12},  {"1.2+3+14", 14},        {"  1.0.1+11  ", 11}, {"1.0.1+-3", -3},
        {"1.0.1++4", 4},   {"+12", std::nullopt},   {"1.2.0", std::nullopt},
        {"1.2.0+", std::nullopt}, {"1.2.0+abc", std::nullopt}, {"1.2.0+12x", std::nullopt},
        {"1.2.0+99999999999999999999", std::nullopt}, {"", std::nullopt},
    };
    for (const LatestCase& c : cases) {
        const ServerSignals found = ServerSignals::fromMetadata({{"x-velmora-app-latest", c.value}});
        // The streamed text names the failing input, because one loop covers every case.
        EXPECT_EQ(found.latestBuild, c.build) << "value '" << c.value << "'";
        EXPECT_FALSE(found.minimumBuild);
        EXPECT_FALSE(found.refusal);
    }
}

struct MinimumCase {
    const char* value;
    std::optional<qint64> build;
};

// The minimum must be the whole trimmed value, with an optional leading + or -. For example "+11"
// gives 11, but "11+", "1.1" and a lone "-" give nullopt. The largest qint64 still parses, while
// one more overflows and gives nullopt instead of wrapping.
TEST(ServerSignals, MinimumBuildIsATrimmedSignedInteger)
{
    const MinimumCase cases[] = {
        {"11", 11}, {"  11 ", 11}, {"+11", 11}, {"-2", -2}, {"eleven", std::nullopt},
        {"1.1", std::nullopt}, {"11+", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
        {"9223372036854775807", 9223372036854775807LL}, {"9223372036854775808", std::nullopt},
    };
    for (const MinimumCase& c : cases) {
        const ServerSignals found = ServerSignals::fromMetadata({{"x-velmora-app-minimum", c.value}});
        EXPECT_EQ(found.minimumBuild, c.build) << "value '" << c.value << "'";
    }
}

// The status is sent as raw header text, so "09" can be tested apart from "9".
struct RefusalCase {
    const char* status;
    const char* message; // nullptr: no "grpc-message"
    std::optional<QString> refusal;
};

// A refusal is read only when grpc-status is exactly "9" and the percent-decoded, trimmed
// grpc-message starts with the lowercase prefix. The text after the prefix is trimmed as well, and
// "+" stays a plus. When decoding fails (a broken %-sequence or bytes that are not UTF-8), the raw
// text after the prefix is used, trimmed.
TEST(ServerSignals, RefusalNeedsStatusNineAndThePrefix)
{
    const RefusalCase cases[] = {
        {"9", "app-update-required:%20Please%20update", QString("Please update")},
        {"9", "app-update-required:", QString("")},
        {"9", "  app-update-required:  Update now  ", QString("Update now")},
        {"9", "%20app-update-required:x", QString("x")},
        {"9", "app-update-required:a+b", QString("a+b")},
        {"9", "app-update-required:%C3%A9t%C3%A9", QString::fromUtf8("\xC3\xA9t\xC3\xA9")},
        // A broken percent sequence or bytes that are not UTF-8: the raw text.
        {"9", "app-update-required: 100%zz", QString("100%zz")},
        {"9", "app-update-required: 5%", QString("5%")},
        {"9", "app-update-required: %FF", QString("%FF")},
        {"9", "update required", std::nullopt},
        {"9", "APP-UPDATE-REQUIRED: x", std::nullopt},
        {"9", nullptr, std::nullopt},
        {"09", "app-update-required: x", std::nullopt},
        {"16", "app-update-required: x", std::nullopt},
        {"0", "app-update-required: x", std::nullopt},
    };
    for (const RefusalCase& c : cases) {
        // grpc-message is added only when the case has one, so the nullptr case shows that an
        // absent message header gives no refusal.
        SignalMetadata metadata{{"grpc-status", c.status}};
        if (c.message)
            metadata.emplace("grpc-message", c.message);
        EXPECT_EQ(ServerSignals::fromMetadata(metadata).refusal, c.refusal)
            << "status " << c.status << ", message '" << (c.message ? c.message : "(none)") << "'";
    }
}

// refusalOf takes a status code and a message that are already decoded, as a finished call reports
// them, so no percent-decoding is done.
TEST(ServerSignals, RefusalOfADecodedStatus)
{
    EXPECT_EQ(ServerSignals::refusalOf(9, " app-update-required: Please update "), QString("Please update"));
    EXPECT_EQ(ServerSignals::refusalOf(9, "app-update-required:"), QString(""));
    // The status message is already decoded: percent signs are text.
    EXPECT_EQ(ServerSignals::refusalOf(9, "app-update-required: 100%20"), QString("100%20"));
    // Without the prefix, or with status 14 instead of 9, there is no refusal.
    EXPECT_EQ(ServerSignals::refusalOf(9, "precondition failed"), std::nullopt);
    EXPECT_EQ(ServerSignals::refusalOf(14, "app-update-required: x"), std::nullopt);
}

// All three signals are read from one metadata map, and unrelated headers such as content-type are
// ignored.
TEST(ServerSignals, AllThreeAtOnceAndNone)
{
    const ServerSignals all = ServerSignals::fromMetadata({{"x-velmora-app-latest", "1.0.2+12"},
                                                           {"x-velmora-app-minimum", "11"},
                                                           {"grpc-status", "9"},
                                                           {"grpc-message", "app-update-required: old"},
                                                           {"content-type", "application/grpc"}});
    // The braces list the latest build, then the minimum, then the refusal text.
    EXPECT_EQ(all, (ServerSignals{12, 11, QString("old")}));
    // any() is true when at least one of the three signals was found.
    EXPECT_TRUE(all.any());

    // Headers that are present but unparsable count as absent: a latest value with no plus and a
    // minimum that is not a number leave any() false.
    const ServerSignals none = ServerSignals::fromMetadata({{"content-type", "application/grpc"},
                                                            {"x-velmora-app-latest", "1.0.2"},
                                                            {"x-velmora-app-minimum", "x"}});
    EXPECT_FALSE(none.any());
}

} // namespace
} // namespace quillane
