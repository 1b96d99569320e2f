/*
 * Checks how Permissions turns a set of cv1::Role values into rights, how recordAccess turns those
 * rights and whether a record is new into what a bundle or package form offers, and the label and
 * help text of each role. Rights and offers are written as one line through flagLine in a fixed
 * order, so each case compares a single string. Rights combine as a union across the roles held,
 * and a role number outside the list grants nothing.
 */
#include "console/state/Permissions.h"
#include "support/FlagLine.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillane;

namespace {

// The rights held, in a fixed order, as one line.
std::string rights(const Permissions& p)
{
    // This order fixes the word order in every expected string; an expected empty string means no
    // right is held.
    return test::flagLine({{p.isOwner(), "owner"},
                           {p.manageUsers(), "users"},
                           {p.editCatalogue(), "catalogue"},
                           {p.editPrices(), "prices"},
                           {p.editCost(), "cost"},
                           {p.saveProfile(), "profile"},
                           {p.exportRelease(), "export"}});
}

// A value outside the declared roles, used to show that such a number is kept but grants nothing.
constexpr auto unlisted = static_cast<cv1::Role>(42);

TEST(Permissions, RightsFollowTheRoles)
{
    // Permissions is built from a brace list of roles, and the rights add up: catalogue with
    // commercial gives "catalogue prices cost profile".
    const struct {
        const char* name;
        Permissions permissions;
        std::string rights;
    } cases[] = {
        {"signedOut", Permissions(), ""},
        {"owner", {cv1::ROLE_OWNER}, "owner users catalogue prices cost profile export"},
        {"catalogue", {cv1::ROLE_CATALOGUE}, "catalogue profile"},
        {"commercial", {cv1::ROLE_COMMERCIAL}, "prices cost profile"},
        {"engineer", {cv1::ROLE_ENGINEER}, "export"},
        {"readOnlyRoles",
         {cv1::ROLE_VIEWER, cv1::ROLE_SCHEDULER, cv1::ROLE_TENANT_VIEWER, cv1::ROLE_TENANT_ENGINEER,
          cv1::ROLE_TENANT_OWNER},
         ""},
        {"unspecified", {cv1::ROLE_UNSPECIFIED}, ""},
        {"unlistedNumber", {unlisted}, ""},
        {"catalogueAndCommercial", {cv1::ROLE_CATALOGUE, cv1::ROLE_COMMERCIAL}, "catalogue prices cost profile"},
        {"engineerAndUnlisted", {cv1::ROLE_ENGINEER, unlisted}, "export"},
    };
    // The case name streamed after the check names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(rights(c.permissions), c.rights) << c.name;
}

TEST(Permissions, EveryConsoleRoleReadsTheCatalogueAndNoTenantRoleDoes)
{
    // Reading the catalogue comes from any role that is not a tenant role, viewer and scheduler
    // included; tenant roles alone give none, but a tenant owner who is also a viewer reads.
    const struct {
        const char* name;
        Permissions permissions;
        bool reads;
    } cases[] = {
        {"signedOut", Permissions(), false},
        {"owner", {cv1::ROLE_OWNER}, true},
        {"catalogue", {cv1::ROLE_CATALOGUE}, true},
        {"commercial", {cv1::ROLE_COMMERCIAL}, true},
        {"engineer", {cv1::ROLE_ENGINEER}, true},
        {"viewer", {cv1::ROLE_VIEWER}, true},
        {"scheduler", {cv1::ROLE_SCHEDULER}, true},
        {"tenantRoles", {cv1::ROLE_TENANT_VIEWER, cv1::ROLE_TENANT_ENGINEER, cv1::ROLE_TENANT_OWNER}, false},
        {"tenantViewer", {cv1::ROLE_TENANT_VIEWER}, false},
        {"tenantOwnerAndViewer", {cv1::ROLE_TENANT_OWNER, cv1::ROLE_VIEWER}, true},
        {"unspecified", {cv1::ROLE_UNSPECIFIED}, false},
        {"unlistedNumber", {unlisted}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.permissions.readCatalogue(), c.reads) << c.name;
}

TEST(Permissions, ForUserCollapsesDuplicatesAndKeepsUnlistedNumbers)
{
    cv1::User user;
    user.add_roles(cv1::ROLE_COMMERCIAL);
    user.add_roles(cv1::ROLE_COMMERCIAL);
    user.add_roles(unlisted);
    // forUser takes the user's role list into a QSet, so the repeated commercial role is kept
    // once, and 42 is kept although it grants nothing.
    const Permissions p = Permissions::forUser(user);
    EXPECT_EQ(p.roles(), (QSet<int>{cv1::ROLE_COMMERCIAL, 42}));
    EXPECT_EQ(rights(p), "prices cost profile");
}

// What a bundle or package form offers, in a fixed order, as one line.
std::string offered(const RecordAccess& a)
{
    // The remove flag is written as "delete".
    return test::flagLine({{a.structure, "structure"}, {a.price, "price"}, {a.save, "save"}, {a.remove, "delete"}});
}

TEST(RecordAccess, FollowsTheRightsAndWhetherTheRecordIsNew)
{
    // A new record never offers delete. Commercial may price but not make a record, so a new
    // record offers only price and an existing one price and save.
    const struct {
        const char* name;
        Permissions permissions;
        bool isNew;
        std::string offered;
    } cases[] = {
        {"signed out, new", Permissions(), true, ""},
        {"signed out, existing", Permissions(), false, ""},
        {"owner, new", {cv1::ROLE_OWNER}, true, "structure price save"},
        {"owner, existing", {cv1::ROLE_OWNER}, false, "structure price save delete"},
        {"catalogue, new", {cv1::ROLE_CATALOGUE}, true, "structure save"},
        {"catalogue, existing", {cv1::ROLE_CATALOGUE}, false, "structure save delete"},
        {"commercial cannot make one", {cv1::ROLE_COMMERCIAL}, true, "price"},
        {"commercial saves a price, never deletes", {cv1::ROLE_COMMERCIAL}, false, "price save"},
        {"engineer", {cv1::ROLE_ENGINEER}, false, ""},
        {"viewer", {cv1::ROLE_VIEWER}, false, ""},
        {"unlisted number", {unlisted}, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offered(recordAccess(c.permissions, c.isNew)), c.offered) << c.name;
}

TEST(RoleTexts, LabelAndHelpOfEveryRole)
{
    const struct {
        cv1::Role role;
        std::string label;
        std::string help;
    } cases[] = {
        {cv1::ROLE_OWNER, "Owner", "Everything, including users; exports and approves exports"},
        {cv1::ROLE_CATALOGUE, "Catalogue", "Channels, bundles and packages (structure); no prices, no export"},
        {cv1::ROLE_COMMERCIAL, "Commercial", "Prices and commercial terms; no export"},
        {cv1::ROLE_ENGINEER, "Engineer",
         "Exports, and approves a change that affects subscribers when someone else made it"},
        {cv1::ROLE_VIEWER, "Viewer", "Reads everything except device counts; changes nothing"},
        {cv1::ROLE_SCHEDULER, "Scheduler (EPG)", "Edits the programme guide in Sorvane EPG; read-only here"},
        {cv1::ROLE_TENANT_VIEWER, "Tenant viewer",
         "Roostane: reads tenants, relays and gateways; nothing of the catalogue"},
        {cv1::ROLE_TENANT_ENGINEER, "Tenant engineer", "Roostane: tenant engineering; nothing of the catalogue"},
        {cv1::ROLE_TENANT_OWNER, "Tenant owner", "Roostane: owns tenants (privileged); nothing of the catalogue"},
        {cv1::ROLE_UNSPECIFIED, "Unknown", ""},
        {unlisted, "Unknown", ""},
        {static_cast<cv1::Role>(-1), "Unknown", ""},
    };
    // Unspecified, 42 and -1 all get the label "Unknown" and an empty help text.
    for (const auto& c : cases) {
        // The role is streamed as its number because an unknown value has no name.
        EXPECT_EQ(roleLabel(c.role).toStdString(), c.label) << int(c.role);
        EXPECT_EQ(roleHelp(c.role).toStdString(), c.help) << int(c.role);
    }
}

} // namespace
