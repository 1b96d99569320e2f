// Enumeration numbers that this build does not list: they stay in the field,
// read as unspecified through the helpers, and go back out unchanged.

#include "WireBytes.h"
#include "wire/Decoding.h"
#include "wire/OpenEnums.h"
#include "wire/Wire.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using namespace quillane;
using namespace quillane::test;
using ::testing::ElementsAre;

// One parameterised case: a single varint field with number fieldNumber carrying onWire is
// decoded, and the test checks three things. It checks the number the message keeps, the value
// read through listedOr, and that re-encoding gives the same bytes back.
struct EnumCase {
    const char* name;
    int fieldNumber;
    // Signed 64-bit, so a negative number such as -1 can be put on the wire. The held number is
    // compared with it after a cast to int.
    std::int64_t onWire;
    int expectedRead; // through listedOr
    // Decodes the bytes and returns {number held, number read, bytes re-encoded}.
    std::function<std::tuple<int, int, std::string>(const std::string&)> decode;
};

// Found by argument-dependent lookup, so gtest prints only the case name in failure output rather
// than dumping the struct, which holds a std::function.
void PrintTo(const EnumCase& c, std::ostream* os)
{
    *os << c.name;
}

// M and E are deduced from the getter's member pointer, so each row names only the getter, e.g.
// reader(&cv1::Bundle::kind).
template <class M, class E>
std::function<std::tuple<int, int, std::string>(const std::string&)> reader(E (M::*get)() const)
{
    // The getter pointer is captured by value, so the lambda stays valid after reader returns and
    // can be stored in the static parameter list.
    return [get](const std::string& wire) -> std::tuple<int, int, std::string> {
        const auto message = decodeMessage<M>(wire);
        // A failed decode returns -99, -99 and empty bytes. No row uses those values, so all three
        // expectations fail visibly instead of the empty result being dereferenced.
        if (!message)
            return {-99, -99, ""};
        const E value = ((*message).*get)();
        // Worked case ChannelStatusUnlisted: the field holds 77, listedOr maps it to
        // CHANNEL_STATUS_UNSPECIFIED, and serialising writes field 13 with 77 again.
        return {static_cast<int>(value), static_cast<int>(listedOr(value)), message->SerializeAsString()};
    };
}

class SingularEnum : public ::testing::TestWithParam<EnumCase> {};

TEST_P(SingularEnum, ReadsListedOrUnspecifiedAndKeepsTheNumber)
{
    const EnumCase& c = GetParam();
    // The field number must be the one the getter reads, e.g. 13 for ChannelProfile.status.
    // Otherwise the value lands in a different field and held stays 0.
    const std::string wire = varintField(c.fieldNumber, c.onWire);
    const auto [held, read, reencoded] = c.decode(wire);
    EXPECT_EQ(held, static_cast<int>(c.onWire));
    EXPECT_EQ(read, c.expectedRead);
    // Byte-for-byte equality works here because the message carries only this one field.
    EXPECT_EQ(reencoded, wire);
}

// The last lambda turns each row's name into its test name. PackageKindFilmsNumber shows that 3 is
// listed for BundleKind but not for PackageKind, so the same number reads as listed in one enum
// and unspecified in the other. ChangeEventKindNegative requires a negative number to round-trip
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    OpenEnums, SingularEnum,
    ::testing::Values(
        EnumCase{"ChannelStatusUnlisted", 13, 77, cv1::CHANNEL_STATUS_UNSPECIFIED,
                 reader(&cv1::ChannelProfile::status)},
        EnumCase{"ChannelStatusListed", 13, 2, cv1::CHANNEL_STATUS_ON_AIR,
                 reader(&cv1::ChannelProfile::status)},
        EnumCase{"PackageKindFilmsNumber", 5, 3, cv1::PACKAGE_KIND_UNSPECIFIED,
                 reader(&cv1::PackageTemplate::kind)},
        EnumCase{"BundleKindFilms", 4, 3, cv1::BUNDLE_KIND_FILMS, reader(&cv1::Bundle::kind)},
        EnumCase{"ExportRequestStateUnlisted", 7, 6, cv1::EXPORT_REQUEST_STATE_UNSPECIFIED,
                 reader(&cv1::PendingExport::state)},
        EnumCase{"ExportRequestStateStale", 7, 5, cv1::EXPORT_REQUEST_STATE_STALE,
                 reader(&cv1::PendingExport::state)},
        EnumCase{"ChangeEventKindUnlisted", 1, 6, cv1::CHANGE_EVENT_KIND_UNSPECIFIED,
                 reader(&cv1::ChangeEvent::kind)},
        EnumCase{"ChangeEventKindNegative", 1, -1, cv1::CHANGE_EVENT_KIND_UNSPECIFIED,
                 reader(&cv1::ChangeEvent::kind)},
        EnumCase{"SeverityUnlisted", 1, 3, cv1::SEVERITY_UNSPECIFIED, reader(&cv1::Finding::severity)},
        EnumCase{"LogoVariantUnlisted", 2, 4, cv1::LOGO_VARIANT_UNSPECIFIED,
                 reader(&cv1::UploadLogoHeader::variant)},
        EnumCase{"PersonStateUnlisted", 4, 4, iv1::PERSON_STATE_UNSPECIFIED, reader(&iv1::Person::state)},
        EnumCase{"LinkedStoreListed", 1, 4, iv1::LINKED_STORE_OTHER, reader(&iv1::LinkedAccount::store)}),
    [](const auto& info) { return std::string(info.param.name); });

