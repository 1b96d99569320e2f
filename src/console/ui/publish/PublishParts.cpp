/*
 * Small builders shared by the publish screens that return new widgets for the caller to place:
 * wrapping labels, banners, horizontal and vertical boxes, padded wrappers, a bordered box and a
 * pressable row with a focus ring. drop and bannerIf help swap parts in and out when a screen
 * refreshes. TabFrame lays a tab out as a padded scroll area holding its parts, and shows a
 * waiting placeholder in its place until parts are ready.
 */
#include "console/ui/publish/PublishParts.h"

#include "console/state/PublishStore.h"
#include "console/ui/widgets/ServerText.h"
#include "kit/FocusRing.h"
#include "kit/List.h"
#include "kit/Pressable.h"
#include "kit/ScrollArea.h"
#include "kit/Tokens.h"
#include "wire/Text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillane::publish {

namespace {

constexpr int padding = tokens::screen::publishPadding;

} // namespace

VelmoraLabel* text(const QString& value, VelmoraTextRecipe recipe, const QString& name)
{
    auto* label = new VelmoraLabel(value, recipe);
    // Labels always wrap; an empty name leaves the object name unset.
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

VelmoraTextRecipe semibold(std::optional<VelmoraRole> color)
{
    // Body text at weight 600, with the colour left to the recipe when none is given.
    return VelmoraTextRecipe(VelmoraTextRole::body, color, 600);
}

VelmoraBanner* banner(const QString& value, VelmoraTone tone, const QString& name)
{
    auto* b = new VelmoraBanner({.text = value, .tone = tone});
    if (!name.isEmpty())
        b->setObjectName(name);
    return b;
}

QWidget* row(const QList<QWidget*>& widgets, int stretchIndex, int spacing)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (int i = 0; i < widgets.size(); ++i)
        layout->addWidget(widgets[i], i == stretchIndex ? 1 : 0);
    // A negative index instead adds a trailing stretch, packing every widget to the left.
    if (stretchIndex < 0)
        layout->addStretch(1);
    return line;
}

QWidget* column(const QList<QWidget*>& widgets, int spacing, QMargins margins)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return box;
}

QWidget* padded(QWidget* widget, QMargins margins)
{
    return column({widget}, 0, margins);
}

BorderBox::BorderBox()
{
    auto* layout = new QVBoxLayout(this);
    // The 1 px margins leave room for the border drawn in paintEvent, so children never paint over
    // it.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    VelmoraTheme::follow(this);
}

void BorderBox::add(QWidget* widget)
{
    // The constructor installs a QVBoxLayout, which is what makes this cast hold.
    static_cast<QVBoxLayout*>(layout())->addWidget(widget);
}

void BorderBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(VelmoraTheme::of(this).separator);
    // The half-pixel inset keeps the 1 px antialiased line on whole pixels inside the widget's
    // rect.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tokens::radius::section,
                            tokens::radius::section);
}

QWidget* pressableRow(std::function<void()> action)
{
    auto* row = new QWidget;
    (new VelmoraPressable(row))->setAction(std::move(action));
    VelmoraFocusRing::attach(row, [row] {
        // The ring shape is computed from the row's current rect on each query, inset by the
        // ring's reach so it stays inside the row.
        constexpr qreal inset = VelmoraFocusRing::reach;
        return VelmoraFocusRing::Shape{QRectF(row->rect()).adjusted(inset, inset, -inset, -inset),
                                       tokens::radius::rowFocusRing};
    });
    return row;
}

QStringList names(const google::protobuf::RepeatedPtrField<std::string>& list)
{
    QStringList out;
    out.reserve(list.size());
    for (const std::string& name : list)
        out.append(isolatedName(name));
    return out;
}

void drop(QWidget* widget)
{
    if (!widget)
        return;
    // Hiding and unparenting take the widget out of its layout and view at once, while deleteLater
    // defers the deletion itself to the event loop.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

VelmoraBanner* bannerIf(const std::optional<QString>& value, QPointer<VelmoraBanner>& slot, VelmoraTone tone,
                        const QString& name)
{
    // partIf decides from has_value whether a banner is shown, with slot and a factory for a blank
    // one; the shown banner is then configured with the current text, and when none is shown null
    // is returned and value is never read.
    VelmoraBanner* shown = partIf(value.has_value(), slot, [&] { return banner(QString(), tone, name); });
    if (shown)
        shown->configure({.text = *value, .tone = tone});
    return shown;
}

TabFrame::TabFrame(QWidget* owner)
{
    m_layout = new QVBoxLayout(owner);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new VelmoraScrollArea;
    m_partsBox = new QWidget;
    m_parts = new QVBoxLayout(m_partsBox);
    m_parts->setContentsMargins(0, 0, 0, 0);
    m_parts->setSpacing(tokens::screen::partGap);
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(padding, padding, padding, padding);
    outer->setSpacing(0);
    outer->addWidget(m_partsBox);
    // The stretch below the parts box keeps parts at the top when they are shorter than the view.
    outer->addStretch(1);
    m_scroll->setContent(content);
    m_layout->addWidget(m_scroll);
}

void TabFrame::showWaiting(const PublishStore* store, const QString& waiting)
{
    // A store error replaces the waiting text and stops the busy state; without a store the
    // waiting text always shows.
    const auto& error = store ? store->error() : std::nullopt;
    const QString message = error ? error->message() : waiting;
    if (!m_empty) {
        // Made on first need: the export tab never shows one. It takes the
        // whole tab and centres its column itself: squeezed to its own
        // size hint, a wrapped message got less height than its lines.
        m_empty = new VelmoraEmpty;
        m_empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_placeholderBox = m_empty;
        // Inserted at index 0 with stretch 1, so it sits ahead of the scroll area and fills the
        // tab.
        m_layout->insertWidget(0, m_placeholderBox, 1);
    }
    m_empty->configure({.message = message, .busy = !error});
    // The scroll area and the placeholder are swapped here, so the two are never shown together.
    m_scroll->hide();
    m_placeholderBox->show();
}

void TabFrame::showParts(const QList<QWidget*>& parts)
{
    kitchildren::replace(m_parts, m_held, parts);
    // The placeholder is hidden only if it was ever made.
    if (m_placeholderBox)
        m_placeholderBox->hide();
    m_scroll->show();
}

void TabFrame::hideParts()
{
    m_scroll->hide();
    if (m_placeholderBox)
        m_placeholderBox->hide();
}

} // namespace quillane::publish
