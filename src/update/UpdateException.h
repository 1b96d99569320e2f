#pragma once

#include "core/UserFacingError.h"

namespace quillane {

// A failure of fetching or installing an update.
class UpdateException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

} // namespace quillane