// Role 10 is one past ROLE_TENANT_OWNER (9), so it is unlisted. PackageKind 3 is unlisted even
// though BundleKind has a 3, and PersonState -1 is unlisted.
TEST(OpenEnums, LookupByNumberKnowsOnlyListedValues)
{
    EXPECT_FALSE(isListed(static_cast<cv1::Role>(10)));
    EXPECT_TRUE(isListed(cv1::ROLE_TENANT_OWNER));
    EXPECT_FALSE(isListed(static_cast<cv1::PackageKind>(3)));
    EXPECT_TRUE(isListed(cv1::PACKAGE_KIND_UNSPECIFIED));
    EXPECT_FALSE(isListed(static_cast<iv1::PersonState>(-1)));
}

// Roles packed into one record, as the server sends them.
std::string packedRoles(std::initializer_list<std::uint64_t> roles)
{
    // The payload is bare varints with no tags. lengthField(2, ...) wraps them as one
    // length-delimited field 2, which is the packed form of a repeated field.
    std::string payload;
    for (const auto role : roles)
        payload += varint(role);
    return lengthField(2, payload);
}

TEST(OpenEnums, UserWithAnUnlistedRoleKeepsItAndReportsIt)
{
    // Roles 1, 42 and 5, where 42 lies outside Role's listed numbers 0 to 9.
    const std::string wire = lengthField(1, "ana") + packedRoles({1, 42, 5});
    const auto user = decodeMessage<cv1::User>(wire);
    ASSERT_TRUE(user);

    // The raw repeated field keeps the unlisted 42 in its original position.
    EXPECT_THAT(user->roles(), ElementsAre(1, 42, 5));
    EXPECT_TRUE(hasUnlistedRole(*user));
    // listedRoles drops 42 and keeps the order: 1 becomes ROLE_OWNER and 5 becomes ROLE_VIEWER.
    EXPECT_THAT(listedRoles(*user), ElementsAre(cv1::ROLE_OWNER, cv1::ROLE_VIEWER));
    // Exact bytes are expected because username (field 1) is written before the packed roles
    // (field 2), matching how the input was built.
    EXPECT_EQ(user->SerializeAsString(), wire);

    // The unlisted number must survive a copy of the message, not only the decode.
    const cv1::User copy = *user;
    EXPECT_TRUE(hasUnlistedRole(copy));
}

TEST(OpenEnums, UnpackedRolesDecodeTheSameAndGoOutPacked)
{
    // Each role here is its own tag-2 varint. The parser accepts this unpacked form as well as the
    // packed one.
    const std::string unpacked =
        lengthField(1, "ana") + varintField(2, 9) + varintField(2, 42) + varintField(2, 1);
    const auto user = decodeMessage<cv1::User>(unpacked);
    ASSERT_TRUE(user);
    EXPECT_THAT(user->roles(), ElementsAre(9, 42, 1));
    // 9 becomes ROLE_TENANT_OWNER, 42 is dropped and 1 becomes ROLE_OWNER, in input order.
    EXPECT_THAT(listedRoles(*user), ElementsAre(cv1::ROLE_TENANT_OWNER, cv1::ROLE_OWNER));
    // Serialising always writes the packed form, so the output differs from the unpacked input.
    EXPECT_EQ(user->SerializeAsString(), lengthField(1, "ana") + packedRoles({9, 42, 1}));
}

TEST(OpenEnums, UserWithListedRolesOnlyHasNoUnlistedRole)
{
    cv1::SetRolesRequest request;
    request.add_roles(cv1::ROLE_SCHEDULER);
    request.add_roles(cv1::ROLE_OWNER);
    // The helpers also accept a bare repeated roles field, not just a User.
    EXPECT_FALSE(hasUnlistedRole(request.roles()));
    EXPECT_THAT(listedRoles(request.roles()), ElementsAre(cv1::ROLE_SCHEDULER, cv1::ROLE_OWNER));

    // An empty User has no roles, so it reports no unlisted role and an empty listed list.
    EXPECT_FALSE(hasUnlistedRole(cv1::User()));
    EXPECT_TRUE(listedRoles(cv1::User()).empty());
}

} // namespace
