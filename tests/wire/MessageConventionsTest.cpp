// How the generated messages behave as the console's data model: defaults,
// presence, the shared empty instance, oneofs, unknown fields, deep copies
// and 64-bit values.

#include "WireBytes.h"
#include "wire/Decoding.h"
#include "wire/Wire.h"

#include <google/protobuf/message.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace {

using namespace quillane;
using namespace quillane::test;
using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Builds an empty message of the named type through the generated descriptor pool, returning null
// when the name is unknown so callers can assert on it.
std::unique_ptr<Message> newMessage(const std::string& fullName)
{
    const Descriptor* type = DescriptorPool::generated_pool()->FindMessageTypeByName(fullName);
    if (type == nullptr)
        return nullptr;
    return std::unique_ptr<Message>(MessageFactory::generated_factory()->GetPrototype(type)->New());
}

// Returns null when the message has no field of that name.
const FieldDescriptor* fieldOf(const Message& message, const std::string& name)
{
    return message.GetDescriptor()->FindFieldByName(name);
}

// --- defaults ---------------------------------------------------------------

void expectAtDefault(const Message& message, const FieldDescriptor* field)
{
    SCOPED_TRACE(field->full_name());
    const auto* r = message.GetReflection();
    // Repeated fields carry no presence; their default is simply zero elements.
    if (field->is_repeated()) {
        EXPECT_EQ(r->FieldSize(message, field), 0);
        return;
    }
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_MESSAGE: {
        EXPECT_FALSE(r->HasField(message, field));
        // Reading an unset message field must return the prototype itself, the one shared empty
        // instance, and HasField is checked again after the read to show reading sets nothing.
        const Message& nested = r->GetMessage(message, field);
        EXPECT_EQ(&nested, MessageFactory::generated_factory()->GetPrototype(field->message_type()))
            << "an unset message field reads the shared empty instance";
        EXPECT_FALSE(r->HasField(message, field)) << "reading must not set the field";
        break;
    }
    case FieldDescriptor::CPPTYPE_ENUM:
        // Every enum's zero value must be its _UNSPECIFIED member, so an unset enum is never
        // mistaken for a real choice.
        EXPECT_EQ(r->GetEnumValue(message, field), 0);
        EXPECT_THAT(r->GetEnum(message, field)->name(), ::testing::EndsWith("_UNSPECIFIED"));
        break;
    case FieldDescriptor::CPPTYPE_STRING:
        EXPECT_EQ(r->GetString(message, field), "");
        break;
    case FieldDescriptor::CPPTYPE_BOOL:
        EXPECT_FALSE(r->GetBool(message, field));
        break;
    case FieldDescriptor::CPPTYPE_INT32:
        EXPECT_EQ(r->GetInt32(message, field), 0);
        break;
    case FieldDescriptor::CPPTYPE_INT64:
        EXPECT_EQ(r->GetInt64(message, field), 0);
        break;
    // The schema uses only the cpp types above; a field of any other type fails the test until a
    // case is added for it.
    default:
        ADD_FAILURE() << "type outside the wire schema";
    }
}

TEST(MessageConventions, EveryFieldOfEveryMessageStartsAtItsDefaultAndEncodesNothing)
{
    int checked = 0;
    // Every message type in both packages is created fresh and must have all fields at default, no
    // oneof member set, and an empty encoding.
    for (const std::string package : {"velmora.console.v1", "velmora.identity.v1"}) {
        for (const Descriptor* type : messagesOfPackage(package)) {
            SCOPED_TRACE(type->full_name());
            std::unique_ptr<Message> message(MessageFactory::generated_factory()->GetPrototype(type)->New());
            for (int i = 0; i < type->field_count(); ++i)
                expectAtDefault(*message, type->field(i));
            for (int i = 0; i < type->oneof_decl_count(); ++i)
                EXPECT_EQ(message->GetReflection()->GetOneofFieldDescriptor(*message, type->oneof_decl(i)),
                          nullptr);
            EXPECT_EQ(message->SerializeAsString(), "");
            ++checked;
        }
    }
    // The test expects exactly 93 message types across both packages, so adding or removing one
    // there changes this number.
    EXPECT_EQ(checked, 93);
}

