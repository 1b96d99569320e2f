#include "console/ui/widgets/ClampedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace quillane {

namespace {

// No glyph of the kit's text styles is narrower than this many pixels, so a
// line of w pixels holds at most w / 2 + 1 characters.
constexpr int narrowestGlyph = 2;

// Layouts may ask for the height at any width (a row of all their items in
// one line); lines are never laid out wider than this, so that such a
// question does not lay out the whole text.
constexpr int widestLine = 4096;

int lineWidthFor(int width)
{
    return std::clamp(width, 1, widestLine);
}

// Widths the size hint offers when nothing else decides: about a line of a
// form's caption.
constexpr int preferredChars = 60;

constexpr qsizetype maxCountedWidths = 16;

// Characters past a line's end that may still decide where it breaks.
constexpr qsizetype breakContext = 32;

} // namespace

ClampedLabel::ClampedLabel(int maxLines, VelmoraTextRecipe recipe, QWidget* parent)
    : VelmoraLabel(QString(), recipe, parent), m_maxLines(std::max(1, maxLines))
{
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {

qsizetype shownLength(int maxLines, int width)
{
    return qsizetype(std::max(1, maxLines)) * (lineWidthFor(width) / narrowestGlyph + 1) + 1;
}

} // namespace

qsizetype ClampedLabel::mostShown(int maxLines)
{
    return shownLength(maxLines, widestLine);
}

QString ClampedLabel::shownPart(int width) const
{
    const qsizetype bound = shownLength(m_maxLines, width);
    QString part = text().left(bound);
    part.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return part;
}

const ClampedLabel::Lines& ClampedLabel::linesAt(int width) const
{
    const QString current = text();
    if (!current.isSharedWith(m_countedText)) {
        if (current != m_countedText)
            m_lines.clear();
        m_countedText = current;
    }
    // Widths come and go as the window is resized: only the recent ones.
    if (m_lines.size() > maxCountedWidths)
        m_lines.clear();
    auto known = m_lines.constFind(width);
    if (known == m_lines.cend())
        known = m_lines.insert(width, layOutLines(width));
    return *known;
}

ClampedLabel::Lines ClampedLabel::layOutLines(int width) const
{
    if (text().isEmpty())
        return {};
    const QString shown = shownPart(width);
    // Laying out costs what the text is long, and the bound above holds for
    // the narrowest glyphs: text of twice the average width is tried
    // first. Its lines are the whole text's when they stop well before its
    // end; otherwise the whole bound is laid out.
    const qsizetype tried = qsizetype(m_maxLines) * 2 * (lineWidthFor(width) / std::max(1, fontMetrics().averageCharWidth()) + 1) + breakContext;
    if (tried < shown.size()) {
        Lines lines = layOutLines(shown.left(tried), width);
        if (lines.size() == m_maxLines && lines.back().first + lines.back().second + breakContext <= tried)
            return lines;
    }
    return layOutLines(shown, width);
}

ClampedLabel::Lines ClampedLabel::layOutLines(const QString& text, int width) const
{
    Lines lines;
    QTextLayout layout(text, font());
    layout.beginLayout();
    while (lines.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidthFor(width));
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return lines;
}

int ClampedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return int(linesAt(width - margins.left() - margins.right()).size()) * fontMetrics().lineSpacing() + margins.top() +
           margins.bottom();
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    const int width = std::min(metrics.horizontalAdvance(text().left(preferredChars)),
                               preferredChars * metrics.averageCharWidth()) +
                      margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {0, (text().isEmpty() ? 0 : fontMetrics().lineSpacing()) + margins.top() + margins.bottom()};
}

void ClampedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_lines.clear();
    VelmoraLabel::changeEvent(event);
}

void ClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    const QString shown = shownPart(area.width());
    const bool cut = shown.size() < text().size();
    // The lines the layout found for the height at this width.
    const Lines& lines = linesAt(area.width());
    int y = 0;
    for (qsizetype line = 0; line < lines.size(); ++line) {
        const auto [from, length] = lines[line];
        const bool last = line == m_maxLines - 1;
        // The last line shown takes the rest of the text, up to what a line
        // can hold, cut with "…" (a rest that was left out is cut in any
        // case).
        const qsizetype lineMost = lineWidthFor(area.width()) / narrowestGlyph + 1;
        QString part = last ? shown.mid(from, lineMost) : shown.mid(from, length);
        if (last) {
            const QString whole = part;
            part = metrics.elidedText(whole, Qt::ElideRight, area.width());
            if ((cut || from + whole.size() < shown.size()) && part == whole)
                part = metrics.elidedText(whole + QChar(0x2026), Qt::ElideRight, area.width());
        }
        part.replace(QChar::LineSeparator, QLatin1Char(' '));
        painter.drawText(QRect(area.left(), area.top() + y, area.width(), metrics.lineSpacing()),
                         int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, part.trimmed());
        y += metrics.lineSpacing();
    }
}

} // namespace quillane
