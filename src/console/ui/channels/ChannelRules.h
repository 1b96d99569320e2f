#pragma once
// What the channel editor offers the signed-in user, apart from its widgets.

#include "console/state/Permissions.h"

namespace quillane {

// The parts of the channel editor the user may change. The form fields are
// read-only while a save runs: the reset to the saved channel would
// otherwise drop what was typed meanwhile. The logos upload on their own
// and are not held by a save.
struct EditorAccess {
    bool structure = false; // the catalogue's fields
    bool cost = false;      // the commercial fields
    bool logos = false;
    bool save = false;      // a right to save, a change, and no save running
    bool readOnly = false;  // no right to save anything: the banner says so

    bool operator==(const EditorAccess&) const = default;
};
EditorAccess editorAccess(const Permissions& rights, bool busy, bool dirty);

} // namespace quillane