TEST(MessageConventions, ChannelWithoutProfileReadsAnEmptyOneAndWritesNoField3)
{
    // Only fields 1 and 2 are on the wire; profile, field 3, is absent.
    const std::string wire = lengthField(1, "ch-1") + varintField(2, 4);
    const auto channel = decodeMessage<cv1::Channel>(wire);
    ASSERT_TRUE(channel);

    EXPECT_FALSE(channel->has_profile());
    EXPECT_EQ(channel->profile().display_name(), "");
    EXPECT_EQ(channel->profile().carriage_class(), cv1::CARRIAGE_CLASS_UNSPECIFIED);
    EXPECT_THAT(channel->profile().languages(), IsEmpty());
    // The profile read is the type's default instance, not a new object.
    EXPECT_EQ(&channel->profile(), &cv1::ChannelProfile::default_instance());
    // Re-encoding yields the input bytes, so reading the absent profile added nothing.
    EXPECT_EQ(channel->SerializeAsString(), wire);

    // The pitfall behind "never change a stored message": the mutable accessor
    // alone makes the field present and puts it on the wire.
    cv1::Channel touched = *channel;
    touched.mutable_profile();
    EXPECT_TRUE(touched.has_profile());
    // Field 3 appears on the wire though the profile is still empty.
    EXPECT_THAT(fieldNumbersOnWire(touched.SerializeAsString()), UnorderedElementsAre(1, 2, 3));
}

TEST(MessageConventions, IdentitySignInWithoutPersonReadsAnEmptyPerson)
{
    // Field 5 set to 1 is read back as needs_enrolment; the absent person reads as an empty person
    // in its unspecified state.
    const auto reply = decodeMessage<iv1::LoginResponse>(lengthField(1, "t") + varintField(5, 1));
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->has_person());
    EXPECT_EQ(reply->person().state(), iv1::PERSON_STATE_UNSPECIFIED);
    EXPECT_TRUE(reply->needs_enrolment());
    EXPECT_FALSE(reply->must_change_password());
}

TEST(MessageConventions, ScalarsAtTheirDefaultAreNotWritten)
{
    cv1::ResetPasswordRequest reset;
    reset.set_username("ana");
    // Setting an empty password is the same as not setting it: only field 1 reaches the wire.
    reset.set_password("");
    EXPECT_THAT(fieldNumbersOnWire(reset.SerializeAsString()), ElementsAre(1));

    cv1::ExportRequest exportRequest;
    exportRequest.set_note("weekly");
    // Only the two set fields are written, 1 then 3; fields left at default are absent.
    exportRequest.set_expected_diff_hash("h1");
    EXPECT_THAT(fieldNumbersOnWire(exportRequest.SerializeAsString()), ElementsAre(1, 3));

    cv1::ChannelProfile profile;
    // Setting an enum to its zero value explicitly still writes nothing.
    profile.set_status(cv1::CHANNEL_STATUS_UNSPECIFIED);
    EXPECT_EQ(profile.SerializeAsString(), "");
}

// --- presence ---------------------------------------------------------------

struct PresenceCase {
    const char* message;
    const char* field;
};

void PrintTo(const PresenceCase& c, std::ostream* os)
{
    *os << c.message << "." << c.field;
}

class Presence : public ::testing::TestWithParam<PresenceCase> {};

// Each listed field tracks presence apart from its value: setting an empty value makes it present,
// presence survives an encode and decode, and ClearField removes it.
TEST_P(Presence, IsTrackedApartFromTheValue)
{
    auto message = newMessage(GetParam().message);
    ASSERT_TRUE(message);
    const FieldDescriptor* field = fieldOf(*message, GetParam().field);
    ASSERT_NE(field, nullptr);
    const auto* r = message->GetReflection();

    EXPECT_FALSE(r->HasField(*message, field));
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        // The result is discarded; only the read's effect on presence is tested.
        r->GetMessage(*message, field);
        EXPECT_FALSE(r->HasField(*message, field)) << "reading must not set the field";
        r->MutableMessage(message.get(), field); // set to an empty message
    } else {
        // The non-message fields listed here are bytes or strings, so an empty string is the empty
        // value.
        r->SetString(message.get(), field, ""); // set to empty bytes
    }
    EXPECT_TRUE(r->HasField(*message, field)) << "an empty value that was set is present";

    const auto decoded = newMessage(GetParam().message);
    // Decoding must bring presence back, which requires a field set to empty to be written anyway.
    ASSERT_TRUE(decoded->ParseFromString(message->SerializeAsString()));
    // Reflection r belongs to the type, so it serves the decoded message too.
    EXPECT_TRUE(r->HasField(*decoded, field)) << "presence survives the wire";

    r->ClearField(message.get(), field);
    EXPECT_FALSE(r->HasField(*message, field));
}

