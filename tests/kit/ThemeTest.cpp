/*
 * Checks the kit's theming: role colours in the light and dark palettes, and how tones colour
 * banners and badges. Also covered: detection of the appearance from a GTK theme name or the
 * palette's lightness, live recolouring, the style's overflow icons, theme scopes, text style
 * recipes, labels and the app wrapper. Most tests switch the process-wide appearance through
 * VelmoraAppearance::instance()->setOverride. They then read the result through
 * VelmoraPalette::forBrightness, VelmoraTheme::of or what a widget paints. Parameterised suites
 * cross the role table with both appearances and run each tone and text recipe case by case.
 */
#include "KitTestSupport.h"

#include "kit/App.h"
#include "kit/Badge.h"
#include "kit/Scaffold.h"
#include "kit/Text.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVBoxLayout>

#include <memory>

namespace quillane::test {
namespace {

// light and dark are the role's expected QColor::rgba() values in each palette, with alpha in the
// top byte.
struct RoleCase {
    const char* name;
    VelmoraRole role;
    quint32 light;
    quint32 dark;
};

// One row per role. Rows whose top byte is below 0xFF are translucent, and their painted check
// composites them over white.
const RoleCase roleCases[] = {
    {"bar", VelmoraRole::bar, 0xFFECECEC, 0xFF2A2A2C},
    {"sidebar", VelmoraRole::sidebar, 0xFFE3E3E5, 0xFF323235},
    {"content", VelmoraRole::content, 0xFFFFFFFF, 0xFF1E1E1E},
    {"group", VelmoraRole::group, 0xFFF6F6F7, 0xFF2C2C2E},
    {"control", VelmoraRole::control, 0xFFFFFFFF, 0xFF3A3A3C},
    {"separator", VelmoraRole::separator, 0x1F000000, 0x26FFFFFF},
    {"text", VelmoraRole::text, 0xFF1D1D1F, 0xFFF5F5F7},
    {"textSecondary", VelmoraRole::textSecondary, 0x99000000, 0x99FFFFFF},
    {"textTertiary", VelmoraRole::textTertiary, 0x4D000000, 0x4DFFFFFF},
    {"accent", VelmoraRole::accent, 0xFF0A60FF, 0xFF0A84FF},
    {"onAccent", VelmoraRole::onAccent, 0xFFFFFFFF, 0xFFFFFFFF},
    {"hover", VelmoraRole::hover, 0x0F000000, 0x14FFFFFF},
    {"selection", VelmoraRole::selection, 0x290A60FF, 0x4D0A84FF},
    {"selectionInactive", VelmoraRole::selectionInactive, 0x1F000000, 0x26FFFFFF},
    {"danger", VelmoraRole::danger, 0xFFD70015, 0xFFFF453A},
    {"success", VelmoraRole::success, 0xFF248A3D, 0xFF32D74B},
    {"warning", VelmoraRole::warning, 0xFFB25000, 0xFFFF9F0A},
};

// gtest calls this to print a parameter, so failures show the role's name instead of the struct's
// bytes.
void PrintTo(const RoleCase& c, std::ostream* os)
{
    *os << c.name;
}

class PaletteRoles : public KitTest, public ::testing::WithParamInterface<std::tuple<RoleCase, VelmoraBrightness>> {};

// Each role has its value in each palette, and a widget filled with the
// role shows that value (over white where it is translucent) in the
// current appearance.
TEST_P(PaletteRoles, holdValueAndPaintIt)
{
    // Each parameter pairs one role row with one appearance.
    const auto& [c, brightness] = GetParam();
    VelmoraAppearance::instance()->setOverride(brightness);
    const quint32 expected = brightness == VelmoraBrightness::dark ? c.dark : c.light;
    EXPECT_EQ(VelmoraPalette::forBrightness(brightness).color(c.role).rgba(), expected) << c.name;
    // With an override set, VelmoraTheme::of(nullptr) must give the same colour as the palette for
    // that brightness.
    EXPECT_EQ(VelmoraTheme::of(nullptr).color(c.role).rgba(), expected) << c.name;

    // A scaffold filled with the role. The centre of its 40x20 area is sampled, with a tolerance
    // of 1.
    VelmoraScaffold swatch(VelmoraScaffold::Config{c.role});
    swatch.resize(40, 20);
    EXPECT_COLOR_NEAR(probe(&swatch, {20, 10}), onTop(Qt::white, QColor::fromRgba(expected)), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryRole, PaletteRoles, inBothAppearances(roleCases), CaseAndAppearanceName{});

// Each tone paired with the palette role it must take its colour from.
class Tones : public KitTest, public ::testing::WithParamInterface<std::tuple<VelmoraTone, VelmoraRole>> {};

// A tone colours a banner's fill (0.12), border (0.4) and text, and a
// badge's fill (0.15), from its palette role, in both appearances.
TEST_P(Tones, colourBannersAndBadgesFromTheirRole)
{
    const auto& [tone, role] = GetParam();
    for (VelmoraBrightness b : {VelmoraBrightness::light, VelmoraBrightness::dark}) {
        VelmoraAppearance::instance()->setOverride(b);
        const QColor colour = VelmoraPalette::forBrightness(b).color(role);
        EXPECT_EQ(toneColor(VelmoraTheme::of(nullptr), tone), colour);

        VelmoraBanner banner({"", tone});
        banner.resize(200, 40);
        // Row 3 near the middle is inside the fill, at 0.12 of the tone's alpha. Column 0 on row
        // 20 is the left border, at 0.4.
        EXPECT_COLOR_NEAR(probe(&banner, {100, 3}), onTop(Qt::white, alphaScaled(colour, 0.12)), 2);
        EXPECT_COLOR_NEAR(probe(&banner, {0, 20}), onTop(Qt::white, alphaScaled(colour, 0.4)), 2);
        EXPECT_EQ(banner.label()->palette().color(QPalette::WindowText), colour);

        VelmoraBadge badge({"", tone});
        // The badge is made 20 px wider than its size hint, and its centre is sampled as the fill.
        badge.resize(badge.sizeHint().width() + 20, badge.sizeHint().height());
        EXPECT_COLOR_NEAR(probe(&badge, {badge.width() / 2, badge.height() / 2}),
                          onTop(Qt::white, alphaScaled(colour, 0.15)), 2);
    }
}

// Every tone except neutral takes the role of the same name. Neutral takes textSecondary.
INSTANTIATE_TEST_SUITE_P(EveryTone, Tones,
                         ::testing::Values(std::tuple{VelmoraTone::neutral, VelmoraRole::textSecondary},
                                           std::tuple{VelmoraTone::accent, VelmoraRole::accent},
                                           std::tuple{VelmoraTone::success, VelmoraRole::success},
                                           std::tuple{VelmoraTone::warning, VelmoraRole::warning},
                                           std::tuple{VelmoraTone::danger, VelmoraRole::danger}));

using Appearance = KitTest;

// The cases show the rule. A ":dark" or ":light" variant in the GTK theme name wins over the
// palette: "Adwaita:light" with a dark window gives light. An empty name or one with no variant
// falls back to the Window colour's lightness. "Adwaita:Dark " shows that case and a trailing
// space do not matter.
TEST_F(Appearance, isReadFromTheDesktopVariantElseFromThePaletteLightness)
{
    QPalette darkWindow;
    darkWindow.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QPalette lightWindow;
    lightWindow.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    struct Case {
        QString gtkTheme;
        QPalette palette;
        VelmoraBrightness expected;
    };
    const Case cases[] = {
        {"", darkWindow, VelmoraBrightness::dark},
        {"", lightWindow, VelmoraBrightness::light},
        {"Adwaita", darkWindow, VelmoraBrightness::dark},
        {"Adwaita:dark", lightWindow, VelmoraBrightness::dark},
        {"Adwaita:light", darkWindow, VelmoraBrightness::light},
        {"Adwaita:Dark ", lightWindow, VelmoraBrightness::dark},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VelmoraAppearance::detect(c.gtkTheme, c.palette), c.expected) << c.gtkTheme.toStdString();
}

TEST_F(Appearance, followsThePlatformPaletteWithoutAnOverride)
{
    // The skip message says a named desktop variant would decide brightness, and then the palette
    // switches below could not.
    if (qEnvironmentVariableIsSet("GTK_THEME"))
        GTEST_SKIP() << "the desktop names a variant";
    const QPalette original = QGuiApplication::palette();
    // Clearing the override makes brightness follow the application palette.
    VelmoraAppearance::instance()->setOverride(std::nullopt);
    int changes = 0;
    QObject::connect(VelmoraAppearance::instance(), &VelmoraAppearance::changed, [&] { ++changes; });

    QPalette night = original;
    night.setColor(QPalette::Window, QColor(0x1A, 0x1A, 0x1A));
    QGuiApplication::setPalette(night);
    EXPECT_EQ(VelmoraAppearance::instance()->brightness(), VelmoraBrightness::dark);
    // The dark palette object itself is returned, compared by address, not a copy with equal
    // colours.
    EXPECT_EQ(&VelmoraTheme::of(nullptr), &VelmoraPalette::dark());

    QGuiApplication::setPalette(original);
    EXPECT_EQ(VelmoraAppearance::instance()->brightness(), VelmoraBrightness::light);
    // One changed signal for each of the two palette switches.
    EXPECT_EQ(changes, 2);
    // The lambda captures the local counter by reference, so it must be disconnected before the
    // test returns.
    QObject::disconnect(VelmoraAppearance::instance(), &VelmoraAppearance::changed, nullptr, nullptr);
}

TEST_F(Appearance, switchingRecoloursWidgetsThatAreAlreadyShown)
{
    KitWindow host({200, 100});
    auto* column = new QVBoxLayout(host.home());
    auto* swatch = new VelmoraScaffold;
    auto* label = new VelmoraLabel("Channels", {VelmoraTextRole::caption, VelmoraRole::danger});
    auto* plain = new QLineEdit;
    column->addWidget(swatch);
    column->addWidget(label);
    column->addWidget(plain);
    host.show();
    EXPECT_COLOR_NEAR(probeAt(swatch, {5, 5}), light().content, 0);

    // No events are processed between the switch and the probes, so the test expects the widgets
    // to be recoloured by the time setOverride returns.
    VelmoraAppearance::instance()->setOverride(VelmoraBrightness::dark);
    EXPECT_COLOR_NEAR(probeAt(swatch, {5, 5}), dark().content, 0);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), dark().danger);
    // Standard widgets under the theme scope take the kit's QPalette.
    EXPECT_EQ(plain->palette().color(QPalette::Base), dark().control);
    // A plain QLineEdit, not a kit widget, gets its Base and Text from the dark palette because it
    // sits under the window's theme scope.
    EXPECT_EQ(plain->palette().color(QPalette::Text), dark().text);
    EXPECT_EQ(plain->palette().color(QPalette::Disabled, QPalette::Text), dark().textTertiary);
}

using KitStyle = KitTest;

// The toolbar and menu bar overflow icons, read only when drawn, come out
// as Fusion's own in both directions, as a copy and at any size.
TEST_F(KitStyle, drawsTheOverflowIconsAsFusionDoes)
{
    // QStyleFactory::create hands ownership to the caller, and the unique_ptr deletes the Fusion
    // style.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QStyleOption option;
            option.direction = direction;
            const QIcon ours = QApplication::style()->standardIcon(which, &option);
            const QIcon copy = ours; // shares the engine, made once
            const QIcon theirs = fusion->standardIcon(which, &option);
            for (const int size : {16, 32}) {
                const QImage expected = theirs.pixmap(size).toImage();
                ASSERT_FALSE(expected.isNull());
                // At 16 and 32 px, in both directions, the size and pixels must match Fusion's,
                // both from the copied icon and from the original.
                EXPECT_EQ(ours.actualSize(QSize(size, size)), theirs.actualSize(QSize(size, size)));
                EXPECT_EQ(copy.pixmap(size).toImage(), expected) << which << " " << direction << " " << size;
                EXPECT_EQ(ours.pixmap(size).toImage(), expected) << which << " " << direction << " " << size;
            }
        }
    }
}

