// Reading this application's entry: each case changes a well-formed entry
// and expects either the message of the first rule it breaks or the value
// read.

#include "ManifestSigner.h"

#include "update/Manifest.h"
#include "update/ManifestException.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>
#include <vector>

using namespace quillane;
using nlohmann::json;

namespace {

using Check = std::function<void(const std::optional<AppEntry>&)>;

// Each case starts from sampleEntry under this application's key, lets `change` edit the apps
// object, then expects either the message of a ManifestException or gives the read optional to a
// Check.
struct EntryCase {
    const char* label;
    // The whole apps object is passed, so a case can replace the entry, add other apps or edit
    // nested keys.
    std::function<void(json& apps)> change;
    std::variant<QString, Check> expected; // a message, or a check of the entry read
};

// A check of an entry that must have been read.
Check read(std::function<void(const AppEntry&)> check)
{
    // ASSERT_TRUE returns only from this lambda, so when no entry was read the inner check is
    // skipped while the test loop goes on to the next case.
    return [check](const std::optional<AppEntry>& e) {
        ASSERT_TRUE(e.has_value());
        check(*e);
    };
}

// For example, missing("zip_url") gives `The manifest is missing "zip_url".`, the text expected
// for a field that is absent, empty or of the wrong type.
QString missing(const char* key)
{
    return QStringLiteral("The manifest is missing \"%1\".").arg(QLatin1String(key));
}

json& entry(json& apps)
{
    // operator[] on a non-const json inserts the key when it is absent, so these helpers also
    // reach members a case is about to create.
    return apps["quillane"];
}

json& latest(json& apps)
{
    return apps["quillane"]["latest"];
}

std::vector<EntryCase> entryCases()
{
    // The fixed texts; every other expected message is built by missing().
    const QString noSha = "The release has no valid sha256.";
    const QString noSize = "The release has no valid size.";
    const QString noLatest = "The app has no latest release.";
    const QString unreadable = "The entry for quillane is not readable.";
    // app() must return an empty optional without throwing, which is what happens when the app's
    // key is absent or null.
    const auto noEntry = Check([](const std::optional<AppEntry>& e) { EXPECT_FALSE(e.has_value()); });
    // Cases that break two rules show the order of the checks. "no latest, no bundle id" gives the
    // latest message, so latest is checked first. "no bundle id, broken release" gives the
    // bundle_id message, so bundle_id comes before the release fields. "bad sha256 and bad size"
    // gives the sha256 message.
    return {
        // The entry itself.
        {"other apps only", [](json& a) { a = {{"otherapp", quillane::test::sampleEntry()}}; }, noEntry},
        {"entry null", [](json& a) { entry(a) = nullptr; }, noEntry},
        {"entry a number", [](json& a) { entry(a) = 5; }, unreadable},
        {"entry an array", [](json& a) { entry(a) = json::array(); }, unreadable},
        {"entry a string", [](json& a) { entry(a) = "quillane"; }, unreadable},
        {"no latest, no bundle id", [](json& a) { entry(a).erase("latest"); entry(a).erase("bundle_id"); }, noLatest},
        {"latest an array", [](json& a) { latest(a) = json::array(); }, noLatest},
        {"no bundle id, broken release",
         [](json& a) { entry(a).erase("bundle_id"); latest(a)["zip_size"] = 0; }, missing("bundle_id")},
        {"empty bundle id", [](json& a) { entry(a)["bundle_id"] = ""; }, missing("bundle_id")},
        {"bundle id a number", [](json& a) { entry(a)["bundle_id"] = 7; }, missing("bundle_id")},
        {"name a number is ignored", [](json& a) { entry(a)["name"] = 7; },
         read([](const AppEntry&) {})},

        // The release.
        {"sha256 missing", [](json& a) { latest(a).erase("zip_sha256"); }, missing("zip_sha256")},
        {"sha256 empty", [](json& a) { latest(a)["zip_sha256"] = ""; }, missing("zip_sha256")},
        {"sha256 upper case",
         [](json& a) { latest(a)["zip_sha256"] = "ABCDEF0123456789" + std::string(48, 'F'); },
         read([](const AppEntry& e) {
             // Upper-case hex is accepted and stored lower-cased: 16 given characters plus 48 'F'
             // make the required 64.
             EXPECT_EQ(e.latest.zipSha256, "abcdef0123456789" + QString(48, u'f'));
         })},
        {"sha256 of 63 characters", [](json& a) { latest(a)["zip_sha256"] = std::string(63, 'a'); }, noSha},
        {"sha256 of 65 characters", [](json& a) { latest(a)["zip_sha256"] = std::string(65, 'a'); }, noSha},
        {"sha256 not hex", [](json& a) { latest(a)["zip_sha256"] = std::string(63, 'a') + "g"; }, noSha},
        {"bad sha256 and bad size", [](json& a) { latest(a)["zip_sha256"] = "x"; latest(a)["zip_size"] = 0; }, noSha},
        {"size 0", [](json& a) { latest(a)["zip_size"] = 0; }, noSize},
        {"size -1", [](json& a) { latest(a)["zip_size"] = -1; }, noSize},
        {"size 1024.0", [](json& a) { latest(a)["zip_size"] = 1024.0; }, missing("zip_size")},
        {"size 1e3", [](json& a) { latest(a)["zip_size"] = json::parse("1e3"); }, missing("zip_size")},
        {"size as text", [](json& a) { latest(a)["zip_size"] = "1024"; }, missing("zip_size")},
        {"size true", [](json& a) { latest(a)["zip_size"] = true; }, missing("zip_size")},
        {"size 1",
         [](json& a) { latest(a)["zip_size"] = 1; },
         read([](const AppEntry& e) { EXPECT_EQ(e.latest.zipSize, 1); })},
        {"version empty, build missing",
         [](json& a) { latest(a)["version"] = ""; latest(a).erase("build"); }, missing("version")},
        {"build 11.5", [](json& a) { latest(a)["build"] = 11.5; }, missing("build")},
        {"build beyond 64 bits",
         [](json& a) { latest(a)["build"] = json::parse("9223372036854775808"); }, missing("build")},
        {"zip url missing", [](json& a) { latest(a).erase("zip_url"); }, missing("zip_url")},
        {"notes not text, dates of the wrong kind",
         [](json& a) { latest(a)["notes"] = 5; latest(a)["published_at"] = 1; latest(a)["published_by"] = false; },
         read([](const AppEntry& e) { EXPECT_EQ(e.latest.notes, QString()); })},

        // The minimum build.
        {"minimum not an object",
         [](json& a) { entry(a)["minimum"] = 12; },
         read([](const AppEntry& e) { EXPECT_FALSE(e.minimum.has_value()); })},
        {"minimum without a build", [](json& a) { entry(a)["minimum"] = {{"reason", "old"}}; }, missing("build")},
        {"minimum build 12.0", [](json& a) { entry(a)["minimum"] = {{"build", 12.0}}; }, missing("build")},
        {"broken release and broken minimum",
         [](json& a) { latest(a).erase("zip_url"); entry(a)["minimum"] = json::object(); }, missing("zip_url")},
        {"minimum reason not text",
         [](json& a) { entry(a)["minimum"] = {{"build", 12}, {"reason", 3}, {"set_by", "ops"}}; },
         read([](const AppEntry& e) {
             // A reason of the wrong type becomes an empty QString instead of a failure, and an
             // unknown key such as set_by is ignored.
             EXPECT_EQ(e.minimum, (MinimumBuild{12, QString()}));
         })},
        {"minimum reason kept",
         [](json& a) { entry(a)["minimum"] = {{"build", 12}, {"reason", "Security fix."}}; },
         read([](const AppEntry& e) {
             // A text reason is kept unchanged next to the build.
             EXPECT_EQ(e.minimum, (MinimumBuild{12, "Security fix."}));
         })},

        // The withdrawn builds.
        {"withdrawn skips what is not an object",
         [](json& a) { entry(a)["withdrawn"] = json::parse(R"([10, {"build": 10}, "x", null])"); },
         read([](const AppEntry& e) {
             // Of the four elements only the object is kept; the number, string and null are
             // skipped without error, while an object lacking "build" fails the whole read.
             EXPECT_EQ(e.withdrawn, (QList<Withdrawn>{{10, QString()}}));
         })},
        {"withdrawn not an array",
         [](json& a) { entry(a)["withdrawn"] = {{"build", 10}}; },
         read([](const AppEntry& e) { EXPECT_TRUE(e.withdrawn.isEmpty()); })},
        {"withdrawn element without a build",
         [](json& a) { entry(a)["withdrawn"] = json::parse(R"([{"build": 9}, {"reason": "bad"}])"); },
         missing("build")},
        {"withdrawn kept in order with reasons",
         [](json& a) {
             // The extra key "by" is ignored, and the list keeps the array's order.
             entry(a)["withdrawn"] = json::parse(R"([{"build": 9, "by": "x"}, {"build": 10, "reason": "Data loss."}])");
         },
         read([](const AppEntry& e) {
             // Each element that has no text reason gets an empty QString.
             EXPECT_EQ(e.withdrawn, (QList<Withdrawn>{{9, QString()}, {10, "Data loss."}}));
         })},
    };
}

} // namespace

