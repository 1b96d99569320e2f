#include "console/ui/widgets/ElidedLine.h"

#include "kit/KitTestSupport.h"
#include "kit/Text.h"
#include "wire/Text.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <string>

namespace quillane::test {
namespace {

using ElidedLineTest = KitTest;

// The body text of the painted lists.
QFontMetrics bodyMetrics()
{
    QFont font = VelmoraText::base();
    font.setPixelSize(13);
    return QFontMetrics(font);
}

std::string repeated(const std::string& part, int times)
{
    std::string out;
    out.reserve(part.size() * size_t(times));
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// Only a start of the text is laid out; what shows must be what eliding the
// whole text shows, wherever the start is cut: inside a character of
// several bytes, a surrogate pair, a cluster of combining marks, or after a
// run of characters that take no room.
TEST_F(ElidedLineTest, ShowsWhatElidingTheWholeTextShows)
{
    const QFontMetrics metrics = bodyMetrics();
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"a short word", "News"},
        {"200,000 letters", repeated("x", 200000)},
        {"words", repeated("Channel 12 HD, ", 5000)},
        {"narrow letters", repeated("i.", 3000)},
        {"emoji (surrogate pairs)", repeated("\U0001F4FA", 20000)},
        {"letters with two combining marks", repeated("e\u0301\u0308", 20000)},
        {"wide letters of three bytes", repeated("\u983B\u9053", 20000)},
        {"characters that take no room, then letters", repeated("\u200B", 5000) + repeated("abc", 1000)},
        {"a mix", repeated("a\U0001F600\u00E9\u0301b ", 10000)},
        {"a leading U+FEFF, which is kept", "\uFEFF" + repeated("x", 1000)},
    };
    for (const Case& c : cases) {
        const QString whole = qs(c.text);
        for (const int width : {0, 1, 37, 160, 333, 1200}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << width << " px");
            EXPECT_EQ(elidedLine(metrics, c.text, width), metrics.elidedText(whole, Qt::ElideRight, width));
        }
    }
}

TEST_F(ElidedLineTest, ATextThatFitsExactlyIsShownWhole)
{
    const QFontMetrics metrics = bodyMetrics();
    // Longer than the first start tried, and as wide as the line.
    const std::string text = repeated("il", 400);
    const int width = metrics.horizontalAdvance(qs(text));
    EXPECT_EQ(elidedLine(metrics, text, width), qs(text));
    EXPECT_TRUE(elidedLine(metrics, text + "l", width).endsWith(QChar(0x2026)));
}

TEST_F(ElidedLineTest, LineBreaksShowAsBlanks)
{
    const QFontMetrics metrics = bodyMetrics();
    EXPECT_EQ(elidedLine(metrics, "one\ntwo\r\nthree\u2028four\u2029five", 2000), "one two  three four five");
    const std::string lines = repeated("line\n", 50000);
    QString blanks = qs(repeated("line ", 50000));
    EXPECT_EQ(elidedLine(metrics, lines, 300), metrics.elidedText(blanks, Qt::ElideRight, 300));
}

} // namespace
} // namespace quillane::test
