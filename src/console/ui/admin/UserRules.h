#pragma once
// What the users section offers on an account, apart from its widgets.

#include "wire/Wire.h"

namespace quillane {

// Whether the identity service manages `user`: such an account is changed
// there, and the console offers no action on it (no roles, no password
// reset, no enabling or disabling).
bool managedByIdentity(const cv1::User& user);

} // namespace quillane
