// The session's stores load what the development server serves: the
// publishing state, the users and the audit trail decode and fill the
// stores the screens read.

#include "e2e/EndToEnd.h"

#include "console/state/AuditStore.h"
#include "console/state/PublishStore.h"
#include "console/state/UsersStore.h"
#include "console/state/Workspace.h"

namespace quillane::test {
namespace {

using StoresTest = EndToEndTest;

TEST_F(StoresTest, PublishingUsersAndAuditLoad)
{
    signIn("olivia");
    Workspace* workspace = startConsole()->workspace();

    PublishStore& publish = workspace->publish();
    await(publish.refreshAll(), e2eWaitMs);
    ASSERT_FALSE(publish.error()) << publish.error()->message().toStdString();
    ASSERT_TRUE(publish.validation());
    EXPECT_EQ(publish.errorCount(), 2);
    EXPECT_FALSE(publish.canExport()) << "the seeded catalogue holds two errors to fix";
    ASSERT_TRUE(publish.diff());
    EXPECT_TRUE(publish.accessChanging()) << "a channel left its bundle";
    EXPECT_EQ(publish.pendingCount(), 1);
    EXPECT_EQ(publish.exports()->size(), 3u);

    UsersStore& users = workspace->users();
    await(users.reload(), e2eWaitMs);
    ASSERT_FALSE(users.error());
    EXPECT_GE(users.users()->size(), 10u);

    AuditStore& audit = workspace->audit();
    await(audit.reload(), e2eWaitMs);
    ASSERT_FALSE(audit.error());
    EXPECT_EQ(audit.entries()->size(), 100u) << "one page";
}

TEST_F(StoresTest, ARequestMadeElsewhereReachesTheApprovals)
{
    signIn("olivia");
    PublishStore& publish = startConsole()->workspace()->publish();
    await(publish.refreshAll(), e2eWaitMs);
    ASSERT_EQ(publish.pendingCount(), 1);

    // Enzo cancels his request from another console; the change stream
    // reloads the list here.
    auto enzo = client("enzo");
    await(enzo->cancelExportRequest("req-0001"), e2eWaitMs);
    EXPECT_TRUE(waitUntil([&] { return publish.pendingCount() == 0; }, e2eWaitMs));
    await(enzo->close(), e2eWaitMs);
}

} // namespace
} // namespace quillane::test
