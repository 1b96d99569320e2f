#include "core/Appearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

namespace quillane {

namespace {

// Below this lightness (of 255) a window colour counts as dark.
constexpr int darkLightness = 128;

QString desktopTheme()
{
    return qEnvironmentVariable("GTK_THEME");
}

} // namespace

SystemAppearance* SystemAppearance::instance()
{
    // Parented to the application so that it goes with it.
    static QPointer<SystemAppearance> single;
    if (!single)
        single = new SystemAppearance;
    return single;
}

SystemAppearance::SystemAppearance() : QObject(QCoreApplication::instance())
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_brightness = current();
}

Brightness SystemAppearance::detect(const QString& desktopTheme, const QPalette& platformPalette,
                                    std::optional<Brightness> override)
{
    if (override)
        return *override;
    const QString variant = desktopTheme.section(QLatin1Char(':'), 1).trimmed().toLower();
    if (variant == QLatin1String("dark"))
        return Brightness::dark;
    if (variant == QLatin1String("light"))
        return Brightness::light;
    return platformPalette.color(QPalette::Active, QPalette::Window).lightness() < darkLightness
        ? Brightness::dark
        : Brightness::light;
}

Brightness SystemAppearance::current() const
{
    return detect(desktopTheme(), QGuiApplication::palette(), m_override);
}

void SystemAppearance::setOverride(std::optional<Brightness> brightness)
{
    m_override = brightness;
    reevaluate();
}

bool SystemAppearance::eventFilter(QObject* watched, QEvent* event)
{
    // The application object hears of every change of the platform palette.
    // Neither the kit nor the overlay sets the application palette (they
    // set their own widgets'), so this one stays the platform's.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        reevaluate();
    return false;
}

void SystemAppearance::reevaluate()
{
    const Brightness next = current();
    if (next == m_brightness)
        return;
    m_brightness = next;
    Q_EMIT changed();
}

} // namespace quillane
