#pragma once
// Hover and press of the kit's clickable controls, kept in one place.
//
// Attached to a control, it tracks whether the pointer is over it and
// whether a press is under way, repainting the control on each change. With
// an action it also runs that action on a completed click (a press and a
// release, both on the control) and on Space, Return or Enter while the
// control holds the focus, takes part in Tab traversal and shows the
// pointing hand; without one the control ignores clicks and keys.

#include <QObject>

#include <functional>

class QWidget;

namespace quillane {

class VelmoraPressable : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        hoverOnly, // the control handles press and click itself (a push button)
        tappable,  // press, click, keys, focus and cursor as above
    };

    explicit VelmoraPressable(QWidget* control, Mode mode = Mode::tappable);

    // Replaces the action; none makes the control inert.
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(m_action); }
    // Runs the action as a click does (assistive tools press this way).
    void trigger();

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovered(bool hovered);
    void setPressed(bool pressed);

    QWidget* m_control;
    Mode m_mode;
    std::function<void()> m_action;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace quillane
