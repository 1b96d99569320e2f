/*
 * Builds a screen frame in two widgets. The navigation bar is a fixed-height row: a leading group
 * of widgets, a stretching title block that centres an elided title over an optional subtitle, and
 * a trailing group, all painted over the bar colour with a bottom separator. The scaffold is a
 * zero-margin column that keeps the nav bar on top and gives the body all the height left,
 * painting a themed background behind both. Both follow the theme and can be reconfigured after
 * construction.
 */
#include "kit/Scaffold.h"

#include "kit/Children.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillane {

namespace {

constexpr int titlePx = 14;

} // namespace

// --- navigation bar ---

VelmoraNavBar::VelmoraNavBar(QWidget* parent) : VelmoraNavBar(Config{}, parent) {}

VelmoraNavBar::VelmoraNavBar(Config config, QWidget* parent)
    : QWidget(parent),
      m_leading(new QHBoxLayout),
      m_trailing(new QHBoxLayout),
      m_title(new VelmoraLabel(QString(), {VelmoraTextRole::body, {}, QFont::DemiBold, titlePx}, this)),
      m_subtitle(new VelmoraLabel(QString(), {VelmoraTextRole::caption}, this))
{
    // Fixed height with expanding width, so a column never gives the bar more or less than
    // barHeight.
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The bottom separator is drawn inside the 46 px.
    row->setContentsMargins(tokens::padding::navBar, 0, tokens::padding::navBar, 1);
    row->setSpacing(0);
    // The side groups add no gaps of their own: setLeading and setTrailing insert every gap
    // themselves.
    for (QHBoxLayout* side : {m_leading, m_trailing}) {
        side->setContentsMargins(0, 0, 0, 0);
        side->setSpacing(0);
    }

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setContentsMargins(0, 0, 0, 0);
    titleBlock->setSpacing(0);
    // Stretches above and below centre the title and subtitle vertically, whether or not the
    // subtitle shows.
    titleBlock->addStretch(1);
    m_title->setElided(true);
    m_subtitle->setElided(true);
    // An ignored horizontal policy keeps a long title from widening the bar; the labels take
    // whatever width is left and elide.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleBlock->addWidget(m_title);
    titleBlock->addWidget(m_subtitle);
    titleBlock->addStretch(1);

    row->addLayout(m_leading);
    row->addLayout(titleBlock, 1);
    row->addLayout(m_trailing);
    VelmoraTheme::follow(this);
    // Runs last so the labels it fills already exist and sit in the layout.
    configure(config);
}

void VelmoraNavBar::configure(const Config& config)
{
    m_config = config;
    m_title->setText(config.title);
    m_subtitle->setText(config.subtitle);
    // Hiding an empty subtitle lets the stretches centre the title alone.
    m_subtitle->setVisible(!config.subtitle.isEmpty());
}

void VelmoraNavBar::setLeading(const QList<QWidget*>& widgets)
{
    kitchildren::replace(m_leading, m_leadingWidgets, widgets, [](QBoxLayout* layout, QWidget* w, int) {
        // Each leading widget is followed by a gap, so the last gap separates the group from the
        // title.
        layout->addWidget(w, 0, Qt::AlignVCenter);
        layout->addSpacing(tokens::gap::navBar);
    });
}

void VelmoraNavBar::setTrailing(const QList<QWidget*>& widgets)
{
    kitchildren::replace(m_trailing, m_trailingWidgets, widgets, [](QBoxLayout* layout, QWidget* w, int) {
        // Each trailing widget is preceded by a gap, mirroring the leading side so the title keeps
        // a gap on both sides.
        layout->addSpacing(tokens::gap::navBar);
        layout->addWidget(w, 0, Qt::AlignVCenter);
    });
}

void VelmoraNavBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    painter.fillRect(rect(), p.bar);
    // The separator is the bar's own bottom pixel row, which the row layout's 1 px bottom margin
    // keeps clear of children.
    painter.fillRect(QRect(0, QWidget::height() - 1, width(), 1), p.separator);
}

// --- scaffold ---

VelmoraScaffold::VelmoraScaffold(QWidget* parent) : VelmoraScaffold(Config{}, parent) {}

VelmoraScaffold::VelmoraScaffold(Config config, QWidget* parent)
    : QWidget(parent), m_config(config), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    setFont(VelmoraText::body(this).font);
    VelmoraTheme::follow(this);
}

void VelmoraScaffold::configure(const Config& config)
{
    m_config = config;
    update();
}

void VelmoraScaffold::setNavBar(VelmoraNavBar* navBar)
{
    // Inserting at index 0 keeps the nav bar above the body even when the body was set first.
    kitchildren::replaceOne<VelmoraNavBar>(m_navBar, navBar, m_column,
                                           [this](VelmoraNavBar* w) { m_column->insertWidget(0, w); });
}

void VelmoraScaffold::setBody(QWidget* body)
{
    // Stretch 1 gives the body all the height the nav bar does not take.
    kitchildren::replaceOne<QWidget>(m_body, body, m_column, [this](QWidget* w) { m_column->addWidget(w, 1); });
}

void VelmoraScaffold::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // With no background role configured, the fill uses the `content` role.
    painter.fillRect(rect(), VelmoraTheme::of(this).color(m_config.background.value_or(VelmoraRole::content)));
}

} // namespace quillane
