/*
 * Checks the helpers that read numbers typed as text. readWholeNumber accepts surrounding
 * whitespace, one optional sign and ASCII digits, and gives std::nullopt instead of a wrapped
 * value outside qint64. readLcn accepts only 1 to 2147483647. fitsWireNumber tests the signed
 * 32-bit range, and saturatingAdd clamps at the ends of qint64.
 */
#include "console/state/NumberParsing.h"

#include <QString>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace quillane;

namespace {

// Both ends of qint64 are read exactly; one step past either gives std::nullopt.
constexpr qint64 lowest = std::numeric_limits<qint64>::min();
constexpr qint64 highest = std::numeric_limits<qint64>::max();

TEST(ReadWholeNumber, SignAndDigitsOnlyWithoutWrapping)
{
    const struct {
        const char* text;
        std::optional<qint64> value;
    } cases[] = {
        {"0", 0},
        {" -0 ", 0},
        {"+5", 5},
        {"\t42\n", 42},
        {"007", 7},
        {"9223372036854775807", highest},
        {"-9223372036854775808", lowest},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"18446744073709551621", std::nullopt}, // 2^64 + 5 must not wrap to 5
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
        {"1.0", std::nullopt},
        {"0x1F", std::nullopt},
        {"\xD9\xA3", std::nullopt}, // ARABIC-INDIC DIGIT THREE
        {"\xEF\xBC\x91", std::nullopt}, // FULLWIDTH DIGIT ONE
    };
    // Each text is read from UTF-8, so a digit from another script reaches the parser as a
    // character outside '0' to '9'; the text streamed after the check names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(readWholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(ReadLcn, OneUpToTheWireFieldsLargest)
{
    const struct {
        const char* text;
        std::optional<qint64> value;
    } cases[] = {
        {"1", 1},
        {" 105 ", 105},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"2147483648", std::nullopt}, // one above the 32-bit field: never narrowed
        {"4294967297", std::nullopt}, // 2^32 + 1 must not wrap to 1
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
    };
    // Zero and negative numbers fail too, and 2147483648 is refused rather than narrowed to fit
    // the field.
    for (const auto& c : cases)
        EXPECT_EQ(readLcn(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(WireNumbers, FitOnlyInto32Bits)
{
    // Both ends of the signed 32-bit range count as fitting.
    EXPECT_TRUE(fitsWireNumber(2147483647));
    EXPECT_TRUE(fitsWireNumber(-2147483648LL));
    EXPECT_FALSE(fitsWireNumber(2147483648LL));
    EXPECT_FALSE(fitsWireNumber(-2147483649LL));
    // At the ends the sum sticks instead of overflowing: highest + 1 stays highest and lowest - 1
    // stays lowest; inside the range it is the plain sum, 100 + -1 = 99.
    EXPECT_EQ(saturatingAdd(highest, 1), highest);
    EXPECT_EQ(saturatingAdd(lowest, -1), lowest);
    EXPECT_EQ(saturatingAdd(100, -1), 99);
}

} // namespace
