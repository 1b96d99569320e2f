/*
 * Builds list controls around one piece, VelmoraSeparatedColumn, which stacks children with 1 px
 * spacing and paints a separator into each gap. VelmoraSection puts a column inside a bordered
 * SectionBox under a title label, and VelmoraList puts one into a scroll area; both pass
 * setChildren straight to their column. VelmoraRow lays out a title, an optional subtitle and a
 * trailing widget; its fill and click come from a VelmoraPressable. VelmoraEmpty centres an
 * optional spinner above a wrapping message. Each control takes a Config when constructed and
 * again through configure.
 */
#include "kit/List.h"

#include "kit/Accessible.h"
#include "kit/Children.h"
#include "kit/FocusRing.h"
#include "kit/Paint.h"
#include "kit/Pressable.h"
#include "kit/Spinner.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quillane {

namespace {

// Measured from the box's outer edge; the column inside the 1 px border is given 11 so the line
// starts 12 px in.
constexpr int sectionLineInset = 12;

// The section's box: `group` fill, 1 px border, children inside the border.
class SectionBox : public QWidget {
public:
    explicit SectionBox(QWidget* parent) : QWidget(parent) { VelmoraTheme::follow(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const VelmoraPalette& p = VelmoraTheme::of(this);
        kitpaint::box(painter, QRectF(rect()), tokens::radius::section, p.group, p.separator);
    }
};

} // namespace

// --- separated column ---

VelmoraSeparatedColumn::VelmoraSeparatedColumn(int lineInset, QWidget* parent)
    : QWidget(parent), m_lineInset(lineInset), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1); // the gap the line is drawn in
    VelmoraTheme::follow(this);
}

void VelmoraSeparatedColumn::setChildren(const QList<QWidget*>& children)
{
    // The lambda decides how each child is placed. A child whose horizontal policy is Fixed or
    // Maximum is centred at its own width; any other child stretches across the column.
    kitchildren::replace(m_layout, m_children, children, [](QBoxLayout* layout, QWidget* w, int) {
        // A child that cannot grow sits centred at its own width.
        const auto policy = w->sizePolicy().horizontalPolicy();
        const bool fixed = policy == QSizePolicy::Fixed || policy == QSizePolicy::Maximum;
        layout->addWidget(w, 0, fixed ? Qt::AlignHCenter : Qt::Alignment());
    });
    update();
}

// Children are held by QPointer, so one deleted elsewhere reads as null and is skipped; the lines
// are then counted only between live children.
QList<QWidget*> VelmoraSeparatedColumn::items() const
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : m_children) {
        if (w)
            out.append(w);
    }
    return out;
}

// One line per pair of neighbours, so n children give n − 1 lines. QRect::bottom() is top + height
// − 1, so + 1 is the spacing row. A child at y 0 with height 44 has bottom 43, its line lies at y
// 44, and the next child starts at 45. The width runs from the inset to the right edge, clamped to
// 0 when the column is narrower than the inset.
QList<QRect> VelmoraSeparatedColumn::separatorRects() const
{
    QList<QRect> lines;
    const QList<QWidget*> shown = items();
    for (int i = 0; i + 1 < shown.size(); ++i) {
        const int y = shown[i]->geometry().bottom() + 1;
        lines.append(QRect(m_lineInset, y, std::max(0, width() - m_lineInset), 1));
    }
    return lines;
}

void VelmoraSeparatedColumn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor line = VelmoraTheme::of(this).separator;
    for (const QRect& r : separatorRects())
        painter.fillRect(r, line);
}

// --- section ---

VelmoraSection::VelmoraSection(QWidget* parent) : VelmoraSection(Config{}, parent) {}

// The column is a child of the box, not of the section, so its separator rectangles need mapping
// through the box.
VelmoraSection::VelmoraSection(Config config, QWidget* parent)
    : QWidget(parent),
      m_title(new VelmoraLabel(QString(),
                               {VelmoraTextRole::body, VelmoraRole::textSecondary, QFont::DemiBold}, this)),
      m_box(new SectionBox(this)),
      m_column(new VelmoraSeparatedColumn(sectionLineInset - 1, m_box))
{
    // Maximum vertically: the section never grows taller than its content asks.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    // Indents the title and puts the gap between title and box below it.
    m_title->setContentsMargins(tokens::gap::sectionTitleIndent, 0, 0, tokens::gap::sectionTitle);
    outer->addWidget(m_title);
    outer->addWidget(m_box);
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(1, 1, 1, 1); // inside the border
    boxLayout->addWidget(m_column);
    // Called last, because configure uses the title label and the outer layout created above.
    configure(config);
}

void VelmoraSection::configure(const Config& config)
{
    m_config = config;
    m_title->setText(config.title);
    // The outer layout's margins are the space around the whole section, 16 px below by default.
    layout()->setContentsMargins(config.margin);
}

void VelmoraSection::setChildren(const QList<QWidget*>& children)
{
    m_column->setChildren(children);
}

