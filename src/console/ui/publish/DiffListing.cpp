#include "console/ui/publish/DiffListing.h"

#include "console/state/PublishStore.h"
#include "kit/Paint.h"
#include "kit/Text.h"
#include "kit/Theme.h"
#include "wire/Text.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

namespace quillane {

namespace {

constexpr int titleIndent = 4;
constexpr int titleGap = 6;
constexpr int border = 1;
constexpr int inset = 12;         // line padding left and right, and where separators start
constexpr int linePadding = 6;    // above and below a line's text
constexpr int fieldColumn = 160;
constexpr int gap = 8;
constexpr int sectionGap = 16;    // under each box
constexpr qreal radius = 8;

const QString arrow = QStringLiteral("→");

QString kindWord(int kind)
{
    switch (kind) {
    case cv1::CHANGE_KIND_ADDED:
        return QStringLiteral("added");
    case cv1::CHANGE_KIND_REMOVED:
        return QStringLiteral("removed");
    default:
        return QStringLiteral("changed");
    }
}

QString title(const cv1::ObjectChange& change)
{
    return qs(change.object_type()) + QLatin1Char(' ') + qs(change.object_id()) + QStringLiteral("  (")
           + kindWord(change.kind()) + QLatin1Char(')');
}

QString value(const std::string& v)
{
    return v.empty() ? QStringLiteral("(empty)") : qs(v);
}

int lineCount(const cv1::ObjectChange& change)
{
    return std::max(1, change.fields_size());
}

// Where the parts of a field line sit, across a box of `width`.
struct LineColumns {
    int name, before, arrow, after, valueWidth;
};

LineColumns columns(int width, int arrowWidth)
{
    const int left = border + inset;
    const int rest = std::max(0, width - 2 * border - 2 * inset - fieldColumn - 3 * gap - arrowWidth);
    const int valueWidth = rest / 2;
    const int before = left + fieldColumn + gap;
    const int arrowX = before + valueWidth + gap;
    return {left, before, arrowX, arrowX + arrowWidth + gap, valueWidth};
}

} // namespace

DiffListing::DiffListing(PublishStore* store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("diff-changes"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    VelmoraTheme::follow(this, [this] {
        layoutChanges();
        update();
    });
    layoutChanges();
}

const google::protobuf::RepeatedPtrField<cv1::ObjectChange>& DiffListing::changes() const
{
    if (m_store && m_store->diff())
        return m_store->diff()->changes();
    return cv1::DiffResponse::default_instance().changes();
}

void DiffListing::sync()
{
    if (m_store && m_store->diffRevision() != m_revision)
        layoutChanges();
}

void DiffListing::layoutChanges()
{
    m_revision = m_store ? m_store->diffRevision() : 0;
    const VelmoraTextStyle body = VelmoraText::body(this);
    m_metrics = {.title = body.lineHeightPx(),
                 .line = 2 * linePadding + body.lineHeightPx(),
                 .arrow = QFontMetrics(body.font).horizontalAdvance(arrow)};
    const auto& list = changes();
    m_tops.assign(size_t(list.size()) + 1, 0);
    const int fixed = m_metrics.title + titleGap + 2 * border + sectionGap;
    int top = 0;
    for (int i = 0; i < list.size(); ++i) {
        m_tops[size_t(i)] = top;
        const int lines = lineCount(list[i]);
        top += fixed + lines * m_metrics.line + (lines - 1); // a 1 px separator between lines
    }
    m_tops.back() = top;
    setFixedHeight(top);
    updateGeometry();
    update();
}

QSize DiffListing::sizeHint() const
{
    return {fieldColumn * 3, m_tops.back()};
}

QRect DiffListing::changeRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return QRect(0, m_tops[size_t(index)], width(), m_tops[size_t(index) + 1] - m_tops[size_t(index)]);
}

QStringList DiffListing::texts(int index) const
{
    const auto& list = changes();
    if (index < 0 || index >= list.size())
        return {};
    const cv1::ObjectChange& change = list[index];
    QStringList out{title(change)};
    if (change.fields().empty())
        out.append(QStringLiteral("No field changes."));
    for (const cv1::FieldChange& field : change.fields())
        out << qs(field.field()) << value(field.before()) << arrow << value(field.after());
    return out;
}

int DiffListing::indexAt(int y) const
{
    // The last change whose top is at or above y.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    return std::max(0, int(after - m_tops.begin()) - 1);
}

void DiffListing::paintEvent(QPaintEvent* event)
{
    // A diff replaced since the last layout is laid out before it is drawn.
    sync();
    QPainter painter(this);
    const Styles styles{.heading = VelmoraText::body(this, VelmoraRole::textSecondary, QFont::DemiBold),
                        .caption = VelmoraText::caption(this),
                        .before = VelmoraText::body(this, VelmoraRole::danger),
                        .after = VelmoraText::body(this, VelmoraRole::success),
                        .arrow = VelmoraText::secondary(this)};
    const QRect exposed = event->rect();
    int index = indexAt(exposed.top());
    const int first = index;
    for (; index < count() && m_tops[size_t(index)] <= exposed.bottom(); ++index)
        paintChange(painter, styles, index, width());
    m_lastPainted = {first, index};
}

void DiffListing::paintChange(QPainter& painter, const Styles& styles, int index, int width) const
{
    const cv1::ObjectChange& change = changes()[index];
    const VelmoraPalette& palette = VelmoraTheme::of(this);
    const int top = m_tops[size_t(index)];

    painter.setFont(styles.heading.font);
    painter.setPen(styles.heading.color);
    const QRect titleRect(titleIndent, top, width - titleIndent, m_metrics.title);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(title(change), Qt::ElideRight, titleRect.width()));

