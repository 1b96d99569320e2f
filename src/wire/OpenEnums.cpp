/*
 * Role-specific forms of the open-enumeration helpers, accepting either the raw repeated roles
 * field or a user message and passing its roles through.
 */
#include "wire/OpenEnums.h"

namespace quillane {

bool hasUnlistedRole(const google::protobuf::RepeatedField<int>& roles)
{
    return hasUnlisted<cv1::Role>(roles);
}

bool hasUnlistedRole(const cv1::User& user)
{
    return hasUnlistedRole(user.roles());
}

std::vector<cv1::Role> listedRoles(const google::protobuf::RepeatedField<int>& roles)
{
    return listedValues<cv1::Role>(roles);
}

std::vector<cv1::Role> listedRoles(const cv1::User& user)
{
    return listedRoles(user.roles());
}

} // namespace quillane
