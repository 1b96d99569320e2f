/*
 * Draws a rounded button whose enabled state follows whether an action is set. setAction stores
 * the action and enables or disables the button, changeEvent keeps the cursor in step with any
 * enable change, and the clicked signal runs a copy of the stored action. The palette and the
 * primary flag choose the colours at paint time.
 */
#include "update/UpdateButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quillane {

UpdateButton::UpdateButton(const QString& objectName, const QString& label, bool primary, QWidget* parent)
    : QAbstractButton(parent)
    , m_primary(primary)
{
    setObjectName(objectName);
    setText(label);
    setFont(updateFont(13, 500));
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Copied first: the action may change the button's own action.
        if (const std::function<void()> action = m_action)
            action();
    });
    // Starts with no action, so a new button is disabled until setAction gives it one.
    setAction({});
}

void UpdateButton::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setEnabled(bool(m_action));
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void UpdateButton::setUpdatePalette(const UpdatePalette& palette)
{
    m_palette = palette;
    update();
}

QSize UpdateButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The extra 1 on each side is the border: a label 60 px wide gives 60 + 2 × 15 = 90 px.
    return {metrics.horizontalAdvance(text()) + 2 * (paddingX + 1), metrics.height() + 2 * (paddingY + 1)};
}

void UpdateButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractButton::changeEvent(event);
}

void UpdateButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QColor fill = m_primary ? m_palette.accentColor : m_palette.cardFill;
    const QColor border = m_primary ? m_palette.accentColor : m_palette.lineColor;
    const QColor label = m_primary ? QColor::fromRgba(0xFFFFFFFF) : m_palette.textColor;

    // Insetting by half a pixel puts the 1 px border on whole pixels instead of spreading it
    // across two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    if (hasFocus()) {
        painter.setPen(QPen(m_primary ? label : m_palette.accentColor, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    painter.setPen(label);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace quillane
