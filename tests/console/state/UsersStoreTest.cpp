/*
 * Drives UsersStore against a FakeConsoleApi: each test starts a store coroutine, answers the
 * fake's pending calls in order with `api.next(name)`, then awaits the task and checks the list,
 * the error, the loading flag and the count of change notifications. `loaded` gives a test a
 * filled store and a clean slate of calls and notifications. Create, role and enable/disable
 * changes are each followed by a `listUsers` reload before their task ends, while a password reset
 * reloads nothing. A refused change is thrown to the caller, whereas a failed reload is kept as
 * `store.error()` beside the old list.
 */
#include "console/state/UsersStore.h"
#include "console/state/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillane;
using quillane::test::await;
using quillane::test::FakeCall;

namespace {

using quillane::test::PrintTo;

// Builds an account with just a username and a disabled flag, enough for the list and change
// checks below.
cv1::User user(const char* name, bool disabled = false)
{
    cv1::User u;
    u.set_username(name);
    u.set_disabled(disabled);
    return u;
}

cv1::ListUsersResponse usersReply(std::vector<cv1::User> users)
{
    return test::listReply(&cv1::ListUsersResponse::add_users, std::move(users));
}

class UsersStoreTest : public test::StoreTest<UsersStore> {
protected:
    // Completes one reload with `users`. It then drops the fake's finished calls and zeroes the
    // counter, so later checks see only the calls and notifications the test itself causes.
    void loaded(std::vector<cv1::User> users)
    {
        auto running = store.reload();
        api.next("listUsers").reply(usersReply(std::move(users)));
        await(std::move(running));
        api.forgetFinished();
        notifications = 0;
    }

    QStringList names() const
    {
        QStringList list;
        // Walks the list through the snapshot that `store.users()` returns, so the names come out
        // in the store's list order.
        for (const cv1::User& u : *store.users())
            list.append(qs(u.username()));
        return list;
    }
};

TEST_F(UsersStoreTest, AFailedReloadKeepsTheListAndShowsItsError)
{
    loaded({user("ana"), user("ben")});
    auto failing = store.reload();
    EXPECT_TRUE(store.loading());
    api.next("listUsers").fail(grpc::StatusCode::PERMISSION_DENIED, "No right");
    await(std::move(failing));
    EXPECT_FALSE(store.loading());
    EXPECT_EQ(names(), (QStringList{"ana", "ben"}));
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->message(), "No right");
    // Two notifications: one when the failing reload starts and one when it ends with its error.
    EXPECT_EQ(notifications, 2);

    auto next = store.reload();
    // The error is cleared synchronously when the reload starts, before any reply arrives.
    EXPECT_FALSE(store.error()) << "a reload clears the error as it starts";
    api.next("listUsers").reply(usersReply({user("cy")}));
    await(std::move(next));
    EXPECT_EQ(names(), QStringList{"cy"});
}

TEST_F(UsersStoreTest, CreateSendsTheAccountThenReloadsAndYieldsTheServersAnswer)
{
    // The arguments become the request's username, roles in the given order, password (empty here)
    // and the TOTP flag, as the checks below read them back.
    auto creating = store.create("dana", {cv1::ROLE_CATALOGUE, cv1::ROLE_VIEWER}, "", true);
    const auto& request = api.next("createUser").requestAs<cv1::CreateUserRequest>();
    EXPECT_EQ(request.username(), "dana");
    ASSERT_EQ(request.roles_size(), 2);
    EXPECT_EQ(request.roles(0), cv1::ROLE_CATALOGUE);
    EXPECT_EQ(request.roles(1), cv1::ROLE_VIEWER);
    EXPECT_EQ(request.password(), "") << "empty: the server generates one";
    EXPECT_TRUE(request.enable_totp());

    cv1::CreateUserResponse created;
    *created.mutable_user() = user("dana");
    created.set_generated_password("generated-for-test");
    created.set_totp_provisioning_uri("otpauth://totp/dana");
    api.next("createUser").reply(created);
    // The create task does not finish on the create reply alone. Its follow-up `listUsers` must be
    // answered too, yet the task yields the create reply, not the list.
    api.next("listUsers").reply(usersReply({user("dana")}));
    const cv1::CreateUserResponse answer = await(std::move(creating));
    EXPECT_EQ(answer.generated_password(), "generated-for-test");
    EXPECT_EQ(answer.totp_provisioning_uri(), "otpauth://totp/dana");
    EXPECT_EQ(names(), QStringList{"dana"});
}

