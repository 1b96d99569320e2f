#pragma once
// A vertically scrolling area whose content always spans its width and is
// exactly as tall as that width needs (wrapped text included); it scrolls
// only when the content is taller than the area. Its size hint asks for the
// content's whole height, so a container can give it just that.
//
// An area that scrolls sideways keeps its content at least as wide as the
// content's minimum: a form narrower than its label column and its widest
// fixed control scrolls instead of squeezing its rows out of line.

#include <QPointer>
#include <QScrollArea>

namespace quillane {

class VelmoraScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit VelmoraScrollArea(QWidget* parent = nullptr);

    // The content; the area takes it over. A replaced one is deleted later.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // The width the content gets when the area is not laid out yet; 0 uses
    // the area's own width.
    void setPreferredContentWidth(int width) { m_preferredWidth = width; }

    // Off by default: the content then takes the area's width whatever it
    // needs.
    void setScrollsSideways(bool on);
    // The width at which the content shows whole without scrolling
    // sideways: its least width, the frame and a vertical scroll bar.
    int fittingWidth() const;

    // Scrolls as little as it takes to show `child` (a widget of the
    // content) whole, with `margin` around it; the content is laid out
    // first, so a child that has only just appeared is where it will show.
    void reveal(QWidget* child, int margin = 12);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeight(int width) const;
    // Sizes the content for the viewport's width; a hidden area (one not
    // shown yet, or on its way out) does it when it is shown.
    void fit();

    QPointer<QWidget> m_content;
    int m_preferredWidth = 0;
    bool m_sideways = false;
    bool m_fitWhenShown = false;
    bool m_layOutWhenShown = false;
};

} // namespace quillane
