#include "console/ui/widgets/ServerText.h"

#include "kit/KitTestSupport.h"
#include "kit/Text.h"
#include "wire/Text.h"

#include <QTextLayout>

#include <gtest/gtest.h>

#include <string>

namespace quillane::test {
namespace {

using ServerTextTest = KitTest;

// Where each character of `text` is drawn on one line, as a label lays it
// out (the direction taken from the text).
QList<qreal> drawnAt(const QString& text)
{
    QFont font = VelmoraText::base();
    font.setPixelSize(13);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    QList<qreal> xs;
    for (int i = 0; i < text.size(); ++i)
        xs.append(line.cursorToX(i));
    return xs;
}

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
