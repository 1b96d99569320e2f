#pragma once
// The activity indicator: eight fading spokes that turn while shown.
// `VelmoraSpinner` is the list family's small one (radius 9); buttons and
// the empty state draw the same indicator at their own radius.

#include "kit/Theme.h"

#include <QWidget>

#include <optional>

namespace quillane {

class VelmoraActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit VelmoraActivityIndicator(qreal radius, QWidget* parent = nullptr);

    qreal radius() const { return m_radius; }
    // The spokes' colour; `textSecondary` unless set.
    void setColor(std::optional<QColor> color);

    QSize sizeHint() const override;

    // Draws the indicator centred on `centre` at the current phase of the
    // shared animation clock.
    static void paint(QPainter& painter, QPointF centre, qreal radius, const QColor& color);

    // Calls `widget->update()` on every animation frame while `active`;
    // used by widgets that paint an indicator inside themselves.
    static void animate(QWidget* widget, bool active);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal m_radius;
    std::optional<QColor> m_color;
};

class VelmoraSpinner : public VelmoraActivityIndicator {
    Q_OBJECT
public:
    explicit VelmoraSpinner(QWidget* parent = nullptr) : VelmoraActivityIndicator(tokens::size::listSpinner, parent) {}
};

} // namespace quillane
