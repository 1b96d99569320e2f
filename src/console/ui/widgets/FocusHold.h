#pragma once
// Keeps the keyboard focus where the user had it while a form is disabled
// for a wait (a save, a move, an export).
//
// Disabling the focused control makes the toolkit hand the focus to the
// next tab stop: one in another pane (the sidebar), or one that a scroll
// area around the form then scrolls to. `hold` parks the focus on the form
// itself first, which scrolls nothing; `release` gives it back to the
// control it came from, once that can take it again and unless the user
// has put the focus elsewhere meanwhile.

#include <QPointer>
#include <QWidget>

namespace quillane {

class FocusHold {
public:
    explicit FocusHold(QWidget* form) : m_form(form) {}

    void hold();
    void release();
    bool holding() const { return !m_held.isNull(); }

private:
    QPointer<QWidget> m_form;
    QPointer<QWidget> m_held;
};

} // namespace quillane
