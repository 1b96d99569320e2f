// The first end-to-end path: sign in through the session controller, the
// catalogue loads from the server's seed, and a change made by someone else
// reaches this console through the change stream.

#include "e2e/EndToEnd.h"
#include "rpc/RpcMethods.h"

#include "console/state/CatalogStore.h"
#include "console/state/Workspace.h"

namespace quillane::test {
namespace {

using SmokeTest = EndToEndTest;

TEST_F(SmokeTest, SignInLoadAndFollowAChange)
{
    signIn("olivia");
    SessionController* controller = startConsole();
    EXPECT_FALSE(controller->viaIdentity()) << "olivia is an account of the console";
    ASSERT_TRUE(controller->user());
    EXPECT_EQ(controller->user()->username(), "olivia");

    Workspace* workspace = controller->workspace();
    CatalogStore& catalog = workspace->catalog();
    ASSERT_TRUE(waitUntil([&] { return catalog.loaded(); }, e2eWaitMs));
    EXPECT_EQ(workspace->status(), WatchStatus::live);
    ASSERT_TRUE(catalog.channels());
    EXPECT_EQ(catalog.channels()->size(), 300u);
    EXPECT_EQ(catalog.bundles()->size(), 12u);

    // Carlo renames a channel from another console.
    const cv1::Channel before = catalog.channels()->front();
    auto carlo = client("carlo");
    cv1::ChannelProfile profile = before.profile();
    profile.set_display_name("Renamed by Carlo");
    const cv1::Channel saved =
        await(carlo->updateChannelProfile(QString::fromStdString(before.id()), before.version(), profile), e2eWaitMs);
    EXPECT_EQ(saved.version(), before.version() + 1);

    ASSERT_TRUE(waitUntil(
        [&] {
            const auto channel = catalog.channels()->front();
            return channel.profile().display_name() == "Renamed by Carlo";
        },
        e2eWaitMs))
        << "the change event reloaded the channels";
    EXPECT_EQ(catalog.channels()->front().updated_by(), "carlo");
    await(carlo->close());
}

} // namespace
} // namespace quillane::test