// Each case names a message by its full type name and a field of it with explicit presence.
INSTANTIATE_TEST_SUITE_P(
    MessageConventions, Presence,
    ::testing::Values(PresenceCase{"velmora.console.v1.User", "last_login_at"},
                      PresenceCase{"velmora.console.v1.Channel", "updated_at"},
                      PresenceCase{"velmora.console.v1.Impact", "usage_as_of"},
                      PresenceCase{"velmora.console.v1.DiffResponse", "baseline_at"},
                      PresenceCase{"velmora.console.v1.DiffResponse", "impact"},
                      PresenceCase{"velmora.console.v1.PendingExport", "impact"},
                      PresenceCase{"velmora.console.v1.GetAssetResponse", "chunk"},
                      PresenceCase{"velmora.identity.v1.LoginResponse", "person"}));

// Only field 5 is sent; the absent impact and baseline read as empty defaults, so callers must
// check has_impact to tell no impact from an empty one.
TEST(MessageConventions, DiffWithoutImpactReportsNoneYetReadsAnEmptyImpact)
{
    const auto diff = decodeMessage<cv1::DiffResponse>(lengthField(5, "hash-1"));
    ASSERT_TRUE(diff);
    EXPECT_FALSE(diff->has_impact());
    EXPECT_FALSE(diff->has_baseline_at());
    EXPECT_THAT(diff->impact().packages(), IsEmpty());
    EXPECT_EQ(diff->baseline_at().seconds(), 0);
    EXPECT_EQ(diff->diff_hash(), "hash-1");
}

// --- oneofs -----------------------------------------------------------------

struct OneofCase {
    const char* message;
    const char* first;
    const char* second;
};

void PrintTo(const OneofCase& c, std::ostream* os)
{
    *os << c.message << ": " << c.first << " then " << c.second;
}

class Oneof : public ::testing::TestWithParam<OneofCase> {};

// Message members are made present by creating them; others get a short non-empty byte value, so
// each member is really set.
void setMember(Message& message, const FieldDescriptor* field)
{
    const auto* r = message.GetReflection();
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
        r->MutableMessage(&message, field);
    else
        r->SetString(&message, field, std::string("\x89PNG\r\n", 6));
}

TEST_P(Oneof, SettingOneMemberClearsTheOther)
{
    auto message = newMessage(GetParam().message);
    ASSERT_TRUE(message);
    const FieldDescriptor* first = fieldOf(*message, GetParam().first);
    const FieldDescriptor* second = fieldOf(*message, GetParam().second);
    ASSERT_TRUE(first && second);
    const auto* r = message->GetReflection();

    setMember(*message, first);
    setMember(*message, second);

    // Setting the second member cleared the first, only the second is reported as the oneof's
    // case, and only its field number is encoded.
    EXPECT_FALSE(r->HasField(*message, first));
    EXPECT_TRUE(r->HasField(*message, second));
    EXPECT_EQ(r->GetOneofFieldDescriptor(*message, second->containing_oneof()), second);
    // Both oneofs tested are named content.
    EXPECT_EQ(second->containing_oneof()->name(), "content");
    EXPECT_THAT(fieldNumbersOnWire(message->SerializeAsString()), ElementsAre(second->number()));
}

// Each pair is tested in both orders, so either member must displace the other.
INSTANTIATE_TEST_SUITE_P(
    MessageConventions, Oneof,
    ::testing::Values(OneofCase{"velmora.console.v1.UploadLogoRequest", "header", "chunk"},
                      OneofCase{"velmora.console.v1.UploadLogoRequest", "chunk", "header"},
                      OneofCase{"velmora.console.v1.GetAssetResponse", "info", "chunk"},
                      OneofCase{"velmora.console.v1.GetAssetResponse", "chunk", "info"}));

TEST(MessageConventions, DecodingAOneofKeepsTheLastMemberOnTheWire)
{
    // A peer may send both members; the later one wins, as in every proto3
    // runtime, so the console never sees two.
    const std::string wire = lengthField(1, lengthField(1, "a-1")) + lengthField(2, "bytes");
    const auto element = decodeMessage<cv1::GetAssetResponse>(wire);
    ASSERT_TRUE(element);
    // Only chunk remains after decoding.
    EXPECT_EQ(element->content_case(), cv1::GetAssetResponse::kChunk);
    EXPECT_FALSE(element->has_info());
    EXPECT_EQ(element->chunk(), "bytes");
}

// --- unknown fields ---------------------------------------------------------