using ThemeScope = KitTest;

TEST_F(ThemeScope, givesDefaultDataAndAPaletteOutsideAnyScope)
{
    QWidget orphan;
    // A widget with no scope above it gets default theme data, the same as dataOf(nullptr).
    EXPECT_EQ(VelmoraTheme::dataOf(&orphan).look, VelmoraLook::standard);
    EXPECT_EQ(VelmoraTheme::dataOf(nullptr), VelmoraThemeData{});
    EXPECT_EQ(&VelmoraTheme::of(&orphan), &VelmoraPalette::light());
    VelmoraAppearance::instance()->setOverride(VelmoraBrightness::dark);
    // Outside any scope, of() still follows the appearance: the light palette singleton by
    // default, the dark one after the override.
    EXPECT_EQ(&VelmoraTheme::of(&orphan), &VelmoraPalette::dark());
}

TEST_F(ThemeScope, carriesItsDataToEverythingBelowIt)
{
    VelmoraTheme scope;
    auto* inner = new QWidget;
    auto* deeper = new QWidget(inner);
    // Setting inner as the scope's child puts inner and everything below it, such as deeper, under
    // the scope's data.
    scope.setChild(inner);
    EXPECT_EQ(VelmoraTheme::dataOf(deeper), scope.data());
    // Palette and body font reach standard widgets below the scope.
    EXPECT_EQ(deeper->palette().color(QPalette::Window), light().content);
    EXPECT_EQ(deeper->palette().color(QPalette::Active, QPalette::Highlight), light().accent);
    EXPECT_EQ(deeper->font().pixelSize(), 13);
}

