#pragma once
// The kit's colours: the palette of the current appearance (the palettes
// themselves are in Tokens.h), the five status tones, the theme scope and
// the light-or-dark appearance they follow.
//
// Controls never name a colour value: they ask `VelmoraTheme::of(this)` for
// the palette and pick a role. Which palette that is depends only on the
// appearance (`VelmoraAppearance`), so one switch recolours every screen.

#include "kit/Tokens.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillane {

// Status colouring of badges and banners; screens choose the tone.
enum class VelmoraTone { neutral, accent, success, warning, danger };

VelmoraRole toneRole(VelmoraTone tone);
QColor toneColor(const VelmoraPalette& palette, VelmoraTone tone);

enum class VelmoraLook { standard };

struct VelmoraThemeData {
    VelmoraLook look = VelmoraLook::standard;
    friend bool operator==(const VelmoraThemeData&, const VelmoraThemeData&) = default;
};

// The application's light or dark appearance (core/Appearance.h), which the
// update overlay follows as well.
using VelmoraAppearance = SystemAppearance;

// The theme scope: a container placed high in the widget tree that carries
// one `VelmoraThemeData` to everything below it and gives its subtree the
// kit's QPalette and body font, so that standard Qt widgets match the kit.
class VelmoraTheme : public QWidget {
    Q_OBJECT
public:
    explicit VelmoraTheme(QWidget* parent = nullptr, VelmoraThemeData data = {});

    const VelmoraThemeData& data() const { return m_data; }

    // Puts `child` as the scope's only content, filling it.
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

    // The palette of the current appearance. `context` may be null or
    // outside any scope: a palette is always returned.
    static const VelmoraPalette& of(const QWidget* context);
    // The data of the nearest enclosing scope, or the default data.
    static VelmoraThemeData dataOf(const QWidget* context);

    // The QPalette that standard widgets use under the kit palette.
    static QPalette qtPalette(const VelmoraPalette& palette);

    // Installs the kit's Fusion-based style on the application (idempotent).
    static void installStyle();

    // Calls `restyle` (when given) and repaints `widget` whenever the
    // appearance changes, for as long as `widget` lives.
    static void follow(QWidget* widget, std::function<void()> restyle = {});

private:
    void applyPalette();

    VelmoraThemeData m_data;
    QWidget* m_child = nullptr;
};

} // namespace quillane
