/*
 * Maps the user's rights, a running save and unsaved changes to what the editor enables; only
 * logos ignore a running save.
 */
#include "console/ui/channels/ChannelRules.h"

namespace quillane {

EditorAccess editorAccess(const Permissions& rights, bool busy, bool dirty)
{
    return {.structure = rights.editCatalogue() && !busy,
            .cost = rights.editCost() && !busy,
            .logos = rights.editCatalogue(),
            .save = rights.saveProfile() && dirty && !busy,
            .readOnly = !rights.saveProfile()};
}

} // namespace quillane
