#pragma once
// Publishing rules: the validation of the catalogue, its diff against the
// last export (with the changes of access and the impact on device
// holders), and the hash that names one state of the pending changes.

#include "tools/devserver/Store.h"

namespace quillane::devserver {

cv1::ValidateResponse validationOf(const State& state);
cv1::DiffResponse diffOf(const State& state);

} // namespace quillane::devserver
