/*
 * Table test of decide(), which turns this application's manifest entry and the optional server
 * minimum and refusal signals into an UpdateDecision of need, reason and release. Every case is
 * written for build 10, and the test checks that before it runs them. The cases fix the order of
 * precedence: a manifest minimum above this build, then a withdrawal of this build, then the
 * server minimum, then the server refusal. The first that applies makes the update mandatory and
 * supplies the reason; otherwise a newer latest release makes it optional. A release is returned
 * only when the entry's latest build is above 10, even when that release is below the minimum.
 */
#include "core/AppIdentity.h"
#include "update/UpdateDecision.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillane;

namespace {

// The version text and the URL carry the build number; the test compares only a release's build.
Release release(qint64 build)
{
    return Release{QString(64, u'0'), 100, QStringLiteral("1.0.%1").arg(build), build,
                   QStringLiteral("https://updates.test/quillane-%1.zip").arg(build), QString()};
}

// An entry whose latest release is the given build, with an optional minimum and withdrawn list
// and a fixed bundle identifier.
AppEntry entry(qint64 latest, std::optional<MinimumBuild> minimum = std::nullopt, QList<Withdrawn> withdrawn = {})
{
    return AppEntry{release(latest), std::move(minimum), std::move(withdrawn), QStringLiteral("com.velmora.quillane")};
}

// One row: the three inputs to decide() and the decision it must return. {} is the
// value-initialised decision, the outcome when nothing is due.
struct DecisionCase {
    const char* label;
    std::optional<AppEntry> entry;
    std::optional<qint64> serverMinimum;
    std::optional<QString> serverRefusal;
    UpdateDecision expected;
};

// The reason expected when the server refuses with empty text.
const QString refused = QStringLiteral("The server refused this version.");

// Worked examples: minimum 12 with no reason gives a text naming build 10 and minimum 12, while a
// minimum equal to 10 does not apply. Among withdrawals the first entry for build 10 gives the
// reason and a later duplicate is ignored. A server minimum of 3 changes nothing.
std::vector<DecisionCase> decisionCases()
{
    using enum UpdateNeed;
    return {
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, {}},
        {"latest is this build", entry(10), std::nullopt, std::nullopt, {}},
        {"latest is older", entry(9), std::nullopt, std::nullopt, {}},
        {"latest is newer", entry(11), std::nullopt, std::nullopt, {optional, {}, release(11)}},
        {"minimum above, no reason, release below it", entry(11, MinimumBuild{12, {}}), std::nullopt, std::nullopt,
         {mandatory, "This version is no longer supported (build 10, minimum 12).", release(11)}},
        {"minimum with a reason", entry(11, MinimumBuild{12, "Security fix."}), std::nullopt, std::nullopt,
         {mandatory, "Security fix.", release(11)}},
        {"minimum equal to this build", entry(11, MinimumBuild{10, "x"}), std::nullopt, std::nullopt,
         {optional, {}, release(11)}},
        {"minimum above, nothing newer to install", entry(10, MinimumBuild{11, {}}), std::nullopt, std::nullopt,
         {mandatory, "This version is no longer supported (build 10, minimum 11).", std::nullopt}},
        {"withdrawn, first match decides", entry(11, std::nullopt, {{9, "nine"}, {10, "Data loss."}, {10, "second"}}),
         std::nullopt, std::nullopt, {mandatory, "Data loss.", release(11)}},
        {"withdrawn without a reason", entry(10, std::nullopt, {{10, {}}}), std::nullopt, std::nullopt,
         {mandatory, "This version (build 10) has been withdrawn.", std::nullopt}},
        {"other builds withdrawn", entry(11, std::nullopt, {{9, "x"}, {11, "y"}}), std::nullopt, std::nullopt,
         {optional, {}, release(11)}},
        {"minimum before withdrawn", entry(11, MinimumBuild{12, {}}, {{10, "withdrawn"}}), std::nullopt, std::nullopt,
         {mandatory, "This version is no longer supported (build 10, minimum 12).", release(11)}},
        {"server minimum, no manifest", std::nullopt, 11, std::nullopt,
         {mandatory, "The server requires build 11 or newer (this is build 10).", std::nullopt}},
        {"server minimum equal to this build", entry(11), 10, std::nullopt, {optional, {}, release(11)}},
        {"server minimum with a release", entry(12), 11, std::nullopt,
         {mandatory, "The server requires build 11 or newer (this is build 10).", release(12)}},
        {"empty server refusal", std::nullopt, std::nullopt, QString(), {mandatory, refused, std::nullopt}},
        {"server refusal text", entry(11), std::nullopt, "Please update", {mandatory, "Please update", release(11)}},
        {"server minimum before refusal", std::nullopt, 13, "Please update",
         {mandatory, "The server requires build 13 or newer (this is build 10).", std::nullopt}},
        {"manifest minimum before server signals", entry(11, MinimumBuild{12, "From the manifest."}), 15, "Refused",
         {mandatory, "From the manifest.", release(11)}},
        {"manifest withdrawal before server signals", entry(10, std::nullopt, {{10, "Pulled."}}), 15, "Refused",
         {mandatory, "Pulled.", std::nullopt}},
        {"server signals below this build", entry(10), 3, std::nullopt, {}},
    };
}

} // namespace

TEST(UpdateDecision, DecidesNeedReasonAndRelease)
{
    // decide() takes no build argument, yet its reasons name build 10, so the table holds only for
    // that build.
    ASSERT_EQ(AppIdentity::build, 10); // the cases are written for build 10
    for (const DecisionCase& c : decisionCases()) {
        SCOPED_TRACE(c.label);
        const UpdateDecision decision = decide(c.entry, c.serverMinimum, c.serverRefusal);
        // The enum is compared as int so that a mismatch prints as a readable number.
        EXPECT_EQ(int(decision.need), int(c.expected.need));
        EXPECT_EQ(decision.reason, c.expected.reason);
        // Releases are compared by presence and by build only.
        EXPECT_EQ(decision.release.has_value(), c.expected.release.has_value());
        if (decision.release && c.expected.release) {
            EXPECT_EQ(decision.release->build, c.expected.release->build);
        }
    }
}
