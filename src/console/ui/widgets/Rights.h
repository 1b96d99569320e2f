#pragma once
// The signed-in user's rights as a screen reads them.

#include "console/state/Permissions.h"
#include "console/state/SessionController.h"

namespace quillane {

// The session's rights; every right false without a session.
inline Permissions rightsOf(const SessionController* session)
{
    return session ? session->permissions() : Permissions();
}

} // namespace quillane