    const int boxTop = top + m_metrics.title + titleGap;
    const int lines = lineCount(change);
    const int boxHeight = 2 * border + lines * m_metrics.line + (lines - 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    kitpaint::box(painter, QRectF(0, boxTop, width, boxHeight), radius, palette.group, palette.separator);
    painter.restore();

    if (change.fields().empty()) {
        painter.setFont(styles.caption.font);
        painter.setPen(styles.caption.color);
        painter.drawText(QRect(border + inset, boxTop + border, width - 2 * (border + inset), m_metrics.line),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("No field changes."));
        return;
    }
    const LineColumns at = columns(width, m_metrics.arrow);
    const auto cell = [&](const VelmoraTextStyle& style, int x, int w, int y, const QString& text) {
        painter.setFont(style.font);
        painter.setPen(style.color);
        painter.drawText(QRect(x, y, w, m_metrics.line), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, w));
    };
    int y = boxTop + border;
    for (int i = 0; i < change.fields_size(); ++i) {
        if (i > 0) {
            painter.fillRect(QRect(border + inset, y, width - 2 * border - inset, 1), palette.separator);
            ++y;
        }
        const cv1::FieldChange& field = change.fields(i);
        cell(styles.caption, at.name, fieldColumn, y, qs(field.field()));
        cell(styles.before, at.before, at.valueWidth, y, value(field.before()));
        cell(styles.arrow, at.arrow, m_metrics.arrow, y, arrow);
        cell(styles.after, at.after, at.valueWidth, y, value(field.after()));
        y += m_metrics.line;
    }
}

QString DiffListing::toolTipAt(QPoint pos) const
{
    const int index = indexAt(pos.y());
    if (index >= count())
        return {};
    const cv1::ObjectChange& change = changes()[index];
    const int boxTop = m_tops[size_t(index)] + m_metrics.title + titleGap + border;
    const int line = (pos.y() - boxTop) / (m_metrics.line + 1);
    if (pos.y() < boxTop || line >= change.fields_size())
        return {};
    const cv1::FieldChange& field = change.fields(line);
    return qs(field.field()) + QStringLiteral(": ") + value(field.before()) + QLatin1Char(' ') + arrow
           + QLatin1Char(' ') + value(field.after());
}

bool DiffListing::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        // Converted from plain text: a value is the server's, never markup.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap), this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace quillane
