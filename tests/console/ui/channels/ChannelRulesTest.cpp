// What the channel editor offers: by the user's rights, while a save runs,
// and with or without a change to save.

#include "console/ui/channels/ChannelRules.h"
#include "support/FlagLine.h"

#include <gtest/gtest.h>

#include <string>

namespace quillane {
namespace {

// What the editor offers, in a fixed order, as one line.
std::string offered(const EditorAccess& a)
{
    return test::flagLine({{a.structure, "structure"},
                           {a.cost, "cost"},
                           {a.logos, "logos"},
                           {a.save, "save"},
                           {a.readOnly, "read-only"}});
}

TEST(ChannelRules, EditorAccess)
{
    const struct {
        const char* name;
        Permissions rights;
        bool busy;
        bool dirty;
        std::string offered;
    } cases[] = {
        {"owner with a change", {cv1::ROLE_OWNER}, false, true, "structure cost logos save"},
        {"owner without a change", {cv1::ROLE_OWNER}, false, false, "structure cost logos"},
        {"owner while saving: the logos stay", {cv1::ROLE_OWNER}, true, true, "logos"},
        {"catalogue", {cv1::ROLE_CATALOGUE}, false, true, "structure logos save"},
        {"commercial", {cv1::ROLE_COMMERCIAL}, false, true, "cost save"},
        {"commercial while saving", {cv1::ROLE_COMMERCIAL}, true, true, ""},
        {"engineer", {cv1::ROLE_ENGINEER}, false, true, "read-only"},
        {"viewer", {cv1::ROLE_VIEWER}, false, false, "read-only"},
        {"signed out", Permissions(), false, true, "read-only"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offered(editorAccess(c.rights, c.busy, c.dirty)), c.offered) << c.name;
}

} // namespace
} // namespace quillane
