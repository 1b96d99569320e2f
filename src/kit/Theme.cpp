/*
 * Turns the kit palette into Qt colours and styling. `VelmoraTheme::of` picks the light or dark
 * token palette from the appearance's brightness, and `qtPalette` maps it onto every QPalette role
 * so that standard widgets match. A scope widget installs the Fusion-based proxy style once per
 * application, sets that QPalette and the body font on itself, and calls `follow` so that both are
 * applied again on each appearance change. `follow` ties its connection to the widget, so it ends
 * when the widget is destroyed. The proxy style hands out toolbar-extension icons through
 * `DeferredIconEngine`, which builds the real icon only when it is first painted or measured.
 */
#include "kit/Theme.h"

#include "kit/Text.h"

#include <QApplication>
#include <QEvent>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVBoxLayout>

#include <utility>

namespace quillane {

namespace {

// An opaque colour that looks like `over` composited on `base`; standard
// widgets draw some palette roles where translucency would show through.
QColor flatten(const QColor& base, const QColor& over)
{
    // Mixes each channel linearly by the overlay's alpha, and the result's alpha is 1. For
    // example, white base under black at alpha 0.25 gives 1·0.75 + 0·0.25 = 0.75 per channel, an
    // opaque grey.
    const qreal a = over.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + over.redF() * a,
                            base.greenF() * (1 - a) + over.greenF() * a,
                            base.blueF() * (1 - a) + over.blueF() * a);
}

// An icon that is made when it is first drawn or measured.
class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Passes the device scale through to the pixmap overload, so high-density screens get a
        // sharp pixmap.
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // A clone copies the factory too, so a clone made before first use builds its own icon.
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon()
    {
        // `std::exchange` empties `m_make` before the factory runs, so the factory runs at most
        // once per engine. A null icon from it is cached and is not retried.
        if (m_make)
            m_icon = std::exchange(m_make, {})();
        return m_icon;
    }

    std::function<QIcon()> m_make;
    QIcon m_icon;
};

// Fusion with the kit's few platform choices: bullets for hidden
// characters and a 2 px text cursor.
class VelmoraStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style it is given.
    VelmoraStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // Every menu bar asks for its overflow button's icon when it is made,
    // and reading the icon's image files loads the image-format plug-ins:
    // that waits until the button is drawn, which is rarely.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(icon, option, widget);
        // The option pointer is valid only during this call, so a copy holding just the layout
        // direction is captured instead. Without an option, the application's direction is used.
        QStyleOption kept;
        kept.direction = option ? option->direction : QGuiApplication::layoutDirection();
        // Guards against the base style being destroyed before the icon is drawn: the factory then
        // yields a null icon.
        QPointer<QStyle> base(baseStyle());
        return QIcon(new DeferredIconEngine([base, icon, kept] {
            return base ? base->standardIcon(icon, &kept) : QIcon();
        }));
    }
};

} // namespace

QColor VelmoraPalette::color(VelmoraRole role) const
{
    switch (role) {
    case VelmoraRole::bar: return bar;
    case VelmoraRole::sidebar: return sidebar;
    case VelmoraRole::content: return content;
    case VelmoraRole::group: return group;
    case VelmoraRole::control: return control;
    case VelmoraRole::separator: return separator;
    case VelmoraRole::text: return text;
    case VelmoraRole::textSecondary: return textSecondary;
    case VelmoraRole::textTertiary: return textTertiary;
    case VelmoraRole::accent: return accent;
    case VelmoraRole::onAccent: return onAccent;
    case VelmoraRole::hover: return hover;
    case VelmoraRole::selection: return selection;
    case VelmoraRole::selectionInactive: return selectionInactive;
    case VelmoraRole::danger: return danger;
    case VelmoraRole::success: return success;
    case VelmoraRole::warning: return warning;
    }
    // Reached only for a value outside the enum.
    return text;
}

const VelmoraPalette& VelmoraPalette::light()
{
    return tokens::lightPalette;
}

const VelmoraPalette& VelmoraPalette::dark()
{
    return tokens::darkPalette;
}

const VelmoraPalette& VelmoraPalette::forBrightness(VelmoraBrightness b)
{
    // Any brightness other than dark gives the light palette.
    return b == VelmoraBrightness::dark ? tokens::darkPalette : tokens::lightPalette;
}

VelmoraRole toneRole(VelmoraTone tone)
{
    switch (tone) {
    case VelmoraTone::neutral: return VelmoraRole::textSecondary;
    case VelmoraTone::accent: return VelmoraRole::accent;
    case VelmoraTone::success: return VelmoraRole::success;
    case VelmoraTone::warning: return VelmoraRole::warning;
    case VelmoraTone::danger: return VelmoraRole::danger;
    }
    return VelmoraRole::textSecondary;
}