struct TextCase {
    const char* name;
    VelmoraTextRecipe recipe;
    int px;
    int weight;
    qreal spacing;
    VelmoraRole colour;
};

// A recipe is {text role, colour role, weight}. An empty colour keeps the role's own colour:
// bodyWeighted only changes the weight to 600 and stays on text. Title is the only case with a
// positive spacing, 0.2 instead of -0.1.
const TextCase textCases[] = {
    {"body", {VelmoraTextRole::body}, 13, QFont::Normal, -0.1, VelmoraRole::text},
    {"bodyWeighted", {VelmoraTextRole::body, {}, 600}, 13, 600, -0.1, VelmoraRole::text},
    {"bodyColoured", {VelmoraTextRole::body, VelmoraRole::accent}, 13, QFont::Normal, -0.1, VelmoraRole::accent},
    {"secondary", {VelmoraTextRole::secondary}, 13, QFont::Normal, -0.1, VelmoraRole::textSecondary},
    {"caption", {VelmoraTextRole::caption}, 11, QFont::Normal, -0.1, VelmoraRole::textSecondary},
    {"captionDanger", {VelmoraTextRole::caption, VelmoraRole::danger}, 11, QFont::Normal, -0.1, VelmoraRole::danger},
    {"headline", {VelmoraTextRole::headline}, 15, 600, -0.1, VelmoraRole::text},
    {"title", {VelmoraTextRole::title}, 22, 700, 0.2, VelmoraRole::text},
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextStyles : public KitTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextStyles, haveTheirSizeWeightSpacingAndColour)
{
    const TextCase& c = GetParam();
    for (VelmoraBrightness b : {VelmoraBrightness::light, VelmoraBrightness::dark}) {
        VelmoraAppearance::instance()->setOverride(b);
        // Resolving with no widget uses the current appearance, so the colour follows each
        // override while size, weight and spacing stay the same.
        const VelmoraTextStyle style = c.recipe.resolve(nullptr);
        EXPECT_EQ(style.font.pixelSize(), c.px);
        EXPECT_EQ(style.font.pointSize(), -1) << "sizes are pixels, never points";
        EXPECT_EQ(style.font.weight(), c.weight);
        // Fonts keep spacing in 1/64 px.
        EXPECT_NEAR(style.font.letterSpacing(), c.spacing, 1.0 / 64);
        // AbsoluteSpacing makes the letter spacing a pixel amount, not a percentage of the normal
        // spacing.
        EXPECT_EQ(style.font.letterSpacingType(), QFont::AbsoluteSpacing);
        EXPECT_DOUBLE_EQ(style.lineHeight, 1.25);
        EXPECT_FALSE(style.font.underline());
        EXPECT_EQ(style.color, VelmoraPalette::forBrightness(b).color(c.colour));
    }
}

