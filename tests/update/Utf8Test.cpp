/*
 * Runs utf8::isValid and utf8::decode over a table of byte strings, each labelled by the rule it
 * keeps or breaks, and requires both to agree with the expected verdict. Decoding valid text and
 * encoding it back must return the same bytes, byte-order marks included wherever they sit.
 */
#include "update/Utf8.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    const char* label;
    QByteArray bytes;
    bool valid;
};

const Utf8Case utf8Cases[] = {
    {"empty", "", true},
    {"ASCII with a NUL", QByteArray("a\0b", 3), true},
    {"two-byte", "\xc3\xa9", true},
    {"three-byte", "\xe2\x82\xac", true},
    {"four-byte, highest code point", "\xf4\x8f\xbf\xbf", true},
    {"byte-order mark", "\xef\xbb\xbf", true},
    {"lone continuation byte", "\x80", false},
    {"overlong two-byte", "\xc0\xaf", false},
    {"overlong three-byte", "\xe0\x80\xaf", false},
    {"overlong four-byte", "\xf0\x80\x80\xaf", false},
    {"encoded surrogate", "\xed\xa0\x80", false},
    {"above U+10FFFF", "\xf4\x90\x80\x80", false},
    {"lead byte F5", "\xf5\x80\x80\x80", false},
    {"truncated at the end", "ab\xe2\x82", false},
    {"continuation missing in the middle", "\xe2\x82" "a", false},
    {"invalid byte FF", "\xff", false},
};

} // namespace

TEST(Utf8, AcceptsOnlyWellFormedSequences)
{
    for (const Utf8Case& c : utf8Cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(quillane::utf8::isValid(c.bytes), c.valid);
        // decode yields a value exactly when isValid accepts, so a caller may use either.
        EXPECT_EQ(quillane::utf8::decode(c.bytes).has_value(), c.valid);
    }
}

TEST(Utf8, DecodingLosesNothingEvenLeadingByteOrderMarks)
{
    for (const QByteArray& bytes : {QByteArray("\xef\xbb\xbf{}"), QByteArray("\xef\xbb\xbf\xef\xbb\xbf{}"),
                                   QByteArray("x\xef\xbb\xbf\xc3\xa9")}) {
        const auto text = quillane::utf8::decode(bytes);
        ASSERT_TRUE(text.has_value());
        // Equality with the input shows no byte-order mark, single, doubled or inside the text,
        // was stripped.
        EXPECT_EQ(text->toUtf8(), bytes);
    }
}
