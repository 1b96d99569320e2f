/*
 * Paints the diff held by the PublishStore as one block per change: a heading with the object's
 * type, id and kind, above a rounded box that holds one line per field change (name, before value,
 * arrow, after value). layoutChanges computes every block's top into m_tops, plus one final entry
 * for the total height, and fixes the widget's height to that total. Painting, hit testing, tool
 * tips and the accessible rectangles all take their positions from m_tops and m_metrics. sync
 * compares the store's diff revision with the one last laid out, and paintEvent calls it first so
 * a replaced diff is laid out before it is drawn. A theme change also triggers a new layout
 * because line heights come from the font.
 */
#include "console/ui/publish/DiffListing.h"

#include "console/state/PublishStore.h"
#include "console/ui/publish/DiffListingAccessible.h"
#include "console/ui/widgets/ElidedLine.h"
#include "console/ui/widgets/ServerText.h"
#include "kit/Paint.h"
#include "kit/Text.h"
#include "kit/Theme.h"
#include "kit/Tokens.h"
#include "wire/Text.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <string>
#include <string_view>

namespace quillane {

namespace {

constexpr int titleIndent = tokens::gap::sectionTitleIndent;
constexpr int titleGap = tokens::gap::sectionTitle;
constexpr int border = 1;
constexpr int inset = tokens::space::large; // line padding left and right, and where separators start
constexpr int linePadding = tokens::space::small; // above and below a line's text
// Pixel width of the field-name column; sizeHint asks for three times this width.
constexpr int fieldColumn = 160;
constexpr int gap = tokens::space::regular;
constexpr int sectionGap = tokens::screen::sectionGap; // under each box
constexpr qreal radius = tokens::radius::section;

const QString arrow = QStringLiteral("→");
const QString noFieldChanges = QStringLiteral("No field changes.");

const char* kindWord(int kind)
{
    // Any kind other than added or removed, including an unknown value, reads as "changed".
    switch (kind) {
    case cv1::CHANGE_KIND_ADDED:
        return "added";
    case cv1::CHANGE_KIND_REMOVED:
        return "removed";
    default:
        return "changed";
    }
}

// The heading of a change: its object's type and id, each an isolated run
// with its direction controls marked, in the listing's own words.
std::string title(const cv1::ObjectChange& change)
{
    return isolatedUtf8(markedControlsUtf8(change.object_type())) + ' '
           + isolatedUtf8(markedControlsUtf8(change.object_id())) + "  (" + kindWord(change.kind()) + ')';
}

std::string_view value(const std::string& v)
{
    // An empty value shows as "(empty)" so a cleared field stays visible. The view points into v,
    // so v must outlive it.
    return v.empty() ? std::string_view("(empty)") : std::string_view(v);
}

// A field's name or value, whole, as an isolated run with its direction
// controls marked.
QString part(std::string_view text)
{
    return isolate(markedControls(qs(text)));
}

// A field line as one text, its values whole: its tool tip, and what
// assistive tools read of it.
QString lineText(const cv1::FieldChange& field)
{
    return part(field.field()) + QStringLiteral(": ") + part(value(field.before())) + QLatin1Char(' ') + arrow
           + QLatin1Char(' ') + part(value(field.after()));
}

int lineCount(const cv1::ObjectChange& change)
{
    // A change with no fields still takes one line, which holds "No field changes.".
    return std::max(1, change.fields_size());
}

// Where the parts of a field line sit, across a box of `width`.
struct LineColumns {
    int name, before, arrow, after, valueWidth;
};

LineColumns columns(int width, int arrowWidth)
{
    const int left = border + inset;
    // The width left after borders, insets, the name column, three gaps and the arrow is shared
    // equally by the two value columns; it is clamped at zero so a narrow widget gets empty
    // columns, not negative ones. For example, a width of 600 with an inset and gap of 10 and an
    // arrow of 14 gives 600-2-20-160-30-14 = 374, so each value column is 187 px.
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
    DiffListingAccessible::install();
    VelmoraTheme::follow(this, [this] {
        layoutChanges();
        update();
    });
    layoutChanges();
}

DiffListing::~DiffListing()
{
    m_life.end();
}

const google::protobuf::RepeatedPtrField<cv1::ObjectChange>& DiffListing::changes() const
{
    if (m_store && m_store->diff())
        return m_store->diff()->changes();
    return cv1::DiffResponse::default_instance().changes();
}

void DiffListing::sync()
{
    if (m_store && m_store->diffRevision() != m_revision) {
        layoutChanges();
        DiffListingAccessible::changesReplaced(this);
    }
}

void DiffListing::layoutChanges()
{
    // The laid-out revision is recorded so sync skips the layout until the store's diff changes.
    m_revision = m_store ? m_store->diffRevision() : 0;
    const VelmoraTextStyle body = VelmoraText::body(this);
    m_metrics = {.title = body.lineHeightPx(),
                 .line = 2 * linePadding + body.lineHeightPx(),
                 .arrow = QFontMetrics(body.font).horizontalAdvance(arrow)};
    const auto& list = changes();
    // One entry more than there are changes: the last holds the total height, so changeRect can
    // read index+1 and indexAt can stop before it. With no changes m_tops is {0} and the height is
    // 0.
    m_tops.assign(size_t(list.size()) + 1, 0);
    const int fixed = m_metrics.title + titleGap + 2 * border + sectionGap;
    int top = 0;
    for (int i = 0; i < list.size(); ++i) {
        m_tops[size_t(i)] = top;
        const int lines = lineCount(list[i]);
        // For example, a change with three fields adds the fixed part, three line heights and 2 px
        // for the two separators.
        top += fixed + lines * m_metrics.line + (lines - 1); // a 1 px separator between lines
    }
    m_tops.back() = top;
    setFixedHeight(top);
    updateGeometry();
    update();
}

QSize DiffListing::sizeHint() const
{
    // back() is always valid because the constructor lays out once, which leaves at least one
    // entry.
    return {fieldColumn * 3, m_tops.back()};
}

QRect DiffListing::changeRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    // The rectangle runs from a change's top to the next change's top, so it includes the gap
    // under the box.
    return QRect(0, m_tops[size_t(index)], width(), m_tops[size_t(index) + 1] - m_tops[size_t(index)]);
}

QStringList DiffListing::texts(int index) const
{
    // Returns a flat list: the title, then either the no-field caption or four texts per field, in
    // the order they are painted.
    if (index < 0 || index >= count())
        return {};
    const cv1::ObjectChange& change = changes()[index];
    QStringList out{qs(title(change))};
    if (change.fields().empty())
        out.append(noFieldChanges);
    for (const cv1::FieldChange& field : change.fields())
        out << part(field.field()) << part(value(field.before())) << arrow << part(value(field.after()));
    return out;
}

QString DiffListing::readText(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const cv1::ObjectChange& change = changes()[index];
    QStringList lines{qs(title(change))};
    if (change.fields().empty())
        lines.append(noFieldChanges);
    for (const cv1::FieldChange& field : change.fields())
        lines.append(lineText(field));
    return lines.join(QLatin1Char('\n'));
}

int DiffListing::boxTop(int index) const
{
    // A box starts below its heading and the title gap.
    return m_tops[size_t(index)] + m_metrics.title + titleGap;
}

DiffListing::FieldLine DiffListing::fieldLine(int index, int line) const
{
    // A line outside the change's fields, which covers every line of a change with no fields,
    // gives an empty FieldLine.
    if (index < 0 || index >= count() || line < 0 || line >= changes()[index].fields_size())
        return {};
    const int y = boxTop(index) + border + line * (m_metrics.line + 1); // a 1 px separator above each but the first
    const LineColumns at = columns(width(), m_metrics.arrow);
    const auto cell = [&](int x, int w) { return QRect(x, y, w, m_metrics.line); };
    return {.name = cell(at.name, fieldColumn),
            .before = cell(at.before, at.valueWidth),
            .arrow = cell(at.arrow, m_metrics.arrow),
            .after = cell(at.after, at.valueWidth)};
}

int DiffListing::indexAt(int y) const
{
    // The last change whose top is at or above y.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    // Searching without the final total-height entry maps a y below the last change to the last
    // index. The max maps a y above the first change, or an empty list, to 0; callers check the
    // result against count().
    return std::max(0, int(after - m_tops.begin()) - 1);
}

int DiffListing::changeAt(QPoint pos) const
{
    // A point outside the widget gives -1.
    return rect().contains(pos) ? indexAt(pos.y()) : -1;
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
    // Painting starts at the change that holds the exposed top and stops at the first change whose
    // top lies below the exposed bottom, so only the changes that intersect the exposed area are
    // drawn; m_lastPainted keeps that half-open range.
    int index = indexAt(exposed.top());
    const int first = index;
    for (; index < count() && m_tops[size_t(index)] <= exposed.bottom(); ++index)
        paintChange(painter, styles, index);
    m_lastPainted = {first, index};
}

void DiffListing::paintChange(QPainter& painter, const Styles& styles, int index) const
{
    const cv1::ObjectChange& change = changes()[index];
    const VelmoraPalette& palette = VelmoraTheme::of(this);
    // Every server text is an isolated run: its letters order it alone,
    // never the listing's own words, and its direction controls show as
    // marks instead of turning it. The heading isolates and marks its type
    // and id itself; a field's name and values are each one run.
    constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter;
    const auto shown = [&](const VelmoraTextStyle& style, const QRect& r, std::string_view text) {
        painter.setFont(style.font);
        painter.setPen(style.color);
        return elidedLine(painter.fontMetrics(), text, r.width());
    };
    const auto cell = [&](const VelmoraTextStyle& style, const QRect& r, std::string_view text) {
        painter.drawText(r, flags, isolate(shown(style, r, markedControlsUtf8(text))));
    };
    const QRect heading(titleIndent, m_tops[size_t(index)], width() - titleIndent, m_metrics.title);
    // The heading is elided but not isolated again, because title already isolates and marks its
    // type and id.
    painter.drawText(heading, flags, shown(styles.heading, heading, title(change)));

    const int lines = lineCount(change);
    // The box height follows the same per-line formula as layoutChanges, without the heading, the
    // title gap and the section gap.
    const QRectF box(0, boxTop(index), width(), 2 * border + lines * m_metrics.line + (lines - 1));
    // Antialiasing is limited to the rounded box; restore keeps text and the 1 px separators
    // unaffected by it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    kitpaint::box(painter, box, radius, palette.group, palette.separator);
    painter.restore();

    if (change.fields().empty()) {
        painter.setFont(styles.caption.font);
        painter.setPen(styles.caption.color);
        const QRect line(border + inset, boxTop(index) + border, width() - 2 * (border + inset), m_metrics.line);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, noFieldChanges);
        return;
    }
    for (int i = 0; i < change.fields_size(); ++i) {
        const FieldLine at = fieldLine(index, i);
        if (i > 0)
            painter.fillRect(QRect(border + inset, at.name.top() - 1, width() - 2 * border - inset, 1),
                             palette.separator);
        const cv1::FieldChange& field = change.fields(i);
        cell(styles.caption, at.name, field.field());
        cell(styles.before, at.before, value(field.before()));
        painter.setFont(styles.arrow.font);
        painter.setPen(styles.arrow.color);
        painter.drawText(at.arrow, Qt::AlignLeft | Qt::AlignVCenter, arrow);
        cell(styles.after, at.after, value(field.after()));
    }
}

QString DiffListing::toolTipAt(QPoint pos) const
{
    const int index = changeAt(pos);
    if (index < 0 || index >= count())
        return {};
    const cv1::ObjectChange& change = changes()[index];
    const int firstLine = boxTop(index) + border;
    // Lines repeat every line height plus 1 px, so a point on a separator maps to the line above
    // it. Integer division truncates toward zero, which is why a y just above the first line is
    // rejected by the check that follows rather than by the division.
    const int line = (pos.y() - firstLine) / (m_metrics.line + 1);
    if (pos.y() < firstLine || line >= change.fields_size())
        return {};
    return lineText(change.fields(line));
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
        // The event is always consumed, so the base widget shows no tip of its own; an empty tip
        // hides any tip already shown.
        return true;
    }
    return QWidget::event(event);
}

} // namespace quillane
