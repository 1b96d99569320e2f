/*
 * Draws the kit's own text cursor for its single-line and multi-line editors, replacing the
 * toolkit's cursor. VelmoraCaret runs a looping opacity animation and emits blinked whenever the
 * opacity changes; each editor repaints on that signal and then paints the caret over its text.
 * Every move, edit or focus-in restarts the blink at full opacity, and losing focus hides the
 * caret. The line edit hides its built-in cursor through a shared proxy style, and the plain text
 * edit hides it with a zero cursor width.
 */
#include "kit/Caret.h"

#include "kit/ScrollBar.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTextBlock>
#include <QVariantAnimation>

namespace quillane {

namespace {

// The line edit reads its cursor width from its style on every paint: this
// style gives none, so only the kit's own cursor shows. Everything else is
// the kit's style (Fusion, bullets for hidden characters).
class NoToolkitCursorStyle : public QProxyStyle {
public:
    NoToolkitCursorStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return QApplication::style()->styleHint(hint, option, widget, ret);
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

QStyle* noToolkitCursorStyle()
{
    // One style instance is made on first use and shared by every line edit. It is parented to the
    // application object, which keeps it alive for as long as any widget might use it.
    static QStyle* style = [] {
        auto* s = new NoToolkitCursorStyle;
        s->setParent(QCoreApplication::instance());
        return s;
    }();
    return style;
}

} // namespace

// --- blinking ---

VelmoraCaret::VelmoraCaret(QWidget* editor) : QObject(editor), m_editor(editor), m_blink(new QVariantAnimation(this))
{
    // Shown for half the cycle, then out and back in.
    m_blink->setStartValue(1.0);
    // With a 1000 ms flash time the caret is fully shown for 0–500 ms, fades out by 650 ms, stays
    // hidden until 850 ms, and is back at full opacity by 1000 ms.
    m_blink->setKeyValueAt(0.5, 1.0);
    m_blink->setKeyValueAt(0.65, 0.0);
    m_blink->setKeyValueAt(0.85, 0.0);
    m_blink->setEndValue(1.0);
    m_blink->setLoopCount(-1);
    connect(m_blink, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal next = value.toReal();
        // Adding 1 to both values keeps qFuzzyCompare usable near zero. Equal values emit nothing,
        // so the flat parts of the cycle cause no repaints.
        if (qFuzzyCompare(next + 1, m_opacity + 1))
            return;
        m_opacity = next;
        Q_EMIT blinked();
    });
}

void VelmoraCaret::restart()
{
    m_blink->stop();
    m_opacity = 1;
    const int cycle = QGuiApplication::styleHints()->cursorFlashTime();
    // A flash time of zero or less means no blinking, and the caret stays fully shown.
    if (cycle > 0) {
        m_blink->setDuration(cycle);
        m_blink->start();
    }
    Q_EMIT blinked();
}

void VelmoraCaret::stop()
{
    m_blink->stop();
    m_opacity = 0;
    Q_EMIT blinked();
}

QRectF VelmoraCaret::caretRect(const QRect& cursor)
{
    // Whole pixels, centred on the cursor's position, so that both columns
    // show the accent in full.
    const qreal width = tokens::width::caret;
    // With a width of 2 and a cursor centre at x 10.5, the centre rounds to 11 and left is 10, so
    // the caret covers columns 10 and 11.
    const int left = qRound(QRectF(cursor).center().x()) - int(width) / 2;
    return {qreal(left), qreal(cursor.top()), width, qreal(cursor.height())};
}

void VelmoraCaret::paint(QPainter& painter, const QRect& cursor) const
{
    // A stopped caret has opacity 0 and draws nothing.
    if (m_opacity <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    QPainterPath path;
    path.addRoundedRect(caretRect(cursor), tokens::radius::caret, tokens::radius::caret);
    painter.fillPath(path, VelmoraTheme::of(m_editor).accent);
    painter.restore();
}

// --- single line ---

VelmoraLineEdit::VelmoraLineEdit(QWidget* parent) : QLineEdit(parent), m_caret(new VelmoraCaret(this))
{
    setStyle(noToolkitCursorStyle());
    // Restarting only while focused keeps a programmatic setText on an unfocused field from
    // showing a caret.
    const auto moved = [this] {
        if (hasFocus())
            m_caret->restart();
    };
    connect(this, &QLineEdit::cursorPositionChanged, this, moved);
    connect(this, &QLineEdit::textChanged, this, moved);
    // A selection change hides or shows the caret, because caretRect is empty while text is
    // selected.
    connect(this, &QLineEdit::selectionChanged, this, [this] { update(); });
    connect(m_caret, &VelmoraCaret::blinked, this, [this] { update(); });
}

QRectF VelmoraLineEdit::caretRect() const
{
    if (!hasFocus() || hasSelectedText() || isReadOnly())
        return {};
    return VelmoraCaret::caretRect(cursorRect());
}

void VelmoraLineEdit::paintEvent(QPaintEvent* event)
{
    // The base class paints the text and selection first, so the caret lands on top of them.
    QLineEdit::paintEvent(event);
    if (caretRect().isEmpty())
        return;
    QPainter painter(this);
    m_caret->paint(painter, cursorRect());
}

void VelmoraLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    m_caret->restart();
}

void VelmoraLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_caret->stop();
}

// --- multi-line ---

VelmoraPlainTextEdit::VelmoraPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent), m_caret(new VelmoraCaret(this))
{
    // A zero width hides QPlainTextEdit's own cursor, which needs no proxy style.
    setCursorWidth(0);
    VelmoraScrollBars::apply(this);
    const auto moved = [this] {
        if (hasFocus())
            m_caret->restart();
    };
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, moved);
    connect(this, &QPlainTextEdit::textChanged, this, moved);
    // The viewport is both the connection context and the widget repainted, because QPlainTextEdit
    // paints its text there and cursorRect is in viewport coordinates.
    connect(this, &QPlainTextEdit::selectionChanged, viewport(), [this] { viewport()->update(); });
    connect(m_caret, &VelmoraCaret::blinked, viewport(), [this] { viewport()->update(); });
}

QRectF VelmoraPlainTextEdit::caretRect() const
{
    if (!hasFocus() || textCursor().hasSelection() || isReadOnly())
        return {};
    return VelmoraCaret::caretRect(cursorRect());
}

void VelmoraPlainTextEdit::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (caretRect().isEmpty())
        return;
    // The painter must target the viewport; a painter on the editor itself would fall outside the
    // area where the text is drawn.
    QPainter painter(viewport());
    m_caret->paint(painter, cursorRect());
}

void VelmoraPlainTextEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    m_caret->restart();
}

void VelmoraPlainTextEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    m_caret->stop();
}

} // namespace quillane
