#pragma once
// The overlay's own small palette and text style. The overlay does not use
// the console's UI kit: it must stay usable whatever state the console is in.

#include <QColor>
#include <QFont>

#include <optional>

class QWidget;

namespace quillane {

struct UpdatePalette {
    bool dark = false;
    QColor cardFill;           // card background; fill of ordinary buttons
    QColor screenFill;         // blocking screen background
    QColor textColor;          // ordinary text; label of ordinary buttons
    QColor secondaryTextColor; // release notes, reason, progress and status lines
    QColor lineColor;          // card border; border of ordinary buttons
    QColor accentColor;        // fill and border of the primary button
    QColor dangerColor;        // error and location-problem texts

    static const UpdatePalette& light();
    static const UpdatePalette& darkPalette();

    // The palette of the application's light or dark appearance, the same
    // one the console's kit follows (core/Appearance.h).
    static const UpdatePalette& current();
    // Fixes the appearance (true: dark) instead of following the system;
    // none follows it again. It is the application's one appearance, so
    // the console follows too. For tests and previews.
    static void setAppearanceOverride(std::optional<bool> dark);
};

// The overlay's text style: the system UI font at `pixelSize` and `weight`
// (400 regular, 500 medium, 600 semibold). Sizes are logical pixels.
QFont updateFont(int pixelSize = 13, int weight = 400);

// Gives `widget` the overlay's text style in `color`.
void applyUpdateText(QWidget* widget, const QColor& color, int pixelSize = 13, int weight = 400);

} // namespace quillane
