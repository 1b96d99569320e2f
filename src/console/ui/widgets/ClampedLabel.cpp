#include "console/ui/bundles/ClampedLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace quillane {

ClampedLabel::ClampedLabel(int maxLines, VelmoraTextRecipe recipe, QWidget* parent)
    : VelmoraLabel(QString(), recipe, parent), m_maxLines(std::max(1, maxLines))
{
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ClampedLabel::heightForWidth(int width) const
{
    const int cap = m_maxLines * fontMetrics().lineSpacing();
    return std::min(VelmoraLabel::heightForWidth(width), cap);
}

QSize ClampedLabel::sizeHint() const
{
    const QSize hint = VelmoraLabel::sizeHint();
    return {hint.width(), std::min(hint.height(), m_maxLines * fontMetrics().lineSpacing())};
}

QSize ClampedLabel::minimumSizeHint() const
{
    return {0, std::min(VelmoraLabel::minimumSizeHint().height(), m_maxLines * fontMetrics().lineSpacing())};
}

void ClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    QTextLayout layout(text(), font());
    layout.beginLayout();
    int y = 0;
    for (int line = 0; line < m_maxLines; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(area.width());
        const bool last = line == m_maxLines - 1;
        const int from = textLine.textStart();
        // The last line shown takes the rest of the text, cut with "…".
        const QString shown = last ? metrics.elidedText(text().mid(from), Qt::ElideRight, area.width())
                                   : text().mid(from, textLine.textLength());
        painter.drawText(QRect(area.left(), area.top() + y, area.width(), metrics.lineSpacing()),
                         int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, shown.trimmed());
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

} // namespace quillane
