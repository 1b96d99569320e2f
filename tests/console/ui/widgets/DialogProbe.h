/*
 * Helpers let a test find the dialog panel on top of a navigator, read its labels and buttons, and
 * press a button by its label. topDialog is the one check the others build on: waitForDialog polls
 * it, and a test can call it after pressing a button to confirm the dialog is gone.
 */
#pragma once
// Reading and answering the dialog on top of a test window's navigator.

#include "kit/Button.h"
#include "kit/Dialog.h"
#include "kit/Navigator.h"
#include "kit/Text.h"
#include "support/Wait.h"

#include <QPointer>
#include <QTest>

namespace quillane::test {

// The dialog panel on top of `navigator`, or null.
inline VelmoraDialogPanel* topDialog(VelmoraNavigator* navigator)
{
    VelmoraRoute* top = navigator ? navigator->top() : nullptr;
    // A route that is closing counts as no dialog, so a check made just after pressing a button
    // gets null rather than the panel on its way out. A top view of any other type also gives
    // null.
    return top && !top->isClosing() ? qobject_cast<VelmoraDialogPanel*>(top->view()) : nullptr;
}

inline VelmoraDialogPanel* waitForDialog(VelmoraNavigator* navigator)
{
    VelmoraDialogPanel* panel = nullptr;
    // The lambda stores each poll's result, so the panel returned is the one found by the last
    // poll. If no poll finds a panel, null is returned.
    waitUntil([&] { return (panel = topDialog(navigator)) != nullptr; });
    return panel;
}

inline QString dialogText(VelmoraDialogPanel* panel, const char* name)
{
    // Labels are found by object name, so a null panel and a missing label both read as an empty
    // string.
    auto* label = panel ? panel->findChild<VelmoraLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QString();
}

inline QStringList dialogButtons(VelmoraDialogPanel* panel)
{
    QStringList labels;
    if (panel) {
        for (VelmoraButton* b : panel->buttons())
            labels << b->label();
    }
    return labels;
}

inline void pressDialogButton(VelmoraDialogPanel* panel, const QString& label)
{
    for (VelmoraButton* b : panel->buttons()) {
        if (b->label() == label) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    // No button matched. The failure is non-fatal, so the test keeps running.
    ADD_FAILURE() << "no dialog button " << label.toStdString();
}

} // namespace quillane::test
