// The approvals section in the console: the who-can-approve line follows
// the session's user list while it is shown, and the export tab follows the
// user's rights as they are at each refresh.

#include "console/ui/ConsoleAppFixture.h"

#include "console/ui/publish/ExportTab.h"
#include "console/ui/publish/PublishScreen.h"
#include "kit/Toggles.h"

using namespace quillane;
using namespace quillane::test;

namespace {

class ApprovalsLiveTest : public ConsoleAppFixture {
protected:
    ApprovalsLiveTest()
    {
        cv1::LoginResponse login;
        login.set_token(consoleToken);
        *login.mutable_user() = userNamed("ana", {cv1::ROLE_OWNER});
        replies.set("login", login);
        cv1::WhoAmIResponse me;
        *me.mutable_user() = *login.mutable_user();
        replies.set("whoAmI", me);
        // One pending request by cy, which ana helped to author.
        cv1::ListExportRequestsResponse requests;
        auto* request = requests.add_requests();
        request->set_id("r1");
        request->set_state(cv1::EXPORT_REQUEST_STATE_PENDING);
        request->set_requested_by("cy");
        request->add_excluded_approvers("ana");
        replies.set("listExportRequests", requests);
        setUsers({userNamed("ana", {cv1::ROLE_OWNER}), userNamed("cy", {cv1::ROLE_ENGINEER})});
    }

    void setUsers(const std::vector<cv1::User>& users)
    {
        cv1::ListUsersResponse list;
        for (const cv1::User& user : users)
            *list.add_users() = user;
        replies.set("listUsers", list);
    }

    // Signed in as ana, on the Export tab of the publish screen.
    ExportTab* openExportTab()
    {
        show();
        signInThroughTheScreen("ana", "pw");
        app->navigation()->go(Section::publish);
        settle();
        auto* screen = find<PublishScreen>("screen-publish");
        if (!screen)
            return nullptr;
        screen->findChild<VelmoraSegmented<PublishScreen::Tab>*>("publish-tabs")
            ->config()
            .onChanged(PublishScreen::Tab::export_);
        settle();
        return find<ExportTab>("export-tab");
    }

    QString approversLine() const
    {
        if (auto* line = find<VelmoraLabel>("who-approves-r1"); line && line->isVisible())
            return line->text();
        if (auto* banner = find<VelmoraBanner>("no-approver-r1"); banner && banner->isVisible())
            return banner->config().text.section(QLatin1Char('.'), 0, 0);
        return {};
    }
};

TEST_F(ApprovalsLiveTest, TheApproversLineFollowsTheUserListWhileShown)
{
    ExportTab* tab = openExportTab();
    ASSERT_TRUE(tab);
    // The requester and an excluded author: nobody may approve.
    ASSERT_TRUE(waitUntil([&] { return approversLine() == "Nobody can approve this yet"; }));

    setUsers({userNamed("ana", {cv1::ROLE_OWNER}), userNamed("cy", {cv1::ROLE_ENGINEER}),
              userNamed("bo", {cv1::ROLE_ENGINEER})});
    detach(app->scope()->users().reload());
    settle();
    EXPECT_EQ(approversLine(), "Can approve: bo");

    cv1::User disabled = userNamed("bo", {cv1::ROLE_ENGINEER});
    disabled.set_disabled(true);
    setUsers({userNamed("dee", {cv1::ROLE_OWNER}), disabled});
    detach(app->scope()->users().reload());
    settle();
    EXPECT_EQ(approversLine(), "Can approve: dee");
}

TEST_F(ApprovalsLiveTest, TheExportTabFollowsTheRightsAtEachRefresh)
{
    setUsers({userNamed("ana", {cv1::ROLE_OWNER}), userNamed("bo", {cv1::ROLE_ENGINEER})});
    ExportTab* tab = openExportTab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitUntil([&] { return approversLine() == "Can approve: bo"; }));
    EXPECT_FALSE(find<VelmoraBanner>("export-role"));

    // No longer an owner or engineer: the role banner and the waiting
    // caption, and the user list is no longer followed.
    tab->setRights(false, false, "ana");
    tab->refresh();
    settle();
    ASSERT_TRUE(find<VelmoraBanner>("export-role"));
    EXPECT_EQ(approversLine(), "Waiting for a second person: an Owner or Engineer who did not make these edits.");
    EXPECT_EQ(find<VelmoraBanner>("approve-why-r1")->config().text,
              "Only the owner and the engineer role approve an export.");
    setUsers({userNamed("bo", {cv1::ROLE_ENGINEER}), userNamed("dee", {cv1::ROLE_ENGINEER})});
    detach(app->scope()->users().reload());
    settle();
    EXPECT_EQ(approversLine(), "Waiting for a second person: an Owner or Engineer who did not make these edits.");

    // An owner again: the list is followed once more.
    tab->setRights(true, true, "ana");
    tab->refresh();
    settle();
    EXPECT_FALSE(find<VelmoraBanner>("export-role"));
    EXPECT_EQ(approversLine(), "Can approve: bo, dee");
}

} // namespace
