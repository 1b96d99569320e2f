/*
 * Builds the sheet panel as a column of three parts: a title block, a scrolling content holder and
 * a hidden-until-needed action row, all inside a rounded bordered box. configure sets the width,
 * the texts and the scroll area's preferred content width. setContent and setActions swap children
 * through the kitchildren helpers. A flexible gap is recognised by its type, so setActions can
 * tell whether the caller placed one among the buttons.
 */
#include "kit/Sheet.h"

#include "kit/Accessible.h"
#include "kit/Children.h"
#include "kit/Paint.h"
#include "kit/PanelRoute.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillane {

namespace {

// The free space among a sheet's actions (`VelmoraSheet::flexibleGap`).
class FlexibleGap final : public QWidget {
public:
    // With an expanding width and stretch 1 in the action row, it takes all free space between the
    // actions on either side of it.
    FlexibleGap() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum); }
};

bool isFlexibleGap(const QWidget* w)
{
    return dynamic_cast<const FlexibleGap*>(w) != nullptr;
}

} // namespace

VelmoraRoute::Options velmoraSheetOptions()
{
    // Escape closes the page, and the 80 px vertical margin keeps the sheet at most the window
    // height minus 80.
    return velmoraPanelOptions(/*escapeCloses=*/true, /*verticalMargin=*/80, tokens::radius::panel);
}

VelmoraSheet::VelmoraSheet(QWidget* parent) : VelmoraSheet(Config{}, parent) {}

VelmoraSheet::VelmoraSheet(Config config, QWidget* parent)
    : QWidget(parent),
      m_header(new QWidget(this)),
      m_title(new VelmoraLabel(QString(), {VelmoraTextRole::headline}, m_header)),
      m_subtitle(new VelmoraLabel(QString(), {VelmoraTextRole::secondary}, m_header)),
      m_scroll(new VelmoraScrollArea(this)),
      m_holder(new QWidget),
      m_actionsRow(new QWidget(this)),
      m_actions(new QHBoxLayout(m_actionsRow))
{
    kitaccess::install();
    setFont(VelmoraText::body(this).font);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1); // inside the border
    column->setSpacing(0);

    auto* header = new QVBoxLayout(m_header);
    header->setContentsMargins(tokens::padding::sheetHeader);
    header->setSpacing(tokens::gap::sheetSubtitle);
    m_title->setWordWrap(true);
    m_subtitle->setWordWrap(true);
    header->addWidget(m_title);
    header->addWidget(m_subtitle);
    column->addWidget(m_header);

    auto* holder = new QVBoxLayout(m_holder);
    holder->setContentsMargins(tokens::padding::sheetContent);
    holder->setSpacing(0);
    m_scroll->setContent(m_holder);
    column->addWidget(m_scroll, 1);

    m_actions->setContentsMargins(tokens::padding::sheetActions);
    m_actions->setSpacing(tokens::gap::actions);
    column->addWidget(m_actionsRow);
    // Stays hidden until setActions receives a non-empty list, so a sheet without buttons has no
    // empty action padding.
    m_actionsRow->hide();

    VelmoraTheme::follow(this);
    configure(config);
}

void VelmoraSheet::configure(const Config& config)
{
    m_config = config;
    setFixedWidth(config.width);
    // Two less than the sheet width, because the column keeps 1 px on each side for the border:
    // 440 gives 438.
    m_scroll->setPreferredContentWidth(config.width - 2);
    m_title->setText(config.title);
    m_subtitle->setText(config.subtitle);
    m_subtitle->setVisible(!config.subtitle.isEmpty());
}

void VelmoraSheet::setContent(QWidget* content)
{
    // The cast holds because the constructor gave m_holder exactly this QVBoxLayout.
    auto* holder = static_cast<QVBoxLayout*>(m_holder->layout());
    kitchildren::replaceOne<QWidget>(m_content, content, holder, [holder](QWidget* w) { holder->addWidget(w); });
}

QWidget* VelmoraSheet::flexibleGap()
{
    return new FlexibleGap;
}

void VelmoraSheet::setActions(const QList<QWidget*>& actions)
{
    bool hasGap = false;
    for (QWidget* w : actions)
        hasGap = hasGap || isFlexibleGap(w);
    kitchildren::replace(m_actions, m_actionWidgets, actions, [](QBoxLayout* layout, QWidget* w, int) {
        layout->addWidget(w, isFlexibleGap(w) ? 1 : 0);
    });
    // Without a gap, a leading stretch pushes every button to the right. With one, as in [Delete,
    // gap, Cancel, Save], Delete sits at the left and the other two at the right.
    if (!hasGap)
        m_actions->insertStretch(0, 1);
    m_actionsRow->setVisible(!m_actionWidgets.isEmpty());
}

void VelmoraSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    kitpaint::box(painter, QRectF(rect()), tokens::radius::panel, p.bar, p.separator);
}

} // namespace quillane
