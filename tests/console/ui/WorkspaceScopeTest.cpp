// The stand-by stores and the signed-out API: every operation refuses with
// 16 "Sign in first." before anything is sent, the stores keep what a
// refusal left, and nothing of it ends a session.

#include "ConsoleAppFixture.h"

#include "console/api/SignedOutApi.h"

#include <functional>

using namespace quillane;
using namespace quillane::test;

namespace {

using Operation = std::function<QCoro::Task<>(ConsoleApi&)>;

// Wraps a call whose reply type varies into one shape, a task with no result, so that all
// operations fit in a single table. The lambda holds its own copy of `make`, so the callable lives
// as long as the std::function that holds it.
template <class Make>
Operation op(Make make)
{
    // The awaited reply is discarded. An ApiError thrown by the call passes out of this task to
    // whoever awaits it.
    return [make](ConsoleApi& api) -> QCoro::Task<> { co_await make(api); };
}

// Built once, on the first call, as a function-local static, and shared by both uses. Each entry
// pairs the name used in SCOPED_TRACE with a call into the API.
const std::vector<std::pair<const char*, Operation>>& allOperations()
{
    static const std::vector<std::pair<const char*, Operation>> ops{
        {"listChannels", op([](ConsoleApi& a) { return a.listChannels({}); })},
        {"getChannel", op([](ConsoleApi& a) { return a.getChannel("c"); })},
        {"updateChannelProfile", op([](ConsoleApi& a) { return a.updateChannelProfile("c", 1, {}); })},
        {"listBundles", op([](ConsoleApi& a) { return a.listBundles(); })},
        {"createBundle", op([](ConsoleApi& a) { return a.createBundle({}); })},
        {"updateBundle", op([](ConsoleApi& a) { return a.updateBundle({}, 1); })},
        {"deleteBundle", op([](ConsoleApi& a) { return a.deleteBundle("b", 1); })},
        {"assignChannel", op([](ConsoleApi& a) { return a.assignChannel("c", "b", 7, 1); })},
        {"renumberBundle", op([](ConsoleApi& a) { return a.renumberBundle("b", {}); })},
        {"moveBundleRange", op([](ConsoleApi& a) { return a.moveBundleRange({}); })},
        {"listPackages", op([](ConsoleApi& a) { return a.listPackages(); })},
        {"createPackage", op([](ConsoleApi& a) { return a.createPackage({}); })},
        {"updatePackage", op([](ConsoleApi& a) { return a.updatePackage({}, 1); })},
        {"deletePackage", op([](ConsoleApi& a) { return a.deletePackage("p", 1); })},
        {"getPackageUsage", op([](ConsoleApi& a) { return a.getPackageUsage(); })},
        {"uploadLogo", op([](ConsoleApi& a) { return a.uploadLogo({}, QByteArray("png")); })},
        {"validate", op([](ConsoleApi& a) { return a.validate(); })},
        {"diff", op([](ConsoleApi& a) { return a.diff(); })},
        {"export", op([](ConsoleApi& a) { return a.export_("note", {}, "hash"); })},
        {"listExports", op([](ConsoleApi& a) { return a.listExports(); })},
        {"requestExport", op([](ConsoleApi& a) { return a.requestExport("hash", {}, "note"); })},
        {"listExportRequests", op([](ConsoleApi& a) { return a.listExportRequests(); })},
        {"approveExportRequest", op([](ConsoleApi& a) { return a.approveExportRequest("r", "hash"); })},
        {"rejectExportRequest", op([](ConsoleApi& a) { return a.rejectExportRequest("r", "why"); })},
        {"cancelExportRequest", op([](ConsoleApi& a) { return a.cancelExportRequest("r"); })},
        {"listAudit", op([](ConsoleApi& a) { return a.listAudit({}); })},
        {"listUsers", op([](ConsoleApi& a) { return a.listUsers(); })},
        {"createUser", op([](ConsoleApi& a) { return a.createUser({}); })},
        {"setRoles", op([](ConsoleApi& a) { return a.setRoles("u", {}); })},
        {"resetPassword", op([](ConsoleApi& a) { return a.resetPassword("u"); })},
        {"disableUser", op([](ConsoleApi& a) { return a.disableUser("u"); })},
        {"enableUser", op([](ConsoleApi& a) { return a.enableUser("u"); })},
    };
    return ops;
}

TEST(SignedOutApi, EveryOperationRefusesWithSignInFirst)
{
    SignedOutApi api;
    // Pins the table at 32 entries, so adding or dropping an entry without updating this count
    // fails here before any operation runs.
    ASSERT_EQ(allOperations().size(), 32u);
    for (const auto& [name, run] : allOperations()) {
        SCOPED_TRACE(name);
        // A call that returns normally fails the case. An exception other than ApiError is not
        // caught here and escapes the loop, which also fails the test.
        try {
            await(run(api));
            ADD_FAILURE() << "succeeded";
        } catch (const ApiError& error) {
            EXPECT_EQ(error.code(), grpc::StatusCode::UNAUTHENTICATED);
            EXPECT_EQ(error.message(), "Sign in first.");
        }
    }
}

TEST(SignedOutApi, AnOperationHandedAroundAndRunLaterStillRefuses)
{
    SignedOutApi api;
    // The call is made only when `later` is invoked, not when the function is built. `api` is
    // captured by reference and outlives the function, since both live in this scope.
    std::function<QCoro::Task<cv1::ValidateResponse>()> later = [&api] { return api.validate(); };
    EXPECT_THROW(await(later()), ApiError);
}

class WorkspaceScopeTest : public ConsoleAppFixture {};

TEST_F(WorkspaceScopeTest, SignedOutStoresRefuseWithoutEndingAnythingAndKeepTheirError)
{
    show();
    WorkspaceScope* scope = app->scope();
    // Before sign-in, the scope hands out its stand-by stores, which are empty and carry no error
    // yet.
    ASSERT_TRUE(scope->standingBy());
    UsersStore& standBy = scope->users();
    EXPECT_TRUE(standBy.users()->empty());
    EXPECT_FALSE(standBy.error());
    EXPECT_FALSE(scope->catalog().error());

    // The notification count is recorded so the refusal can be shown to add none.
    const int before = notifications;
    await(standBy.reload());
    ASSERT_TRUE(standBy.error());
    EXPECT_EQ(standBy.error()->message(), "Sign in first.");
    EXPECT_FALSE(controller->notice()) << "a signed-out refusal is no ended session";
    EXPECT_EQ(notifications, before);

    // Signed in: the workspace's stores; signed out again: the same
    // stand-by store, error and all.
    int switches = 0;
    // Counts store switches: one is expected at sign-in and a second at sign-out.
    QObject::connect(scope, &WorkspaceScope::storesChanged, [&] { ++switches; });
    signInThroughTheScreen("ana", "pw");
    ASSERT_TRUE(controller->workspace());
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(&scope->users(), &controller->workspace()->users());
    // A QPointer turns null once the store it points to is deleted, which is what the last check
    // relies on.
    QPointer<UsersStore> sessionStore = &scope->users();

    await(controller->signOut());
    EXPECT_EQ(switches, 2);
    EXPECT_EQ(&scope->users(), &standBy);
    EXPECT_EQ(standBy.error()->message(), "Sign in first.");
    // The deletion is checked only after settle, because the workspace's store is expected to be
    // gone only once pending events have run.
    settle();
    EXPECT_FALSE(sessionStore) << "the workspace deletes its stores after the session";
}

TEST_F(WorkspaceScopeTest, ViewsBelowFindTheRootAndTheScope)
{
    show();
    QWidget* page = root().currentPage();
    EXPECT_EQ(ConsoleApp::of(page), app);
    EXPECT_EQ(ConsoleApp::sessionOf(page), controller.get());
    EXPECT_EQ(ConsoleApp::navigationOf(page), app->navigation());
    EXPECT_EQ(ConsoleApp::commandsOf(page), app->commands());
    EXPECT_EQ(WorkspaceScope::of(page), app->scope());
    // The menu bar lies outside, in the window: found through the window.
    EXPECT_EQ(WorkspaceScope::of(&menuBar()), app->scope());
    EXPECT_EQ(ConsoleApp::of(&menuBar()), app);
    EXPECT_EQ(VelmoraNavigator::of(&menuBar()), app->navigator());
}

} // namespace
