#pragma once
// Shared set-up of the kit tests: a forced appearance, instant page
// transitions, a themed host window with a navigator, pixel probes and
// simulated input.

#include "kit/App.h"
#include "kit/Navigator.h"
#include "kit/Theme.h"
#include "support/Wait.h"

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QColor& c, std::ostream* os)
{
    *os << "#" << c.name(QColor::HexArgb).toStdString();
}
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}
QT_END_NAMESPACE

namespace quillane::test {

// Channel-wise distance of two colours (alpha included).
inline int colorDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
}

// `over` composited on the opaque `base`, as the screen shows it.
inline QColor onTop(const QColor& base, const QColor& over)
{
    const qreal a = over.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + over.redF() * a, base.greenF() * (1 - a) + over.greenF() * a,
                            base.blueF() * (1 - a) + over.blueF() * a);
}

// The contrast ratio of `text` drawn on the opaque `surface` (WCAG 2: 1 to
// 21; body text needs 4.5).
inline qreal contrastRatio(const QColor& text, const QColor& surface)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const qreal a = luminance(onTop(surface, text));
    const qreal b = luminance(surface);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

#define EXPECT_COLOR_NEAR(actual, expected, tolerance)                                                          \
    EXPECT_LE(::quillane::test::colorDistance((actual), (expected)), (tolerance))                               \
        << "actual " << (actual).name(QColor::HexArgb).toStdString() << ", expected "                           \
        << (expected).name(QColor::HexArgb).toStdString()

// `color` with its alpha multiplied by `factor`.
inline QColor alphaScaled(const QColor& color, qreal factor)
{
    QColor c = color;
    c.setAlphaF(color.alphaF() * factor);
    return c;
}

// What `widget` shows at `point` (its own coordinates), over an opaque
// background of `base` where it paints nothing.
inline QColor probe(QWidget* widget, QPoint point, const QColor& base = Qt::white)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(base);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(point);
}

inline QColor probeAt(QWidget* widget, QPoint point)
{
    QImage image = widget->window()->grab().toImage();
    return image.pixelColor(widget->mapTo(widget->window(), point));
}

inline void hover(QWidget* widget, bool inside = true)
{
    if (inside) {
        const QPointF p(widget->width() / 2.0, widget->height() / 2.0);
        QEnterEvent enter(p, widget->mapTo(widget->window(), p), widget->mapToGlobal(p));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

// Counts the paint events of the widgets it is installed on.
class PaintCount final : public QObject {
public:
    PaintCount() = default;
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A window with the kit's theme scope and a navigator whose home is a
// plain widget of `size`; tests put their widgets into `home()`.
class KitWindow {
public:
    explicit KitWindow(QSize size = {800, 600})
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto* scope = new VelmoraTheme(window.get());
        scope->setGeometry(QRect(QPoint(), size));
        navigator = new VelmoraNavigator;
        homeWidget = new QWidget;
        navigator->setHome(homeWidget);
        scope->setChild(navigator);
        this->scope = scope;
    }

    QWidget* home() const { return homeWidget; }

    void show()
    {
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowExposed(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
    }

    void resize(QSize size)
    {
        window->resize(size);
        scope->setGeometry(QRect(QPoint(), size));
    }

    std::unique_ptr<QWidget> window;
    QPointer<VelmoraTheme> scope;
    QPointer<VelmoraNavigator> navigator;
    QPointer<QWidget> homeWidget;
};

// Every case of `cases` in the light and in the dark appearance, for tests
// whose parameter is a (case, appearance) pair.
template <class Cases>
auto inBothAppearances(const Cases& cases)
{
    return ::testing::Combine(::testing::ValuesIn(cases),
                              ::testing::Values(VelmoraBrightness::light, VelmoraBrightness::dark));
}

// Names a (case, appearance) parameter "<case's name>_light" or "_dark".
struct CaseAndAppearanceName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const
    {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) == VelmoraBrightness::dark ? "_dark" : "_light");
    }
};

// Every kit test runs in the light appearance unless it says otherwise,
// with page transitions off so that opening and closing take one turn of
// the event loop.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VelmoraTheme::installStyle();
        VelmoraAppearance::instance()->setOverride(VelmoraBrightness::light);
        VelmoraRoute::setTransitionOverride(0);
    }

    void TearDown() override
    {
        VelmoraRoute::setTransitionOverride(std::nullopt);
        VelmoraAppearance::instance()->setOverride(std::nullopt);
    }

    const VelmoraPalette& light() const { return VelmoraPalette::light(); }
    const VelmoraPalette& dark() const { return VelmoraPalette::dark(); }
};

// A kit test with a shown window. Pages still open go with the window at the
// end; their answers arrive on the next turns of the event loop, while the
// derived fixture's members still exist.
class KitWindowTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        window.show();
    }

    void TearDown() override
    {
        window.window.reset();
        pumpEvents();
        KitTest::TearDown();
    }

    KitWindow window{QSize(900, 700)};
};

} // namespace quillane::test