TEST_F(UsersStoreTest, WhenTheReloadAfterAChangeFailsTheChangeStandsAndTheFailureIsShown)
{
    loaded({user("ana")});
    auto creating = store.create("eve", {cv1::ROLE_VIEWER}, "typed-secret", false);
    api.next("createUser").reply(cv1::CreateUserResponse());
    api.next("listUsers").fail(grpc::StatusCode::UNAVAILABLE);
    // The create still completes without throwing. The failed reload shows up only as
    // `store.error()`, and the list from before stays.
    EXPECT_NO_THROW(await(std::move(creating)));
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_EQ(names(), QStringList{"ana"});
}

// One row per account change: the coroutine to start, the fake operation it must issue, and a
// check of that call's request.
struct AccountChangeCase {
    const char* name;
    std::function<QCoro::Task<>(UsersStore&)> change;
    const char* call;
    std::function<void(const FakeCall&)> checkRequest;
};

class AccountChangeTest : public UsersStoreTest, public ::testing::WithParamInterface<AccountChangeCase> {};

TEST_P(AccountChangeTest, ForwardsTheChangeThenReloadsTheList)
{
    const AccountChangeCase& c = GetParam();
    loaded({user("ana")});
    auto running = c.change(store);
    FakeCall& call = api.next(c.call);
    c.checkRequest(call);
    // Both replies show ana disabled, so the check on `disabled()` below can only pass if the list
    // was replaced by the reload.
    call.reply(user("ana", true));
    api.next("listUsers").reply(usersReply({user("ana", true)}));
    await(std::move(running));
    // Exactly the change call and then one reload, in that order.
    EXPECT_EQ(api.operations(), (QStringList{c.call, "listUsers"}));
    EXPECT_TRUE((*store.users())[0].disabled());
}

TEST_P(AccountChangeTest, ARefusedChangeIsRaisedAndNothingIsReloaded)
{
    const AccountChangeCase& c = GetParam();
    loaded({user("ana")});
    auto running = c.change(store);
    api.next(c.call).fail(grpc::StatusCode::FAILED_PRECONDITION, "The last owner cannot be changed.");
    try {
        await(std::move(running));
        // Reached only when the await returns normally, which would mean the refusal was
        // swallowed.
        ADD_FAILURE() << "the refusal is raised";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), grpc::StatusCode::FAILED_PRECONDITION);
        EXPECT_EQ(error.message(), "The last owner cannot be changed.");
    }
    EXPECT_EQ(api.count("listUsers"), 0);
    // The refusal goes to the caller's exception only; the store's own error stays empty.
    EXPECT_FALSE(store.error()) << "the sheet shows it, not the list";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AccountChangeTest,
    ::testing::Values(
        AccountChangeCase{"SetRoles",
                          [](UsersStore& s) { return s.setRoles("ana", {cv1::ROLE_OWNER, cv1::Role(42)}); },
                          "setRoles",
                          [](const FakeCall& call) {
                              const auto& r = call.requestAs<cv1::SetRolesRequest>();
                              EXPECT_EQ(r.username(), "ana");
                              ASSERT_EQ(r.roles_size(), 2);
                              EXPECT_EQ(r.roles(0), cv1::ROLE_OWNER);
                              EXPECT_EQ(r.roles(1), 42) << "an unlisted role passes through";
                          }},
        AccountChangeCase{"Disable", [](UsersStore& s) { return s.setDisabled("ana", true); }, "disableUser",
                          [](const FakeCall& call) {
                              EXPECT_EQ(call.requestAs<cv1::DisableRequest>().username(), "ana");
                          }},
        AccountChangeCase{"Enable", [](UsersStore& s) { return s.setDisabled("ana", false); }, "enableUser",
                          [](const FakeCall& call) {
                              EXPECT_EQ(call.requestAs<cv1::EnableRequest>().username(), "ana");
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsersStoreTest, ResetPasswordYieldsTheGeneratedPasswordAndLeavesTheListAlone)
{
    loaded({user("ana")});
    // Keeps the list snapshot from before the reset to compare with afterwards.
    const UserList before = store.users();
    auto resetting = store.resetPassword("ana");
    const auto& request = api.next("resetPassword").requestAs<cv1::ResetPasswordRequest>();
    EXPECT_EQ(request.username(), "ana");
    EXPECT_EQ(request.password(), "") << "the server generates it";
    cv1::ResetPasswordResponse reply;
    reply.set_generated_password("generated-for-test");
    api.next("resetPassword").reply(reply);
    EXPECT_EQ(await(std::move(resetting)), "generated-for-test");
    EXPECT_EQ(api.count("listUsers"), 0);
    // An equal list and no notifications: the reset leaves the store as it was.
    EXPECT_EQ(store.users(), before);
    EXPECT_EQ(notifications, 0);
}

} // namespace
