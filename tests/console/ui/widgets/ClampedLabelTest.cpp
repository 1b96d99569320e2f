#include "console/ui/widgets/ClampedLabel.h"

#include "kit/KitTestSupport.h"

#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace quillane::test {
namespace {

using ClampedLabelTest = KitTest;

TEST_F(ClampedLabelTest, TakesTheLinesItsTextNeedsUpToItsLimit)
{
    QStringList names;
    for (int i = 0; i < 20000; ++i)
        names << QStringLiteral("Channel %1").arg(i);
    struct Case {
        const char* what;
        QString text;
        int width;
        int lines;
    };
    const Case cases[] = {
        {"empty", QString(), 200, 0},
        {"one short line", QStringLiteral("News, Sports"), 200, 1},
        {"a line break", QStringLiteral("News\nSports"), 2000, 2},
        {"thousands of names", names.join(QStringLiteral(", ")), 200, 4},
        // Glyphs far narrower than the font's average, and a word longer
        // than any line, which never breaks.
        {"narrow glyphs", QStringLiteral("i ").repeated(20000), 200, 4},
        {"one long word", QStringLiteral("m").repeated(20000), 200, 1},
        // A layout may ask at any width, a row of hundreds of buttons wide.
        {"thousands of names, very wide", names.join(QStringLiteral(", ")), 60000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClampedLabel label(4, VelmoraTextRole::secondary);
        label.setText(c.text);
        EXPECT_EQ(label.text(), c.text);
        EXPECT_EQ(label.heightForWidth(c.width), c.lines * label.fontMetrics().lineSpacing());
        EXPECT_LE(label.sizeHint().height(), 4 * label.fontMetrics().lineSpacing());
    }
}

// Layouts ask for heights over and over; an answer kept for one text or
// font must not be given for another.
TEST_F(ClampedLabelTest, HeightFollowsTheTextAndTheFont)
{
    ClampedLabel label(4, VelmoraTextRole::secondary);
    const QString oneLine = QStringLiteral("News, Sports, Kids");
    const int width = label.fontMetrics().horizontalAdvance(oneLine) + 4;
    const auto lines = [&] { return label.heightForWidth(width) / label.fontMetrics().lineSpacing(); };
    QStringList names;
    for (int i = 0; i < 200; ++i)
        names << QStringLiteral("Channel %1").arg(i);
    // A label made afresh with the same text and font counts without
    // anything kept from before.
    const auto freshLines = [&] {
        ClampedLabel fresh(4, VelmoraTextRole::secondary);
        fresh.setFont(label.font());
        fresh.setText(label.text());
        return fresh.heightForWidth(width) / fresh.fontMetrics().lineSpacing();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        int lines; // 0: as many as a fresh label takes, more than one
    };
    const Step steps[] = {
        {"one line", [&] { label.setText(oneLine); }, 1},
        {"many names", [&] { label.setText(names.join(QStringLiteral(", "))); }, 4},
        {"a line break", [&] { label.setText(QStringLiteral("News\nSports")); }, 2},
        {"the same text anew", [&] { label.setText(QStringLiteral("News\nSports")); }, 2},
        {"one line again", [&] { label.setText(QString(oneLine)); }, 1},
        {"a larger font",
         [&] {
             QFont larger = label.font();
             larger.setPixelSize(QFontInfo(larger).pixelSize() * 2);
             label.setFont(larger);
         },
         0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        if (step.lines > 0)
            EXPECT_EQ(lines(), step.lines);
        else
            EXPECT_GT(lines(), 1);
        EXPECT_EQ(lines(), freshLines()) << "asked again";
    }
}

// The lines that hold any drawn pixel, of `lineSpacing` pixels each.
int inkedLines(const QImage& image, int lineSpacing)
{
    const QRgb background = image.pixel(0, 0);
    int lines = 0;
    for (int top = 0; top + lineSpacing <= image.height(); top += lineSpacing) {
        bool inked = false;
        for (int y = top; y < top + lineSpacing && !inked; ++y) {
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = image.pixel(x, y) != background;
        }
        lines += inked ? 1 : 0;
    }
    return lines;
}

// `label` as it draws at `width`, four lines high.
QImage drawnAt(ClampedLabel& label, int width)
{
    label.resize(width, 4 * label.fontMetrics().lineSpacing());
    label.heightForWidth(width);
    return label.grab().toImage();
}

// Painting uses the lines found for the height: after the text or the font
// changes it draws what a label made afresh draws, never the lines of before.
TEST_F(ClampedLabelTest, DrawsTheLinesOfItsTextNow)
{
    ClampedLabel label(4, VelmoraTextRole::secondary);
    label.setAutoFillBackground(true);
    QStringList names;
    for (int i = 0; i < 200; ++i)
        names << QStringLiteral("Channel %1").arg(i);
    const int width = 240;
    const auto drawn = [width](ClampedLabel& shown) { return drawnAt(shown, width); };
    struct Step {
        const char* what;
        std::function<void()> change;
        int lines;
    };
    const Step steps[] = {
        {"one line", [&] { label.setText(QStringLiteral("News, Sports")); }, 1},
        {"many names", [&] { label.setText(names.join(QStringLiteral(", "))); }, 4},
        {"a line break", [&] { label.setText(QStringLiteral("News\nSports")); }, 2},
        {"many names again", [&] { label.setText(names.join(QStringLiteral(", "))); }, 4},
        {"a larger font",
         [&] {
             QFont larger = label.font();
             larger.setPixelSize(QFontInfo(larger).pixelSize() * 2);
             label.setFont(larger);
         },
         4},
        {"one line in it", [&] { label.setText(QStringLiteral("News")); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const QImage image = drawn(label);
        EXPECT_EQ(inkedLines(image, label.fontMetrics().lineSpacing()), step.lines);
        ClampedLabel fresh(4, VelmoraTextRole::secondary);
        fresh.setAutoFillBackground(true);
        fresh.setFont(label.font());
        fresh.setText(label.text());
        EXPECT_EQ(image, drawn(fresh));
    }
}

// A caller may leave out the text past mostShown characters: at no width
// does the label draw any of it, and the cut text ends in "…" as the whole
// one does.
TEST_F(ClampedLabelTest, DrawsNothingPastWhatItShowsAtAnyWidth)
{
    QStringList names;
    for (int i = 0; i < 20000; ++i)
        names << QStringLiteral("Channel %1").arg(i);
    const QString whole = names.join(QStringLiteral(", "));
    const QString cut = whole.left(ClampedLabel::mostShown(4)) + QChar(0x2026);
    for (const int width : {120, 480, 4096, 6000}) {
        SCOPED_TRACE(width);
        ClampedLabel wholeLabel(4, VelmoraTextRole::secondary), cutLabel(4, VelmoraTextRole::secondary);
        wholeLabel.setText(whole);
        cutLabel.setText(cut);
        EXPECT_EQ(cutLabel.heightForWidth(width), wholeLabel.heightForWidth(width));
        EXPECT_EQ(drawnAt(cutLabel, width), drawnAt(wholeLabel, width));
    }
}

} // namespace
} // namespace quillane::test
