#include "console/ui/admin/UserRules.h"

namespace quillane {

namespace {

// The source the server gives the accounts of the identity service.
const char* const identitySource = "identity";

} // namespace

bool managedByIdentity(const cv1::User& user)
{
    return user.source() == identitySource;
}

} // namespace quillane