TEST(MessageConventions, UnknownFieldsSurviveDecodeCopyAndEncode)
{
    // Unknown varint, text and fixed32 fields at the top level, plus unknown field 60 inside the
    // nested profile.
    const std::string unknownVarint = varintField(90, 7);
    const std::string unknownText = lengthField(91, "from a newer server");
    const std::string unknownFixed = tag(92, WireType::Fixed32) + std::string("\x01\x02\x03\x04", 4);
    const std::string nestedUnknown = lengthField(3, lengthField(1, "News") + varintField(60, 1));
    const std::string wire = lengthField(1, "ch-1") + nestedUnknown + unknownVarint + unknownText + unknownFixed;

    const auto stored = decodeMessage<cv1::Channel>(wire);
    ASSERT_TRUE(stored);
    // Known field 1 is not taken as unknown, while 90 to 92 are kept on the channel and 60 on its
    // profile.
    EXPECT_TRUE(hasUnknownField(*stored, 90));
    EXPECT_TRUE(hasUnknownField(*stored, 91));
    EXPECT_TRUE(hasUnknownField(*stored, 92));
    EXPECT_FALSE(hasUnknownField(*stored, 1));
    EXPECT_TRUE(hasUnknownField(stored->profile(), 60));
    EXPECT_EQ(stored->profile().display_name(), "News");

    const cv1::Channel copy = *stored;
    EXPECT_TRUE(hasUnknownField(copy, 91));
    EXPECT_TRUE(hasUnknownField(copy.profile(), 60));
    // The copy carries the unknown fields down to the profile and re-encodes to the exact input
    // bytes.
    EXPECT_EQ(copy.SerializeAsString(), wire);
}

TEST(MessageConventions, CopyWithChangesKeepsTheStoredProfilesUnknownFields)
{
    // The stored profile carries an unknown field 60 besides its name and carriage class.
    const auto stored = decodeMessage<cv1::ChannelProfile>(
        lengthField(1, "News") + varintField(8, cv1::CARRIAGE_CLASS_PAY) + varintField(60, 3));
    ASSERT_TRUE(stored);

    // Editing a copy must keep the stored profile's unknown field and leave the stored message
    // untouched.
    cv1::ChannelProfile edited = *stored;
    edited.set_display_name("News 24");
    cv1::Rights rights;
    rights.set_dvr(true);
    *edited.mutable_rights() = rights;
    *edited.mutable_content_cost() = cv1::ContentCost();

    EXPECT_TRUE(hasUnknownField(edited, 60));
    EXPECT_TRUE(edited.has_content_cost()) << "a newly built empty part is still sent";
    EXPECT_EQ(stored->display_name(), "News");
    EXPECT_FALSE(stored->has_rights());
    // Field 60 goes back out with the edit, next to the edited name, the kept class and the two
    // assigned parts.
    EXPECT_THAT(fieldNumbersOnWire(edited.SerializeAsString()), UnorderedElementsAre(1, 8, 9, 11, 60));
}

// --- deep copy --------------------------------------------------------------

TEST(MessageConventions, DeepCopySharesNothingWithTheStoredMessage)
{
    // A nested message, a repeated string, a nested repeated string, a repeated message and a
    // timestamp each get a value, so every kind of sharing is tested.
    cv1::Channel stored;
    stored.set_id("ch-1");
    stored.mutable_profile()->set_display_name("News");
    stored.mutable_profile()->add_languages("en");
    stored.mutable_profile()->mutable_territory()->add_include_psgc("137404000");
    stored.add_logos()->set_asset_id("a-1");
    stored.mutable_updated_at()->set_seconds(1700000000);
    const std::string before = stored.SerializeAsString();

    cv1::Channel copy = stored;
    copy.mutable_profile()->set_display_name("Changed");
    copy.mutable_profile()->mutable_languages()->Clear();
    copy.mutable_profile()->mutable_territory()->mutable_include_psgc(0)->assign("0");
    copy.mutable_logos(0)->set_asset_id("a-2");
    copy.add_logos();
    copy.mutable_updated_at()->set_nanos(5);

    // The stored message is byte for byte unchanged after every kind of edit on the copy.
    EXPECT_EQ(stored.SerializeAsString(), before);
    // Distinct addresses show nested and repeated parts were copied, not shared.
    EXPECT_NE(&copy.profile(), &stored.profile());
    EXPECT_NE(&copy.logos(0), &stored.logos(0));

    cv1::Bundle bundle;
    bundle.set_label("Base");
    cv1::Bundle bundleCopy;
    // CopyFrom gives the same independence as copy construction.
    bundleCopy.CopyFrom(bundle);
    bundleCopy.set_label("Other");
    EXPECT_EQ(bundle.label(), "Base");
}

// --- text -------------------------------------------------------------------

