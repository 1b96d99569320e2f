#pragma once

#include "core/UserFacingError.h"

namespace quillane {

// A failure of verifying the update manifest or reading this application's
// entry.
class ManifestException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

} // namespace quillane
