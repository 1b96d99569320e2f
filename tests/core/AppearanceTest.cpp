#include "core/Appearance.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

QPalette windowOf(QColor colour)
{
    QPalette palette;
    palette.setColor(QPalette::Window, colour);
    return palette;
}

// The one detector behind the kit and the update overlay: the override wins,
// then the desktop theme's explicit variant, then the palette's lightness.
TEST(SystemAppearanceDetect, TakesTheOverrideThenTheDesktopVariantThenThePalette)
{
    const QPalette dark = windowOf(QColor(0x20, 0x20, 0x20));
    const QPalette light = windowOf(QColor(0xEE, 0xEE, 0xEE));
    const QPalette justLight = windowOf(QColor(0x80, 0x80, 0x80)); // lightness 128
    const QPalette justDark = windowOf(QColor(0x7F, 0x7F, 0x7F));
    struct Case {
        const char* desktopTheme;
        QPalette palette;
        std::optional<Brightness> override;
        Brightness expected;
    };
    const Case cases[] = {
        // No variant named: the palette decides, with its edge at lightness 128.
        {"", dark, std::nullopt, Brightness::dark},
        {"", light, std::nullopt, Brightness::light},
        {"Adwaita", dark, std::nullopt, Brightness::dark},
        {"", justLight, std::nullopt, Brightness::light},
        {"", justDark, std::nullopt, Brightness::dark},
        // A named variant beats the palette: a dark desktop theme with a
        // light Qt palette is dark for everyone.
        {"Adwaita:dark", light, std::nullopt, Brightness::dark},
        {"Adwaita:light", dark, std::nullopt, Brightness::light},
        {"Adwaita:Dark ", light, std::nullopt, Brightness::dark},
        {"Adwaita:", dark, std::nullopt, Brightness::dark},
        {"Adwaita:high-contrast", light, std::nullopt, Brightness::light},
        // The override beats both.
        {"Adwaita:dark", dark, Brightness::light, Brightness::light},
        {"Adwaita:light", light, Brightness::dark, Brightness::dark},
        {"", light, Brightness::dark, Brightness::dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktopTheme) + " window lightness "
                     + std::to_string(c.palette.color(QPalette::Window).lightness()) + " override "
                     + (c.override ? (*c.override == Brightness::dark ? "dark" : "light") : "none"));
        EXPECT_EQ(SystemAppearance::detect(QString::fromUtf8(c.desktopTheme), c.palette, c.override), c.expected);
    }
}

TEST(SystemAppearanceInstance, FollowsItsOverrideAndTellsOfEachChange)
{
    SystemAppearance* appearance = SystemAppearance::instance();
    appearance->setOverride(Brightness::light);
    int changes = 0;
    const auto connection = QObject::connect(appearance, &SystemAppearance::changed, [&] { ++changes; });

    appearance->setOverride(Brightness::dark);
    EXPECT_TRUE(appearance->isDark());
    appearance->setOverride(Brightness::dark);
    EXPECT_EQ(changes, 1) << "the same brightness again is no change";
    appearance->setOverride(Brightness::light);
    EXPECT_EQ(appearance->brightness(), Brightness::light);
    EXPECT_EQ(changes, 2);

    QObject::disconnect(connection);
    appearance->setOverride(std::nullopt);
}

} // namespace
