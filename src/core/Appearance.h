#pragma once
// The system's light or dark appearance: one reading for the whole
// application, so that the console's kit and the update overlay (which keeps
// its own palette) always show the same brightness.
//
// Qt 6.4 cannot report the colour scheme itself. The sources, strongest
// first: an override (tests, previews, the review gallery); the desktop
// theme's explicit variant where one can be read without blocking (a GTK
// theme name such as "Adwaita:dark"); otherwise the lightness of the platform
// palette's window colour, which the platform themes of macOS and the Linux
// desktops keep in step with the system appearance.

#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>

namespace quillane {

enum class Brightness { light, dark };

class SystemAppearance : public QObject {
    Q_OBJECT
public:
    // Made on first use, parented to the application object.
    static SystemAppearance* instance();

    Brightness brightness() const { return m_brightness; }
    bool isDark() const { return m_brightness == Brightness::dark; }

    // Fixes the brightness instead of following the system; none follows
    // it again. Emits `changed()` when the brightness changes.
    void setOverride(std::optional<Brightness> brightness);
    std::optional<Brightness> override() const { return m_override; }

    // The detector: the override when given, else the variant that
    // `desktopTheme` names ("Adwaita:dark", "Adwaita:light"), else the
    // lightness of the palette's window colour.
    static Brightness detect(const QString& desktopTheme, const QPalette& platformPalette,
                             std::optional<Brightness> override = std::nullopt);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SystemAppearance();
    Brightness current() const;
    void reevaluate();

    Brightness m_brightness = Brightness::light;
    std::optional<Brightness> m_override;
};

} // namespace quillane