QColor toneColor(const VelmoraPalette& palette, VelmoraTone tone)
{
    return palette.color(toneRole(tone));
}

// --- theme scope ---

VelmoraTheme::VelmoraTheme(QWidget* parent, VelmoraThemeData data) : QWidget(parent), m_data(data)
{
    // The style is installed before the palette is set, so the scope's first polish already uses
    // the kit style.
    installStyle();
    // Zero margins and spacing let the single child fill the scope.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Fills the scope's background with the Window role, which is the content colour.
    setAutoFillBackground(true);
    applyPalette();
    // Reapplies the palette and font whenever the appearance switches.
    follow(this, [this] { applyPalette(); });
}

void VelmoraTheme::setChild(QWidget* child)
{
    if (child == m_child)
        return;
    // The old child is deleted later rather than at once, so this is safe even while that child is
    // handling an event. A null `child` just clears the scope.
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

void VelmoraTheme::applyPalette()
{
    // `of` ignores its argument, so the scope's own position does not matter.
    setPalette(qtPalette(of(this)));
    setFont(VelmoraText::body(this).font);
}

const VelmoraPalette& VelmoraTheme::of(const QWidget*)
{
    // The palette depends only on the appearance, never on the scope.
    return VelmoraPalette::forBrightness(VelmoraAppearance::instance()->brightness());
}

VelmoraThemeData VelmoraTheme::dataOf(const QWidget* context)
{
    // The walk starts at `context` itself, so a scope passed in returns its own data. The nearest
    // scope wins, and a null context gives the default.
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<const VelmoraTheme*>(w))
            return scope->data();
    }
    return {};
}

QPalette VelmoraTheme::qtPalette(const VelmoraPalette& p)
{
    QPalette q;
    // Translucent tokens are flattened onto the content colour for roles that Fusion fills
    // opaquely.
    const QColor separator = flatten(p.content, p.separator);
    const QColor strongLine = flatten(p.content, p.textTertiary);
    // All three groups get the same roles. Only text, Base, Highlight and HighlightedText differ:
    // disabled text and Base use tertiary text and the group colour, and groups other than Active
    // show a muted selection with plain text.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? p.textTertiary : p.text;
        q.setColor(group, QPalette::Window, p.content);
        q.setColor(group, QPalette::WindowText, text);
        q.setColor(group, QPalette::Base, disabled ? p.group : p.control);
        q.setColor(group, QPalette::AlternateBase, flatten(p.content, p.hover));
        q.setColor(group, QPalette::Text, text);
        q.setColor(group, QPalette::PlaceholderText, p.textTertiary);
        q.setColor(group, QPalette::Button, p.control);
        q.setColor(group, QPalette::ButtonText, text);
        q.setColor(group, QPalette::BrightText, p.onAccent);
        q.setColor(group, QPalette::Highlight, group == QPalette::Active ? p.accent : flatten(p.content, p.selectionInactive));
        q.setColor(group, QPalette::HighlightedText, group == QPalette::Active ? p.onAccent : p.text);
        q.setColor(group, QPalette::Link, p.accent);
        q.setColor(group, QPalette::LinkVisited, p.accent);
        q.setColor(group, QPalette::ToolTipBase, p.bar);
        q.setColor(group, QPalette::ToolTipText, p.text);
        // In dark mode, Light is the control colour lightened to 130%.
        q.setColor(group, QPalette::Light, p.isDark() ? p.control.lighter(130) : p.content);
        q.setColor(group, QPalette::Midlight, flatten(p.control, p.hover));
        q.setColor(group, QPalette::Mid, separator);
        q.setColor(group, QPalette::Dark, strongLine);
        // The shadow stays translucent, darker in dark mode (alpha 160 against 60).
        q.setColor(group, QPalette::Shadow, QColor(0, 0, 0, p.isDark() ? 160 : 60));
    }
    return q;
}

void VelmoraTheme::installStyle()
{
    // Widget styles exist only under a QApplication; in any other application this returns without
    // installing anything.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Keeps the call idempotent, so that each new scope does not replace the style. QApplication
    // takes ownership of the style it is given.
    if (dynamic_cast<VelmoraStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new VelmoraStyle);
}

void VelmoraTheme::follow(QWidget* widget, std::function<void()> restyle)
{
    // Passing `widget` as the context object drops the connection when the widget is destroyed.
    QObject::connect(VelmoraAppearance::instance(), &VelmoraAppearance::changed, widget,
                     [widget, restyle = std::move(restyle)] {
                         if (restyle)
                             restyle();
                         // Repaints even without `restyle`, because painting reads the palette
                         // through `of`.
                         widget->update();
                     });
}

} // namespace quillane
