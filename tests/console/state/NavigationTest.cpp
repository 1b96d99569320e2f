/*
 * Checks Navigation, which holds the current section, whether the sidebar shows and up to three
 * pending ids (channel, bundle, package). Each test reads the whole state through one string, so
 * every expectation compares a single line. A QSignalSpy on Observable::changed counts which calls
 * notify: go, toggleSidebar and openObject with an accepted type notify once each, while the take
 * methods clear an id without notifying. Section names are checked to map both ways exactly.
 */
#include "console/state/Navigation.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace quillane;

namespace {

// Section, sidebar and pending ids as one line, e.g. "bundles sidebar b=b7".
std::string state(const Navigation& n)
{
    // The sidebar word is written in both cases, so every state starts with two words; pending ids
    // follow in the fixed order c, b, p, whatever order they were set in.
    std::string out = sectionName(n.section()).toStdString() + (n.sidebarShown() ? " sidebar" : " nosidebar");
    const auto add = [&](const char* key, const std::optional<QString>& id) {
        // An id that is std::nullopt adds nothing, so "channels sidebar" means nothing is pending.
        if (id)
            out += std::string(" ") + key + "=" + id->toStdString();
    };
    add("c", n.channelId());
    add("b", n.bundleId());
    add("p", n.packageId());
    return out;
}

TEST(Navigation, StartsOnChannelsWithTheSidebarAndNothingPending)
{
    Navigation nav;
    EXPECT_EQ(state(nav), "channels sidebar");
}

TEST(Navigation, GoReplacesEveryPendingIdAndNotifies)
{
    Navigation nav;
    QSignalSpy changed(&nav, &Observable::changed);
    // Fields left out of the designated initializer stay std::nullopt, which is why the next go
    // with no ids drops c1.
    nav.go(Section::channels, {.channelId = QStringLiteral("c1")});
    EXPECT_EQ(state(nav), "channels sidebar c=c1");
    nav.go(Section::bundles);
    EXPECT_EQ(state(nav), "bundles sidebar") << "an id not passed becomes none";
    nav.go(Section::packages, {.bundleId = QStringLiteral("b2"), .packageId = QStringLiteral("p3")});
    EXPECT_EQ(state(nav), "packages sidebar b=b2 p=p3");
    EXPECT_EQ(changed.count(), 3);
}

TEST(Navigation, OpenObjectGoesOnlyForChannelsBundlesAndPackages)
{
    // An empty expected string means the state must match the one before the call and no
    // notification may be sent.
    const struct {
        const char* type;
        std::string expected; // empty: nothing changes
    } cases[] = {
        {"channel", "channels sidebar c=x1"},
        {"bundle", "bundles sidebar b=x1"},
        {"package", "packages sidebar p=x1"},
        {"export", ""},
        {"export_request", ""},
        {"user", ""},
        {"Channel", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        Navigation nav;
        // The audit section with a pending channel "old" is a start that an accepted type must
        // replace whole: "channel" gives "channels sidebar c=x1", with "old" gone.
        nav.go(Section::audit, {.channelId = QStringLiteral("old")});
        const std::string before = state(nav);
        QSignalSpy changed(&nav, &Observable::changed);
        // The type must match exactly: "Channel" with a capital letter and the empty string are
        // ignored like the other types.
        nav.openObject(QString::fromUtf8(c.type), QStringLiteral("x1"));
        EXPECT_EQ(state(nav), c.expected.empty() ? before : c.expected) << c.type;
        EXPECT_EQ(changed.count(), c.expected.empty() ? 0 : 1) << c.type;
    }
}

TEST(Navigation, APendingIdIsTakenOnceWithoutNotifying)
{
    Navigation nav;
    nav.go(Section::bundles,
           {.channelId = QStringLiteral("c"), .bundleId = QStringLiteral("b"), .packageId = QStringLiteral("p")});
    // The spy is made after go, so it counts only the take calls.
    QSignalSpy changed(&nav, &Observable::changed);
    EXPECT_EQ(nav.takeBundleId(), QStringLiteral("b"));
    // A pending id is handed out once; the second take finds nothing.
    EXPECT_EQ(nav.takeBundleId(), std::nullopt);
    EXPECT_EQ(nav.takeChannelId(), QStringLiteral("c"));
    EXPECT_EQ(nav.takePackageId(), QStringLiteral("p"));
    // Taking every id leaves the section and the sidebar as they were.
    EXPECT_EQ(state(nav), "bundles sidebar");
    EXPECT_EQ(changed.count(), 0);
}

TEST(Navigation, ToggleSidebarTwiceRestoresIt)
{
    Navigation nav;
    QSignalSpy changed(&nav, &Observable::changed);
    nav.toggleSidebar();
    EXPECT_FALSE(nav.sidebarShown());
    nav.toggleSidebar();
    EXPECT_TRUE(nav.sidebarShown());
    EXPECT_EQ(changed.count(), 2);
}

TEST(Sections, NamesMapBothWays)
{
    const Section all[] = {Section::channels, Section::bundles, Section::packages,
                           Section::publish,  Section::audit,   Section::users};
    QStringList names;
    for (const Section s : all) {
        names << sectionName(s);
        EXPECT_EQ(sectionFromName(sectionName(s)), s);
    }
    EXPECT_EQ(names.join(u','), QStringLiteral("channels,bundles,packages,publish,audit,users"));
    // Matching is case-sensitive, and the empty name has no section.
    EXPECT_EQ(sectionFromName(u"Channels"), std::nullopt);
    EXPECT_EQ(sectionFromName(u""), std::nullopt);
}

} // namespace
