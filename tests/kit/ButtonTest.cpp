/*
 * Checks VelmoraButton, plus the badge and banner decorations, by pixels, focus and size. A button
 * is enabled only with an action and while not busy, and that one rule decides its focus policy,
 * cursor, clicks, keys and fill. The look tests paint buttons in the light and dark appearance and
 * compare sampled pixels with palette colours composited over a background. The size tests rebuild
 * each expected size hint from paddings, glyph sizes, gaps and the body font's text width. `host`
 * shows a button in a small themed window that owns it.
 */
#include "KitTestSupport.h"

#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace quillane::test {
namespace {

using ButtonTest = KitTest;

int textWidth(const QString& text)
{
    // Rounded up to whole pixels, the label width the size cases below expect.
    return int(std::ceil(QFontMetricsF(VelmoraText::body(nullptr).font).horizontalAdvance(text)));
}

// Shows `button` alone in a themed window and returns the window.
std::unique_ptr<KitWindow> host(VelmoraButton* button, QWidget* before = nullptr)
{
    auto window = std::make_unique<KitWindow>(QSize(300, 80));
    auto* row = new QHBoxLayout(window->home());
    if (before)
        row->addWidget(before);
    row->addWidget(button);
    // The stretch takes the spare width, leaving the button at the left of the row.
    row->addStretch(1);
    window->show();
    return window;
}

TEST_F(ButtonTest, isEnabledExactlyWithAnActionAndNotBusy)
{
    struct Case {
        bool action;
        bool busy;
        bool enabled;
    };
    // Of the four combinations, only an action without busy is enabled.
    for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false},
                         Case{false, true, false}}) {
        int runs = 0;
        auto* button = new VelmoraButton({.label = "Save", .kind = VelmoraButtonKind::primary, .busy = c.busy,
                                          .onPressed = c.action ? std::function<void()>([&] { ++runs; }) : nullptr});
        auto window = host(button);
        SCOPED_TRACE(testing::Message() << "action " << c.action << ", busy " << c.busy);
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_EQ(button->focusPolicy(), c.enabled ? Qt::TabFocus : Qt::NoFocus);
        EXPECT_EQ(button->cursor().shape(), c.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);

        // Two clicks, then Space, Return and Enter with the focus set by Tab: five runs when
        // enabled and none otherwise. The clicks must not move the focus.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(button->hasFocus()) << "a click never takes the focus";
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter);
        EXPECT_EQ(runs, c.enabled ? 5 : 0) << "two clicks and three activate keys";
        // A disabled widget cannot take the focus in Qt, so setFocus leaves it without.
        EXPECT_EQ(button->hasFocus(), c.enabled) << "a disabled button cannot take the focus";
    }
}

TEST_F(ButtonTest, takesPartInTabTraversalOnlyWhileEnabled)
{
    auto* field = new QLineEdit;
    auto* disabled = new VelmoraButton({.label = "Delete"});
    auto* enabled = new VelmoraButton({.label = "Save", .onPressed = [] {}});
    KitWindow window({400, 80});
    auto* row = new QHBoxLayout(window.home());
    row->addWidget(field);
    row->addWidget(disabled);
    row->addWidget(enabled);
    window.show();
    EXPECT_FALSE(enabled->hasFocus()) << "a button never takes the focus by itself";
    field->setFocus();
    // Tab from the field passes over the disabled "Delete" and lands on "Save".
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(enabled->hasFocus());
}

