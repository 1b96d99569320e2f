#include "console/ui/widgets/ServerText.h"

#include "console/ui/publish/HostileNames.h"

#include "kit/KitTestSupport.h"
#include "kit/Text.h"
#include "wire/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace quillane::test {
namespace {

using ServerTextTest = KitTest;

// Names that read as something else, or turn the line around them, when
// put into a sentence as they are.
TEST_F(ServerTextTest, AHostileNameOrdersOnlyItselfInTheSentence)
{
    const QString names[] = {
        QStringLiteral("Invoice\u202Egpj.exe"),        // an override never closed
        QStringLiteral("\u202Enimda\u202C"),           // closed
        QStringLiteral("\u202Eenilnoc\u202C Sports"),
        QStringLiteral("\u0642\u0646\u0627\u0629 Sports"), // starts in Arabic
        QStringLiteral("\u2067x"),                      // an isolate never closed
        QStringLiteral("\u202Bembedded"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString before = QStringLiteral("Move ");
        const QString after = QStringLiteral(" to News now");
        const QString sentence = before + isolatedName(name) + after;
        EXPECT_FALSE(sentence.isRightToLeft());
        const QList<qreal> xs = drawnAt(sentence);
        // The console's words stay left to right, before and after the name,
        // and the name sits between them.
        for (qsizetype i = 1; i < before.size(); ++i)
            EXPECT_LT(xs[i - 1], xs[i]) << "before, at " << i;
        const qsizetype tail = sentence.size() - after.size();
        for (qsizetype i = tail + 1; i < sentence.size(); ++i)
            EXPECT_LT(xs[i - 1], xs[i]) << "after, at " << i;
        for (qsizetype i = before.size() + 1; i < tail - 1; ++i) {
            EXPECT_GE(xs[i], xs[before.size() - 1]) << "in the name, at " << i;
            EXPECT_LE(xs[i], xs[tail + 1]) << "in the name, at " << i;
        }
    }
    // Alone in a cell, a name starting in Arabic leaves the cell left to
    // right.
    EXPECT_TRUE(QStringLiteral("\u0642\u0646\u0627\u0629").isRightToLeft());
    EXPECT_FALSE(isolatedName(QStringLiteral("\u0642\u0646\u0627\u0629")).isRightToLeft());
}

// Every direction control shows as a mark that acts on nothing: the name
// is drawn in the order it is written, in a name and in a sentence alike.
TEST_F(ServerTextTest, DirectionControlsShowAsMarksThatActOnNothing)
{
    struct Case {
        char16_t control;
        const char* mark;
    } cases[] = {
        {0x202A, "<U+202A>"}, {0x202B, "<U+202B>"}, {0x202C, "<U+202C>"}, {0x202D, "<U+202D>"},
        {0x202E, "<U+202E>"}, {0x2066, "<U+2066>"}, {0x2067, "<U+2067>"}, {0x2068, "<U+2068>"},
        {0x2069, "<U+2069>"}, {0x200E, "<U+200E>"}, {0x200F, "<U+200F>"}, {0x061C, "<U+061C>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        const QString name = QStringLiteral("Invoice") + QChar(c.control) + QStringLiteral("gpj.exe");
        const QString mark = QChar(0x2066) + QString::fromLatin1(c.mark) + QChar(0x2069);
        EXPECT_EQ(markedControls(name), "Invoice" + mark + "gpj.exe");
        EXPECT_EQ(markedControlsUtf8(utf8(name)), utf8(markedControls(name))) << "UTF-8 and UTF-16 agree";
        EXPECT_EQ(markedName(utf8(name)), isolate(markedControls(name)));
        for (const QString& shown : {"Move " + markedName(name) + " to News", serverSentence(name + " is late"),
                                     serverSentence(QStringLiteral("Sports ") + QChar(c.control) + "ppa")}) {
            EXPECT_TRUE(actsOnNothing(shown));
            EXPECT_TRUE(readsLeftToRight(shown));
            EXPECT_TRUE(drawnInOrder(shown));
        }
    }
    // Several in a row, at the ends, and none.
    EXPECT_EQ(markedControls(QStringLiteral("\u202E\u202C")),
              QStringLiteral("\u2066<U+202E>\u2069\u2066<U+202C>\u2069"));
    EXPECT_EQ(markedControlsUtf8("\u061Cab\u200F"), "\u2066<U+061C>\u2069ab\u2066<U+200F>\u2069");
    EXPECT_EQ(markedControls("plain \u00E9 \u0627"), "plain \u00E9 \u0627");
    EXPECT_EQ(markedControlsUtf8("plain \u2060 \u2070"), "plain \u2060 \u2070") << "other characters stay";
    EXPECT_EQ(serverSentence(std::string_view()), QString());
}

// A sentence the server wrote stays left to right whatever its first word:
// a name that starts in Arabic stays where the sentence puts it.
TEST_F(ServerTextTest, ASentenceIsLaidOutLeftToRightWhateverItsFirstName)
{
    const QString arabic = QStringLiteral("\u0642\u0646\u0627\u0629");
    for (const QString& message : {arabic + " News 24 has no number", "\u202E" + arabic + " has no number",
                                   "Package " + arabic + " has no price"}) {
        SCOPED_TRACE(message.toStdString());
        const QString shown = serverSentence(message);
        EXPECT_TRUE(readsLeftToRight(shown));
        const QList<qreal> xs = drawnAt(shown);
        const qsizetype words = shown.indexOf(QStringLiteral(" has"));
        const qsizetype first = shown.indexOf(arabic.front());
        ASSERT_GE(words, 0);
        ASSERT_GE(first, 0);
        for (qsizetype i = first; i < first + arabic.size(); ++i)
            EXPECT_LT(xs[i], xs[words + 1]) << "the Arabic word stays before the words after it";
        EXPECT_TRUE(drawnInOrder(shown, words)) << "the words after it run left to right";
    }
}

TEST_F(ServerTextTest, ANameOfInvisibleCharactersShowsAsAnEmptyOne)
{
    const char* blank[] = {"",
                           " \t\n",
                           "\u00A0\u3000",            // no-break and ideographic space
                           "\u200B\u200C\u200D\u2060", // zero width
                           "\u202E\u202C\u2066\u2069", // direction controls
                           "\u00AD\uFEFF",            // soft hyphen, byte order mark
                           "\u3164\u115F\uFFA0",      // Hangul fillers
                           "\u2800",                  // blank braille
                           "\uFE0F\U000E0100",        // variation selectors
                           "\u034F\u180E"};
    for (const char* name : blank) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isBlankName(std::string_view(name)));
        EXPECT_TRUE(isBlankName(qs(std::string_view(name))));
        EXPECT_EQ(isolatedName(std::string_view(name)), QString());
        EXPECT_EQ(isolatedNameOr(name, "ch-1"), isolate("ch-1"));
    }
    for (const char* name : {"a", "\u200Ba", "\u00E9", "\u202E\u0627", "-"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(isBlankName(std::string_view(name)));
        EXPECT_EQ(isolatedNameOr(name, "ch-1"), isolate(qs(std::string_view(name))));
    }
    // A blank start of a long name says nothing of its end.
    const std::string late = std::string(2000, ' ') + "x";
    EXPECT_FALSE(isolatedName(std::string_view(late)).isEmpty());
}

// Laying out a text costs what it is long: a line shows a bounded start.
TEST_F(ServerTextTest, ALongNameIsBoundedBeforeItIsLaidOut)
{
    const std::string huge(200000, 'W');
    const QString shown = isolatedName(std::string_view(huge));
    EXPECT_EQ(shown.size(), shownNameLength + 2);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026\u2069")));
    EXPECT_EQ(isolatedName(qs(huge)), shown);

    // Cut by characters, never inside one: four-byte UTF-8, surrogate pairs.
    std::string emoji;
    for (int i = 0; i < 100000; ++i)
        emoji += "\U0001F600";
    const QString cut = boundedText(std::string_view(emoji));
    EXPECT_LE(cut.size(), shownNameLength);
    EXPECT_FALSE(cut.at(cut.size() - 2).isHighSurrogate());
    EXPECT_EQ(cut.chopped(1), qs(emoji).left(cut.size() - 1));

    const QString fits(shownNameLength, QLatin1Char('a'));
    EXPECT_EQ(boundedText(fits), fits);
}

} // namespace
} // namespace quillane::test