QRect VelmoraSection::boxRect() const
{
    return m_box->geometry();
}

// The column reports lines in its own coordinates; mapping its origin through the box adds the
// box's position and its 1 px border.
QList<QRect> VelmoraSection::separatorRects() const
{
    QList<QRect> lines = m_column->separatorRects();
    const QPoint offset = m_column->mapTo(this, QPoint(0, 0));
    for (QRect& r : lines)
        r.translate(offset);
    return lines;
}

// --- list ---

VelmoraList::VelmoraList(QWidget* parent) : VelmoraScrollArea(parent), m_column(new VelmoraSeparatedColumn(0))
{
    setContent(m_column);
}

void VelmoraList::setChildren(const QList<QWidget*>& children)
{
    m_column->setChildren(children);
}

// --- row ---

VelmoraRow::VelmoraRow(QWidget* parent) : VelmoraRow(Config{}, parent) {}

VelmoraRow::VelmoraRow(Config config, QWidget* parent)
    : QWidget(parent),
      m_title(new VelmoraLabel(QString(), {VelmoraTextRole::body}, this)),
      m_subtitle(new VelmoraLabel(QString(), {VelmoraTextRole::caption}, this)),
      m_row(new QHBoxLayout(this)),
      m_pointer(new VelmoraPressable(this))
{
    kitaccess::install();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_row->setContentsMargins(tokens::padding::row);
    m_row->setSpacing(0);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(0);
    // Ignored horizontally, so long text never widens the row: each label takes the width it is
    // given and elides. Being transparent to the mouse, presses fall on the row instead of the
    // labels.
    for (VelmoraLabel* label : {m_title, m_subtitle}) {
        label->setElided(true);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        text->addWidget(label);
    }
    // Stretch 1 gives the text all spare width, leaving a trailing widget at its own size at the
    // right.
    m_row->addLayout(text, 1);
    VelmoraTheme::follow(this);
    // A row spans its list edge to edge: its ring lies just inside it.
    VelmoraFocusRing::attach(this, [this] {
        // Insetting by the ring's reach on every side keeps it within the row's own rectangle.
        const qreal inset = VelmoraFocusRing::reach;
        return VelmoraFocusRing::Shape{QRectF(rect()).adjusted(inset, inset, -inset, -inset), tokens::radius::rowFocusRing};
    });
    configure(std::move(config));
}

void VelmoraRow::configure(Config config)
{
    m_config = std::move(config);
    m_title->setText(m_config.title);
    m_subtitle->setText(m_config.subtitle);
    // An empty subtitle is hidden rather than shown blank, so it takes no height.
    m_subtitle->setVisible(!m_config.subtitle.isEmpty());
    // An empty onTap is passed on too; fillColor then shows no hover.
    m_pointer->setAction(m_config.onTap);
    update();
}

void VelmoraRow::setTrailing(QWidget* trailing)
{
    // A trailing widget is added after the text layout, so it sits at the right edge, vertically
    // centred.
    kitchildren::replaceOne<QWidget>(m_trailing, trailing, m_row,
                                     [this](QWidget* w) { m_row->addWidget(w, 0, Qt::AlignVCenter); });
}

// Selection wins over hover, and hover only shows on a row with onTap; a hovered selected row
// keeps the selection colour.
QColor VelmoraRow::fillColor() const
{
    const VelmoraPalette& p = VelmoraTheme::of(this);
    if (m_config.selected)
        return p.selection;
    if (m_pointer->isHovered() && m_config.onTap)
        return p.hover;
    return Qt::transparent;
}

void VelmoraRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), fillColor());
}

bool VelmoraRow::isHovered() const
{
    return m_pointer->isHovered();
}

bool VelmoraRow::isActionable() const
{
    return m_pointer->hasAction();
}

// Runs the row's action through the pressable, as a click would.
void VelmoraRow::activate()
{
    m_pointer->trigger();
}

// --- empty state ---

VelmoraEmpty::VelmoraEmpty(QWidget* parent) : VelmoraEmpty(Config{}, parent) {}

VelmoraEmpty::VelmoraEmpty(Config config, QWidget* parent)
    : QWidget(parent),
      m_indicator(new VelmoraActivityIndicator(tokens::size::emptySpinner, this)),
      m_gap(new QWidget(this)),
      m_message(new VelmoraLabel(QString(), {VelmoraTextRole::secondary}, this))
{
    // Equal stretches above and below centre the spinner and message vertically.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(m_indicator, 0, Qt::AlignHCenter);
    // The gap is shown and hidden with the spinner, so a message alone is centred without a
    // leftover space above it.
    m_gap->setFixedHeight(tokens::gap::empty);
    column->addWidget(m_gap);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    column->addStretch(1);
    configure(config);
}

void VelmoraEmpty::configure(const Config& config)
{
    m_config = config;
    m_indicator->setVisible(config.busy);
    m_gap->setVisible(config.busy);
    m_message->setText(config.message);
}

} // namespace quillane
