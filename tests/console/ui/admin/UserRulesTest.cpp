// Which accounts the users section acts on.

#include "console/ui/admin/UserRules.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

TEST(UserRules, OnlyIdentityAccountsAreManagedElsewhere)
{
    // Only an exact source of identity counts; an empty source, another source, or a longer string
    // such as identity-old does not.
    const struct {
        const char* source;
        bool identity;
    } cases[] = {
        {"identity", true},
        {"", false},
        {"local", false},
        {"identity-old", false},
    };
    for (const auto& c : cases) {
        cv1::User user;
        user.set_username("ana");
        user.set_source(c.source);
        EXPECT_EQ(managedByIdentity(user), c.identity) << c.source;
    }
}

} // namespace
} // namespace quillane
