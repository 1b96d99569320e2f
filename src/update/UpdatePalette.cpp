/*
 * Provides the overlay's two fixed palettes, picks one from the application's shared appearance,
 * and builds the overlay's text style. Each palette is a function-local static, built once on
 * first use and returned by reference. current() asks SystemAppearance on every call, and
 * setAppearanceOverride turns a bool into the Brightness override it reads. updateFont derives the
 * font from the application font, and applyUpdateText puts that font and a color on one widget.
 */
#include "update/UpdatePalette.h"

#include "core/Appearance.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace quillane {

const UpdatePalette& UpdatePalette::light()
{
    // Built on the first call only; the returned reference stays valid for the rest of the
    // program.
    static const UpdatePalette palette{
        .dark = false,
        .cardFill = QColor::fromRgba(0xFFFFFFFF),
        .screenFill = QColor::fromRgba(0xFFF5F5F7),
        .textColor = QColor::fromRgba(0xFF1C1C1E),
        .secondaryTextColor = QColor::fromRgba(0xFF6C6C70),
        .lineColor = QColor::fromRgba(0xFFD1D1D6),
        .accentColor = QColor::fromRgba(0xFF0A84FF),
        .dangerColor = QColor::fromRgba(0xFFFF453A),
    };
    return palette;
}

const UpdatePalette& UpdatePalette::darkPalette()
{
    // The accent and danger colors are the same as in the light palette; only the surfaces, text
    // and lines differ.
    static const UpdatePalette palette{
        .dark = true,
        .cardFill = QColor::fromRgba(0xFF2B2B2E),
        .screenFill = QColor::fromRgba(0xFF1E1E20),
        .textColor = QColor::fromRgba(0xFFF2F2F7),
        .secondaryTextColor = QColor::fromRgba(0xFFAEAEB2),
        .lineColor = QColor::fromRgba(0xFF48484A),
        .accentColor = QColor::fromRgba(0xFF0A84FF),
        .dangerColor = QColor::fromRgba(0xFFFF453A),
    };
    return palette;
}

const UpdatePalette& UpdatePalette::current()
{
    // A caller that keeps the returned reference keeps the old palette after an appearance change,
    // so ask again after one.
    return SystemAppearance::instance()->isDark() ? darkPalette() : light();
}

void UpdatePalette::setAppearanceOverride(std::optional<bool> dark)
{
    // An empty argument stays empty here, which removes the override rather than fixing either
    // brightness.
    std::optional<Brightness> brightness;
    if (dark)
        brightness = *dark ? Brightness::dark : Brightness::light;
    SystemAppearance::instance()->setOverride(brightness);
}

QFont updateFont(int pixelSize, int weight)
{
    // Starting from the application font keeps its other attributes; only family, size, weight and
    // decorations are replaced.
    QFont font = QApplication::font();
    // The system UI font where it exists, the application's font elsewhere.
    font.setFamilies({QStringLiteral(".AppleSystemUIFont"), QApplication::font().family()});
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    // Cleared so that an underline or strike-out on the application font never reaches the
    // overlay.
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

void applyUpdateText(QWidget* widget, const QColor& color, int pixelSize, int weight)
{
    widget->setFont(updateFont(pixelSize, weight));
    QPalette palette = widget->palette();
    // Labels draw with WindowText and text-entry widgets with Text, so both roles get the color.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace quillane