TEST(MessageConventions, StringFieldsCarryUtf8Text)
{
    // The name mixes ASCII with two-, three- and four-byte characters.
    const QString name = QStringLiteral("Tagalog ñ ₱1,234.00 \U0001F4FA");
    cv1::ChannelProfile profile;
    // utf8 converts a QString to the UTF-8 bytes the string fields hold; the expected literal is
    // that encoding of name.
    profile.set_display_name(utf8(name));
    EXPECT_EQ(profile.display_name(), "Tagalog \xC3\xB1 \xE2\x82\xB1" "1,234.00 \xF0\x9F\x93\xBA");

    const auto decoded = decodeMessage<cv1::ChannelProfile>(profile.SerializeAsString());
    ASSERT_TRUE(decoded);
    // qs converts back, and the round trip through the wire returns the same QString.
    EXPECT_EQ(qs(decoded->display_name()), name);
}

// A leading U+FEFF is part of the text, not a byte-order mark: ids that
// differ only by it stay apart, and each goes back to the server unchanged.
TEST(MessageConventions, TextFromTheWireIsConvertedExactly)
{
    const std::string marked = "\xEF\xBB\xBF" "ch-1";
    // A marked id, a plain id, a lone mark, a doubled mark, a mark in the middle and empty text
    // must each survive qs then utf8 byte for byte.
    const std::string cases[] = {marked, "ch-1", "\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF" "x", "a\xEF\xBB\xBF" "b", ""};
    for (const std::string& wire : cases) {
        SCOPED_TRACE(wire);
        EXPECT_EQ(utf8(qs(wire)), wire);
    }
    // qs keeps the mark as the QChar U+FEFF at the start.
    EXPECT_EQ(qs(marked), QString(QChar(0xFEFF)) + QStringLiteral("ch-1"));
    EXPECT_NE(qs(marked), qs("ch-1"));
}

// --- 64-bit values ----------------------------------------------------------

struct Int64Field {
    const char* message;
    const char* field;
};

void PrintTo(const Int64Field& c, std::ostream* os)
{
    *os << c.message << "." << c.field;
}

// Parameters are every pairing of an int64 field with a value: 8 fields times 4 values give 32
// runs.
class Int64Values : public ::testing::TestWithParam<std::tuple<Int64Field, std::int64_t>> {};

TEST_P(Int64Values, SurviveDecodeCopyAndEncode)
{
    const auto [where, value] = GetParam();
    auto decoded = newMessage(where.message);
    ASSERT_TRUE(decoded);
    const FieldDescriptor* field = fieldOf(*decoded, where.field);
    ASSERT_NE(field, nullptr);
    // Guards the list: GetInt64 is valid only on int64 fields.
    ASSERT_EQ(field->type(), FieldDescriptor::TYPE_INT64);

    // The value is put on the wire by hand, so decoding is tested apart from the runtime's own
    // encoder.
    const std::string wire = varintField(field->number(), value);
    ASSERT_TRUE(decoded->ParseFromString(wire));
    EXPECT_EQ(decoded->GetReflection()->GetInt64(*decoded, field), value);

    // New then CopyFrom copies through the base Message interface, as code holding only a Message
    // would.
    std::unique_ptr<Message> copy(decoded->New());
    copy->CopyFrom(*decoded);
    EXPECT_EQ(copy->GetReflection()->GetInt64(*copy, field), value);
    // Re-encoding the copy must match the hand-built bytes exactly, so no value is narrowed or
    // changes sign on the way.
    EXPECT_EQ(copy->SerializeAsString(), wire);
}

INSTANTIATE_TEST_SUITE_P(
    MessageConventions, Int64Values,
    ::testing::Combine(
        ::testing::Values(Int64Field{"velmora.console.v1.Channel", "version"},
                          Int64Field{"velmora.console.v1.UpdateChannelProfileRequest", "expected_version"},
                          Int64Field{"velmora.console.v1.Bundle", "price_centavos"},
                          Int64Field{"velmora.console.v1.PackageImpact", "revenue_at_risk_centavos"},
                          Int64Field{"velmora.console.v1.HolderCount", "active"},
                          Int64Field{"velmora.console.v1.Logo", "size_bytes"},
                          Int64Field{"velmora.console.v1.AuditEntry", "seq"},
                          Int64Field{"velmora.identity.v1.LoginResponse", "idle_timeout_seconds"}),
        ::testing::Values(std::int64_t{9'007'199'254'740'993}, std::int64_t{-1},
                          std::numeric_limits<std::int64_t>::max(),
                          std::numeric_limits<std::int64_t>::min())));

} // namespace