// Every case gets a fresh apps object and a Manifest with seq 1.
TEST(ManifestEntry, ReadsOrRefusesEachRule)
{
    for (const EntryCase& c : entryCases()) {
        SCOPED_TRACE(c.label);
        json apps = {{"quillane", quillane::test::sampleEntry()}};
        c.change(apps);
        // The constructor sits outside the try, so each expected error has to come from app().
        const Manifest manifest(1, std::make_shared<const json>(apps));
        if (const QString* message = std::get_if<QString>(&c.expected)) {
            // Only ManifestException is caught; any other exception escapes and fails the whole
            // test.
            try {
                manifest.app();
                // Reached only when app() returned normally, although the case expected an error.
                ADD_FAILURE() << "read without error";
            } catch (const ManifestException& error) {
                EXPECT_EQ(error.message(), *message);
            }
        } else {
            std::optional<AppEntry> entry;
            // If app() throws, entry stays empty and the Check then sees no value.
            EXPECT_NO_THROW(entry = manifest.app());
            std::get<Check>(c.expected)(entry);
        }
    }
}

TEST(ManifestEntry, ReadsEveryFieldOfAWellFormedEntry)
{
    // Reads the unchanged sample entry to check the mapping of each field.
    const Manifest manifest(1, std::make_shared<const json>(json{{"quillane", quillane::test::sampleEntry()}}));
    const auto read = manifest.app();
    ASSERT_TRUE(read.has_value());
    // Mirrors sampleEntry's latest: 64 'a', size 1024, version 1.0.1, build 11, its zip URL and
    // notes.
    const Release expected{QString(64, u'a'), 1024, "1.0.1", 11, "https://updates.test/quillane-11.zip", "Fixes."};
    EXPECT_EQ(read->latest, expected);
    EXPECT_EQ(read->bundleId, "com.velmora.quillane");
    // Absent minimum and withdrawn keys read as no minimum and an empty list.
    EXPECT_FALSE(read->minimum.has_value());
    EXPECT_TRUE(read->withdrawn.isEmpty());
}