// The case name becomes the test name, so each name must be a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(EveryStyle, TextStyles, ::testing::ValuesIn(textCases),
                         [](const auto& info) { return std::string(info.param.name); });

using KitLabel = KitTest;

TEST_F(KitLabel, showsMarkupAsTheCharactersItIsMadeOf)
{
    const QString markup = "<b>ANC</b> &amp; friends";
    VelmoraLabel label(markup);
    // The markup is set both through the constructor and through setText, so both paths must keep
    // plain text.
    label.setText(markup);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    // Rendered as rich text the label would be far narrower than the
    // literal characters.
    EXPECT_GE(label.sizeHint().width(), label.fontMetrics().horizontalAdvance(markup));
}

using KitApp = KitTest;

TEST_F(KitApp, wrapsTheNavigatorInTheBuilderAndSpeaksUsEnglish)
{
    QWidget window;
    window.resize(400, 300);
    QPointer<VelmoraNavigator> seen;
    auto* home = new QWidget;
    // The builder receives the navigator and returns a wrapper that must contain it. The app shows
    // whatever the builder returns, and the window gets the title "Quillane".
    auto* app = new VelmoraApp({"Quillane", {}, [&](VelmoraNavigator* navigator) {
                                    seen = navigator;
                                    auto* wrapper = new QWidget;
                                    wrapper->setObjectName("wrapper");
                                    auto* column = new QVBoxLayout(wrapper);
                                    column->setContentsMargins(0, 0, 0, 0);
                                    column->addWidget(navigator);
                                    return wrapper;
                                }},
                               home, &window);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(app);
    window.show();
    EXPECT_EQ(seen, app->navigator());
    EXPECT_EQ(window.windowTitle(), "Quillane");
    // The home widget and a widget that sits above the navigator both resolve to the app's
    // navigator.
    EXPECT_EQ(VelmoraNavigator::of(home), app->navigator());
    // A widget above the navigator (a menu bar) still reaches it.
    EXPECT_EQ(VelmoraNavigator::of(app->findChild<QWidget*>("wrapper")), app->navigator());
    // The home page is put under the en_US locale and the light palette, whatever the system
    // settings are.
    EXPECT_EQ(home->locale(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(home->palette().color(QPalette::Window), light().content);
    EXPECT_EQ(home->palette().color(QPalette::Active, QPalette::Highlight), light().accent);
}

} // namespace
} // namespace quillane::test
