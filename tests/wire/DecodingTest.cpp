// Bytes from a peer either decode to a whole message or fail as a whole.

#include "WireBytes.h"
#include "wire/Decoding.h"
#include "wire/Wire.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace quillane;
using namespace quillane::test;

// One parameter: the bytes received and whether a decode of them must succeed.
struct DecodeCase {
    const char* name;
    std::string bytes;
    bool decodes;
};

// gtest calls this to name a parameter, printing the case name instead of raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeChannel : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeChannel, FailsAsAWholeOrSucceeds)
{
    // decodeMessage returns a message only for bytes that decode.
    EXPECT_EQ(decodeMessage<cv1::Channel>(GetParam().bytes).has_value(), GetParam().decodes);

    // The target starts with values the test bytes never carry, so afterwards one can tell whether
    // it was kept or replaced.
    cv1::Channel target;
    target.set_id("kept");
    target.set_lcn(7);
    EXPECT_EQ(decodeInto(target, GetParam().bytes), GetParam().decodes);
    if (!GetParam().decodes) {
        EXPECT_EQ(target.id(), "kept");
        EXPECT_EQ(target.lcn(), 7);
    } else {
        // None of the decoding inputs sets lcn, so 0 shows the target was cleared first rather
        // than merged into.
        EXPECT_EQ(target.lcn(), 0) << "a decoded message replaces the target, it is not merged";
    }
}

// A channel with plain, nested and text fields; cutting its last byte leaves a field short.
std::string validChannel()
{
    cv1::Channel channel;
    channel.set_id("ch-1");
    channel.set_version(3);
    channel.mutable_profile()->set_display_name("News");
    channel.set_updated_by("someone");
    return channel.SerializeAsString();
}

// Malformed UTF-8, placed in string fields at several depths in the cases below.
const std::string invalidUtf8("\xC3\x28", 2);

// Field 200 is not part of Channel, yet its case must decode: unknown fields are kept, not
// refused. Each case's name becomes its gtest name, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Decoding, DecodeChannel,
    ::testing::Values(
        DecodeCase{"Valid", validChannel(), true},
        DecodeCase{"EmptyBytesAreAnEmptyMessage", "", true},
        DecodeCase{"LastByteCutOff", validChannel().substr(0, validChannel().size() - 1), false},
        DecodeCase{"TruncatedVarint", std::string("\x10\xff", 2), false},
        DecodeCase{"LengthBeyondTheEnd", std::string("\x0a\x05" "ab", 4), false},
        DecodeCase{"NestedMessageCutShort", lengthField(3, std::string("\x0a\x05" "ab", 4)), false},
        DecodeCase{"VarintLongerThanTenBytes", "\x10" + std::string(10, '\xff') + "\x01", false},
        DecodeCase{"FieldNumberZero", std::string("\x00\x01", 2), false},
        DecodeCase{"UnusedWireType", std::string("\x0f", 1), false},
        DecodeCase{"EndGroupWithoutStart", std::string("\x0c", 1), false},
        DecodeCase{"InvalidUtf8InAString", lengthField(1, invalidUtf8) + varintField(2, 3), false},
        DecodeCase{"InvalidUtf8InANestedString", lengthField(3, lengthField(1, invalidUtf8)), false},
        DecodeCase{"InvalidUtf8InARepeatedString", lengthField(3, lengthField(6, invalidUtf8)), false},
        DecodeCase{"UnknownFieldIsNotAnError", lengthField(1, "ch-1") + varintField(200, 1), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes fields are not checked as UTF-8, so arbitrary binary passes through unchanged.
TEST(Decoding, BytesFieldsTakeAnyBytes)
{
    const std::string image("\x89PNG\xff\xfe\x00", 7);
    const auto element = decodeMessage<cv1::UploadLogoRequest>(lengthField(2, image));
    ASSERT_TRUE(element);
    EXPECT_EQ(element->chunk(), image);
}

TEST(Decoding, IdentityReplyWithInvalidUtf8InThePersonFails)
{
    // The malformed text sits inside a nested message of the reply and still fails the whole
    // reply.
    const std::string wire = lengthField(1, "token") + lengthField(6, lengthField(2, invalidUtf8));
    EXPECT_FALSE(decodeMessage<iv1::LoginResponse>(wire));
}

TEST(Decoding, AFailedDecodeWritesNothingToStderr)
{
    // The runtime reports bad UTF-8 through its logger, naming the field; the
    // console logs nothing.
    ::testing::internal::CaptureStderr();
    // The capture covers only this decode; GetCapturedStderr ends it before any assertion can
    // print.
    const bool decoded = decodeMessage<cv1::LoginResponse>(lengthField(1, invalidUtf8)).has_value();
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(decoded);
    EXPECT_EQ(output, "");
}

} // namespace
