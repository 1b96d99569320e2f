#pragma once
// Driving the tables and menus of a screen under test.

#include "kit/Menu.h"
#include "kit/Navigator.h"
#include "kit/Table.h"
#include "console/ui/admin/TypeText.h"
#include "support/Wait.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QTest>

namespace quillane::test {

// Clicks the row of `key` as the pointer does.
inline void clickRow(VelmoraTableView* table, const QString& key, Qt::MouseButton button = Qt::LeftButton)
{
    const QRect row = table->rowRect(key);
    ASSERT_FALSE(row.isEmpty()) << "no row " << key.toStdString();
    const QPoint at = table->viewport()->mapFrom(table, row.center());
    if (button == Qt::RightButton) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &menu);
        return;
    }
    QTest::mouseClick(table->viewport(), button, {}, at);
}

// The open menu's panel on top of `navigator`, or null.
inline VelmoraMenuPanel* openMenu(VelmoraNavigator* navigator)
{
    VelmoraRoute* top = navigator ? navigator->top() : nullptr;
    if (!top || top->isClosing())
        return nullptr;
    return top->findChild<VelmoraMenuPanel*>();
}

// Clicks the entry labelled `label` of the open menu.
inline void chooseMenuItem(VelmoraMenuPanel* panel, const QString& label)
{
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < panel->items().size(); ++i) {
        if (panel->items()[i].label == label) {
            QTest::mouseClick(panel, Qt::LeftButton, {}, panel->itemRect(i).center());
            return;
        }
    }
    ADD_FAILURE() << "no menu entry " << label.toStdString();
}

} // namespace quillane::test
