// The audit trail and the user service.

#include "devserver/ServerFixture.h"

#include <set>

namespace quillane::devserver::test {
namespace {

using AdminTest = ServerTest;

// Pages the audit trail 100 entries at a time. Seq strictly falls within a page and across the
// page boundary, and a malformed page token is INVALID_ARGUMENT.
TEST_F(AdminTest, AuditPagesNewestFirstAndFilters)
{
    const std::string token = login("vera");
    cv1::ListAuditRequest request;
    request.set_page_size(100);
    cv1::ListAuditResponse first;
    ASSERT_TRUE(audit->ListAudit(context(token).get(), request, &first).ok());
    ASSERT_EQ(first.entries_size(), 100);
    ASSERT_FALSE(first.next_page_token().empty());
    // Starts at 1 to compare each entry with the one before it; strictly less also means no two
    // entries share a seq.
    for (int i = 1; i < first.entries_size(); ++i)
        EXPECT_LT(first.entries(i).seq(), first.entries(i - 1).seq());

    request.set_page_token(first.next_page_token());
    cv1::ListAuditResponse second;
    ASSERT_TRUE(audit->ListAudit(context(token).get(), request, &second).ok());
    ASSERT_FALSE(second.entries().empty());
    // The second page's first entry must be older than the first page's last (index 99), so the
    // token resumes after the boundary, not at it.
    EXPECT_LT(second.entries(0).seq(), first.entries(99).seq()) << "no entry twice";

    // The same request keeps its page size and only the token becomes malformed; second is reused
    // as the output.
    request.set_page_token("not-a-token");
    EXPECT_EQ(audit->ListAudit(context(token).get(), request, &second).error_code(), Code::INVALID_ARGUMENT);

    // A change is audited with the object before and after.
    const std::string carlo = login("carlo");
    const cv1::Channel c = channel(carlo, "ch-00011");
    cv1::UpdateChannelProfileRequest update;
    update.set_id(c.id());
    // The expected version is the one just read, so the update is not refused on a version
    // mismatch.
    update.set_expected_version(c.version());
    *update.mutable_profile() = c.profile();
    update.mutable_profile()->set_short_name("Audited");
    cv1::Channel saved;
    ASSERT_TRUE(catalog->UpdateChannelProfile(context(carlo).get(), update, &saved).ok());

    // Narrows by object type, object id and user. With the list newest first, entries(0) is
    // expected to be carlo's update made just above.
    cv1::ListAuditRequest filtered;
    filtered.set_page_size(100);
    filtered.set_object_type("channel");
    filtered.set_object_id("ch-00011");
    filtered.set_user("carlo");
    cv1::ListAuditResponse mine;
    ASSERT_TRUE(audit->ListAudit(context(token).get(), filtered, &mine).ok());
    ASSERT_FALSE(mine.entries().empty());
    const cv1::AuditEntry& entry = mine.entries(0);
    EXPECT_EQ(entry.action(), "channel.update_profile");
    EXPECT_EQ(entry.user(), "carlo");
    // The before snapshot holds the old short name and the after snapshot holds the new one.
    EXPECT_NE(entry.before_json().find(c.profile().short_name()), std::string::npos);
    EXPECT_NE(entry.after_json().find("Audited"), std::string::npos);
    for (const cv1::AuditEntry& e : mine.entries()) {
        EXPECT_EQ(e.object_id(), "ch-00011");
        EXPECT_EQ(e.user(), "carlo");
    }
}

// Walks user administration as olivia: creating needs a role and a unique name, the roles of the
// last enabled owner and of identity-service accounts can't be set, nobody can disable themselves,
// and disabling, enabling and resetting take effect at sign-in.
TEST_F(AdminTest, UsersAreManagedByOwners)
{
    const std::string olivia = login("olivia");
    cv1::CreateUserRequest create;
    create.set_username("nina");
    cv1::CreateUserResponse created;
    // Refused before any account exists, as the later successful create shows, so the duplicate
    // check further down is untouched by this attempt.
    EXPECT_EQ(users->CreateUser(context(olivia).get(), create, &created).error_code(), Code::INVALID_ARGUMENT)
        << "at least one role";
    create.add_roles(cv1::ROLE_CATALOGUE);
    create.set_enable_totp(true);
    ASSERT_TRUE(users->CreateUser(context(olivia).get(), create, &created).ok());
    EXPECT_GE(created.generated_password().size(), 12u);
    // rfind at position 0 is a prefix check: the URI must start with the issuer, the account name
    // and the secret parameter.
    EXPECT_EQ(created.totp_provisioning_uri().rfind("otpauth://totp/Quillane:nina?secret=", 0), 0u);
    EXPECT_TRUE(created.user().totp_enabled());
    // The identical request again now meets the existing name.
    EXPECT_EQ(users->CreateUser(context(olivia).get(), create, &created).error_code(), Code::ALREADY_EXISTS);
    // TOTP was enabled at creation, so the generated password alone is answered with the
    // second-factor prompt.
    EXPECT_EQ(tryLogin("nina", created.generated_password(), "").error_message(), "second factor required");

    cv1::SetRolesRequest roles;
    roles.set_username("olivia");
    roles.add_roles(cv1::ROLE_VIEWER);
    cv1::User user;
    EXPECT_EQ(users->SetRoles(context(olivia).get(), roles, &user).error_code(), Code::FAILED_PRECONDITION)
        << "the last enabled owner";
    roles.set_username("ivan");
    EXPECT_EQ(users->SetRoles(context(olivia).get(), roles, &user).error_code(), Code::FAILED_PRECONDITION)
        << "managed by the identity service";
    roles.set_username("vera");
    // roles still holds ROLE_VIEWER from above, so vera ends with two roles.
    roles.add_roles(cv1::ROLE_COMMERCIAL);
    ASSERT_TRUE(users->SetRoles(context(olivia).get(), roles, &user).ok());
    EXPECT_EQ(user.roles_size(), 2);

    cv1::DisableRequest disableSelf;
    disableSelf.set_username("olivia");
    EXPECT_EQ(users->Disable(context(olivia).get(), disableSelf, &user).error_code(), Code::FAILED_PRECONDITION);

    const std::string carlo = login("carlo");
    cv1::DisableRequest disable;
    disable.set_username("carlo");
    ASSERT_TRUE(users->Disable(context(olivia).get(), disable, &user).ok());
    EXPECT_TRUE(user.disabled());
    cv1::WhoAmIResponse me;
    // carlo's token was issued before the disable and no longer works.
    EXPECT_EQ(auth->WhoAmI(context(carlo).get(), {}, &me).error_code(), Code::UNAUTHENTICATED)
        << "a disabled account's sessions end";
    // With the right password a disabled account gets PERMISSION_DENIED rather than
    // UNAUTHENTICATED.
    EXPECT_EQ(tryLogin("carlo", "carlo-dev-pass", "").error_code(), Code::PERMISSION_DENIED);
    cv1::EnableRequest enable;
    enable.set_username("carlo");
    ASSERT_TRUE(users->Enable(context(olivia).get(), enable, &user).ok());

    cv1::ResetPasswordRequest reset;
    reset.set_username("carlo");
    cv1::ResetPasswordResponse fresh;
    ASSERT_TRUE(users->ResetPassword(context(olivia).get(), reset, &fresh).ok());
    // After the reset only the generated password works; the seeded one is refused.
    EXPECT_FALSE(tryLogin("carlo", "carlo-dev-pass", "").ok());
    EXPECT_TRUE(tryLogin("carlo", fresh.generated_password(), "").ok());

    cv1::ListUsersResponse list;
    ASSERT_TRUE(users->ListUsers(context(olivia).get(), {}, &list).ok());
    std::set<std::string> names;
    for (const cv1::User& u : list.users())
        names.insert(u.username());
    // The list includes the new nina, the identity-service account ivan and the disabled dina.
    EXPECT_TRUE(names.count("nina") && names.count("ivan") && names.count("dina"));
    EXPECT_FALSE(names.count("nora")) << "no console account";
}

} // namespace
} // namespace quillane::devserver::test