TEST_F(ButtonTest, anActionMayReconfigureItsOwnButton)
{
    // A screen sets its busy flag from inside the action; the second click
    // of a double submit must then do nothing.
    int runs = 0;
    auto* button = new VelmoraButton;
    // `submit` refers to itself by reference, so the new configuration keeps the same action while
    // busy disables the button. The second click then reaches a disabled button, and `runs` stays
    // 1.
    std::function<void()> submit = [&] {
        ++runs;
        button->configure({.label = "Save", .kind = VelmoraButtonKind::primary, .busy = true, .onPressed = submit});
    };
    button->configure({.label = "Save", .kind = VelmoraButtonKind::primary, .onPressed = submit});
    auto window = host(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(button->isBusy());
    EXPECT_FALSE(button->isEnabled());
}

// One row of the look table: the state to set up, and the expected fill computed from the palette
// as it shows over white.
struct LookCase {
    const char* name;
    VelmoraButtonKind kind;
    bool enabled;
    bool hovered;
    bool pressed;
    std::function<QColor(const VelmoraPalette&)> fill; // as seen over white
};

// Lets gtest print a case by its name in failure messages and test names.
void PrintTo(const LookCase& c, std::ostream* os)
{
    *os << c.name;
}

class ButtonLooks : public KitTest, public ::testing::WithParamInterface<LookCase> {};

// The fill by kind and state, seen at a point of the padding, in both
// appearances: hover and press tints, and none while disabled.
TEST_P(ButtonLooks, fillTheButtonByKindAndState)
{
    const LookCase& c = GetParam();
    for (VelmoraBrightness b : {VelmoraBrightness::light, VelmoraBrightness::dark}) {
        // Switches the whole application to brightness `b` before the button is made.
        VelmoraAppearance::instance()->setOverride(b);
        const VelmoraPalette& p = VelmoraPalette::forBrightness(b);
        VelmoraButton button({.label = "Save", .kind = c.kind,
                              .onPressed = c.enabled ? std::function<void()>([] {}) : nullptr});
        button.resize(button.sizeHint());
        if (c.hovered)
            hover(&button);
        if (c.pressed)
            button.setDown(true);
        // (6, 3) lies in the padding, clear of the label, so it shows the fill alone, within 2.
        EXPECT_COLOR_NEAR(probe(&button, {6, 3}), c.fill(p), 2) << (b == VelmoraBrightness::dark ? "dark" : "light");
    }
}

// Black at alpha 26 and 51 out of 255, about 10 and 20 percent: the hover and press darkening of a
// primary fill.
const QColor black26(0, 0, 0, 26);
const QColor black51(0, 0, 0, 51);

// Disabled cases are hovered on purpose: they must show no hover tint, with primary falling back
// to the group fill and destructive to the control fill. Pressed cases for secondary and plain are
// not hovered, so the press tint is seen alone.
INSTANTIATE_TEST_SUITE_P(
    KindsAndStates, ButtonLooks,
    ::testing::Values(
        LookCase{"primary", VelmoraButtonKind::primary, true, false, false, [](auto& p) { return p.accent; }},
        LookCase{"primaryHovered", VelmoraButtonKind::primary, true, true, false,
                 [](auto& p) { return onTop(p.accent, black26); }},
        LookCase{"primaryPressed", VelmoraButtonKind::primary, true, true, true,
                 [](auto& p) { return onTop(p.accent, black51); }},
        LookCase{"primaryDisabledHovered", VelmoraButtonKind::primary, false, true, false,
                 [](auto& p) { return p.group; }},
        LookCase{"secondary", VelmoraButtonKind::secondary, true, false, false, [](auto& p) { return p.control; }},
        LookCase{"secondaryHovered", VelmoraButtonKind::secondary, true, true, false,
                 [](auto& p) { return onTop(p.control, p.hover); }},
        LookCase{"secondaryPressed", VelmoraButtonKind::secondary, true, false, true,
                 [](auto& p) { return onTop(p.control, p.selectionInactive); }},
        LookCase{"destructiveDisabledHovered", VelmoraButtonKind::destructive, false, true, false,
                 [](auto& p) { return p.control; }},
        LookCase{"plain", VelmoraButtonKind::plain, true, false, false, [](auto&) { return QColor(Qt::white); }},
        LookCase{"plainHovered", VelmoraButtonKind::plain, true, true, false,
                 [](auto& p) { return onTop(Qt::white, p.hover); }},
        LookCase{"plainPressed", VelmoraButtonKind::plain, true, false, true,
                 [](auto& p) { return onTop(Qt::white, p.selectionInactive); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, focusRingLiesOutsideTheButton)
{
    // The ring keeps 1 px clear of the button and is 2 px wide, so that it
    // shows on an accent fill as well as on a bordered one.
    for (VelmoraButtonKind kind : {VelmoraButtonKind::secondary, VelmoraButtonKind::primary}) {
        auto* button = new VelmoraButton({.label = "Cancel", .kind = kind, .onPressed = [] {}});
        auto window = host(button);
        // x 0 and 1 are the button's edge and fill. Negative x lies outside it in the window,
        // which shows the content colour until a ring is drawn.
        const int mid = button->height() / 2;
        const QColor edge = probeAt(button, {0, mid});
        const QColor fill = probeAt(button, {1, mid});
        EXPECT_COLOR_NEAR(probeAt(button, {-2, mid}), light().content, 2);
        button->setFocus(Qt::TabFocusReason);
        EXPECT_COLOR_NEAR(probeAt(button, {0, mid}), edge, 2) << "the button's own edge stays";
        EXPECT_COLOR_NEAR(probeAt(button, {1, mid}), fill, 2);
        // Traced: after focus, x = -1 stays content (the 1 px gap), and x = -2 and -3 are accent
        // (the 2 px ring).
        EXPECT_COLOR_NEAR(probeAt(button, {-1, mid}), light().content, 2) << "1 px clear";
        EXPECT_COLOR_NEAR(probeAt(button, {-2, mid}), light().accent, 2);
        EXPECT_COLOR_NEAR(probeAt(button, {-3, mid}), light().accent, 2);
    }
    // One pixel of separator over the control fill, then the fill.
    auto* secondary = new VelmoraButton({.label = "Cancel", .onPressed = [] {}});
    auto window = host(secondary);
    const int mid = secondary->height() / 2;
    // The secondary button's outer pixel is the separator colour composited over the control fill.
    EXPECT_COLOR_NEAR(probeAt(secondary, {0, mid}), onTop(light().control, light().separator), 2);
    EXPECT_COLOR_NEAR(probeAt(secondary, {1, mid}), light().control, 2);
}

TEST_F(ButtonTest, disabledContentIsDrawnAtFortyPercent)
{
    // The clear glyph is a filled disc: a point inside it shows the
    // content colour exactly.
    const QPoint insideDisc(7, 2);
    for (bool enabled : {true, false}) {
        VelmoraButton button({.icon = VelmoraGlyph::clearCircle, .kind = VelmoraButtonKind::destructive,
                              .onPressed = enabled ? std::function<void()>([] {}) : nullptr});
        button.resize(button.sizeHint());
        // Disabled, the danger colour is drawn with its alpha scaled to 0.4, then composited over
        // the control fill the glyph sits on. The tolerance is 3 for the two blends.
        const QColor content = enabled ? light().danger : alphaScaled(light().danger, 0.4);
        EXPECT_COLOR_NEAR(probe(&button, button.glyphRect().topLeft() + insideDisc), onTop(light().control, content),
                          3)
            << (enabled ? "enabled" : "disabled");
    }
}

TEST_F(ButtonTest, aDisabledPrimaryButtonGivesUpTheAccentAndStaysReadable)
{
    for (VelmoraBrightness b : {VelmoraBrightness::light, VelmoraBrightness::dark}) {
        SCOPED_TRACE(b == VelmoraBrightness::dark ? "dark" : "light");
        VelmoraAppearance::instance()->setOverride(b);
        const VelmoraPalette& p = VelmoraPalette::forBrightness(b);
        VelmoraButton disabled({.label = "Save", .kind = VelmoraButtonKind::primary});
        VelmoraButton enabled({.label = "Save", .kind = VelmoraButtonKind::primary, .onPressed = [] {}});
        for (VelmoraButton* button : {&disabled, &enabled})
            button->resize(button->sizeHint());
        // Sampled over the content colour, so a translucent fill shows as it would on a page.
        const QColor fill = probe(&disabled, {6, 3}, p.content);
        // A distance above 60 from the enabled fill keeps the disabled button from reading as
        // enabled.
        EXPECT_GT(colorDistance(fill, probe(&enabled, {6, 3}, p.content)), 60) << "reads as the enabled button";
        EXPECT_COLOR_NEAR(fill, p.group, 2);
        const VelmoraButton::Look look = disabled.look();
        EXPECT_EQ(look.border, p.separator);
        // 4.5 to 1 is the WCAG contrast minimum for normal text. The label must still be dimmer
        // than enabled text on the same fill.
        EXPECT_GE(contrastRatio(look.content, fill), 4.5);
        EXPECT_LT(contrastRatio(look.content, fill), contrastRatio(p.text, fill)) << "dimmer than enabled text";

        // Busy is a running action, not a missing one: it keeps its fill.
        VelmoraButton busy({.label = "Save", .kind = VelmoraButtonKind::primary, .busy = true, .onPressed = [] {}});
        busy.resize(busy.sizeHint());
        EXPECT_EQ(busy.look().fill, p.accent);
    }
}

TEST_F(ButtonTest, busyShowsASpinnerInPlaceOfTheGlyphAndKeepsTheLabel)
{
    VelmoraButton idle({.label = "Save", .icon = VelmoraGlyph::clearCircle, .onPressed = [] {}});
    VelmoraButton busy({.label = "Save", .icon = VelmoraGlyph::clearCircle, .busy = true, .onPressed = [] {}});
    idle.resize(idle.sizeHint());
    busy.resize(busy.sizeHint());
    EXPECT_EQ(busy.glyphRect().size(), QSize(12, 12));
    // Busy width is 12 padding, 12 spinner, 6 gap, the label and 12 padding. A glyph instead would
    // take 14 with a 5 px gap.
    EXPECT_EQ(busy.sizeHint().width(), 12 + 12 + 6 + textWidth("Save") + 12);
    // The disc is gone from where the glyph was; the spinner's spokes are
    // drawn instead.
    const QRect g = busy.glyphRect();
    QImage image(busy.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    busy.render(&image);
    int marked = 0;
    // Counts the pixels of the 12 by 12 glyph rect, 144 in all, that differ from the control fill
    // by more than 40. More than 8 means spokes were drawn, and fewer than 120 means it is not a
    // filled disc.
    for (int x = g.left(); x <= g.right(); ++x) {
        for (int y = g.top(); y <= g.bottom(); ++y)
            marked += colorDistance(image.pixelColor(x, y), light().control) > 40 ? 1 : 0;
    }
    EXPECT_GT(marked, 8);
    EXPECT_LT(marked, 120);
}

TEST_F(ButtonTest, sizeFollowsItsContent)
{
    const int w = textWidth("Save");
    struct Case {
        const char* name;
        VelmoraButton::Config config;
        QSize size;
    };
    // Traced: an empty button is two 12 px paddings, 24 wide. Compact uses 8 px paddings and is 23
    // high instead of 27.
    const Case cases[] = {
        {"empty", {}, {24, 27}},
        {"label", {.label = "Save"}, {12 + w + 12, 27}},
        {"icon alone: no gap", {.icon = VelmoraGlyph::plus}, {12 + 14 + 12, 27}},
        {"icon and label: 5 px gap", {.label = "Save", .icon = VelmoraGlyph::plus}, {12 + 14 + 5 + w + 12, 27}},
        {"compact", {.label = "Save", .compact = true}, {8 + w + 8, 23}},
        {"busy without label", {.busy = true}, {12 + 12 + 6 + 12, 27}},
    };
    for (const Case& c : cases) {
        VelmoraButton button(c.config);
        EXPECT_EQ(button.sizeHint(), c.size) << c.name;
    }
}

// A button keeps its label's width between measures: a new label or a new
// application font must measure as a button made afresh would.
TEST_F(ButtonTest, sizeFollowsChangesOfLabelAndFont)
{
    const QFont before = QApplication::font();
    VelmoraButton button({.label = "Save"});
    // A button made afresh from the current configuration is what each step is compared with.
    const auto fresh = [&] { return VelmoraButton(button.config()).sizeHint(); };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"as made", [] {}},
        {"a longer label", [&] { button.configure({.label = "Save all channels"}); }},
        {"busy", [&] { button.setBusy(true); }},
        {"the first label again", [&] { button.configure({.label = "Save"}); }},
        {"capitals from the application's font",
         [&] {
             QFont capitals = before;
             capitals.setCapitalization(QFont::AllUppercase);
             QApplication::setFont(capitals);
         }},
    };
    // `last` starts as an invalid size, so the first step passes the change check as well. Each
    // later step must change the size hint.
    QSize last;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(button.sizeHint(), fresh());
        EXPECT_NE(button.sizeHint(), last) << "the step changed nothing";
        last = button.sizeHint();
    }
    // EXPECT failures do not stop the test, so the application font is put back even after a
    // failed step.
    QApplication::setFont(before);
}

using Decorations = KitTest;

TEST_F(Decorations, aBadgeIsOnlyAsWideAsItsTextAndABannerWrapsInItsWidth)
{
    KitWindow window({240, 300});
    auto* column = new QVBoxLayout(window.home());
    auto* badge = new VelmoraBadge({"12", VelmoraTone::accent});
    const QString message = "The range 300 to 349 overlaps bundle Films; choose another start or shrink it first.";
    auto* banner = new VelmoraBanner({message, VelmoraTone::danger});
    auto* shortBanner = new VelmoraBanner({"Saved.", VelmoraTone::success});
    column->addWidget(badge);
    column->addWidget(banner);
    column->addWidget(shortBanner);
    column->addStretch(1);
    window.show();

    const VelmoraTextStyle caption = VelmoraTextRecipe{VelmoraTextRole::caption, {}, 600}.resolve(nullptr);
    // Badge width is 6 px padding on each side of the caption text at weight 600, rounded up.
    EXPECT_EQ(badge->width(), 6 + int(std::ceil(QFontMetricsF(caption.font).horizontalAdvance("12"))) + 6);
    EXPECT_EQ(banner->width(), shortBanner->width()) << "a banner takes the width it is offered";
    EXPECT_EQ(banner->width(), window.home()->width() - column->contentsMargins().left()
                                   - column->contentsMargins().right());
    // The long banner must be nearly twice as tall as the one-line "Saved." banner.
    EXPECT_GT(banner->height(), 2 * shortBanner->height() - 14) << "the long message wraps onto several lines";
    // The wrapped label must end at least 10 px inside the banner's right edge.
    EXPECT_LE(banner->label()->geometry().right(), banner->width() - 10);
}


TEST_F(Decorations, aBadgeGivenLessRoomThanItsTextElidesItInsteadOfCuttingBothSides)
{
    // "Suspended" in a 90 px table column gets 74 px, less than it needs.
    const VelmoraBadge::Config config{"Suspended", VelmoraTone::danger};
    const QSize natural = VelmoraBadge::sizeFor(nullptr, config);
    const QFontMetrics metrics(VelmoraTextRecipe{VelmoraTextRole::caption, {}, 600}.resolve(nullptr).font);
    int tested = 0;
    // Each width from one pixel below natural down to 30 leaves `room` = width - 12 for the text,
    // after two 6 px paddings. Qt's elidedText gives the text that should then show.
    for (int width = natural.width() - 1; width >= 30; --width) {
        const int room = width - 12;
        const int elided = metrics.horizontalAdvance(metrics.elidedText(config.text, Qt::ElideRight, room));
        if (room - elided < 4)
            continue; // too close to tell an ellipsis from a cut
        SCOPED_TRACE(width);
        ++tested;
        QImage image(width, natural.height(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            VelmoraBadge::paint(painter, image.rect(), nullptr, config);
        }
        // Glyph pixels are strongly red; the fill is a pale tint of it.
        int first = -1;
        int last = -1;
        // `first` keeps the leftmost column with glyph ink and `last` the rightmost.
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() - c.green() > 100) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
        }
        // ASSERT, since without ink the span checks below would mean nothing. The ink must start
        // past the 6 px left padding and end before the right one.
        ASSERT_GE(first, 6) << "the text shows, inside the padding";
        EXPECT_LE(last, width - 7);
        // Cut at both sides, the ink would fill the room from edge to edge.
        EXPECT_LE(last - first + 1, elided + 2) << "the text runs into the edges of its room";
    }
    // At least six widths must have been far enough from a cut to be checked.
    EXPECT_GT(tested, 5);
}

} // namespace
} // namespace quillane::test
