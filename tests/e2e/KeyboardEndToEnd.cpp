// The keyboard alone through the console's window against the development
// server: Tab reaches every control of the sign-in page, the Channels
// screen and a sheet, in reading order, and the keys operate them.

#include "e2e/WindowEndToEnd.h"

#include "console/state/CatalogStore.h"
#include "console/state/SessionController.h"
#include "console/state/Workspace.h"
#include "console/ui/channels/ChannelsScreen.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/Table.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"
#include "support/Wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>

namespace quillane::test {
namespace {

// A control a person operates, as the kit makes them.
bool isControl(const QWidget* w)
{
    return qobject_cast<const VelmoraButton*>(w) || qobject_cast<const VelmoraSelectControl*>(w)
        || qobject_cast<const VelmoraToggle*>(w) || qobject_cast<const VelmoraSegmentedControl*>(w)
        || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const VelmoraTableView*>(w);
}

QString nameOf(const QWidget* w)
{
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (!at->objectName().isEmpty() && !at->objectName().startsWith(QLatin1String("qt_")))
            return at->objectName();
    }
    return QString::fromLatin1(w->metaObject()->className());
}

// Whether `b` comes after `a` as one reads: below it, or on the same line
// and to its right.
bool readsAfter(const QWidget* a, const QWidget* b, const QWidget* root)
{
    const QRect ra(a->mapTo(root, QPoint(0, 0)), a->size());
    const QRect rb(b->mapTo(root, QPoint(0, 0)), b->size());
    if (rb.top() >= ra.center().y() && rb.center().y() > ra.bottom())
        return true; // on a line below
    if (rb.bottom() < ra.center().y())
        return false; // on a line above
    return rb.left() >= ra.left();
}

class KeyboardEndToEndTest : public WindowEndToEndTest {
protected:
    CatalogStore& catalog() const { return app->session()->workspace()->catalog(); }

    // The enabled, shown controls inside `root`.
    static QList<QWidget*> controlsIn(QWidget* root)
    {
        QList<QWidget*> out;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (isControl(w) && w->isVisible() && w->isEnabled())
                out.append(w);
        }
        return out;
    }

    // Presses Tab from the focused widget until the focus comes back, and
    // gives the widgets inside `root` in the order they took the focus.
    static QList<QWidget*> tabThrough(QWidget* root)
    {
        QList<QWidget*> order;
        QWidget* first = QApplication::focusWidget();
        for (int i = 0; i < 400; ++i) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused)
                break;
            QTest::keyClick(focused, Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now && root->isAncestorOf(now) && !order.contains(now))
                order.append(now);
            if (now == first)
                break;
        }
        return order;
    }

    // Every control of `root` takes the focus from Tab, and in reading
    // order from the first one.
    static void expectReachedInReadingOrder(QWidget* root)
    {
        QList<QWidget*> order = tabThrough(root);
        QStringList missing;
        for (QWidget* control : controlsIn(root)) {
            const bool reached = std::any_of(order.begin(), order.end(), [control](QWidget* at) {
                return at == control || control->isAncestorOf(at);
            });
            if (!reached)
                missing << nameOf(control);
        }
        EXPECT_TRUE(missing.isEmpty()) << "not reached by Tab: " << missing.join(", ").toStdString();
        ASSERT_FALSE(order.isEmpty());
        // The walk may have started anywhere: read from the topmost, leftmost.
        qsizetype start = 0;
        for (qsizetype i = 1; i < order.size(); ++i) {
            if (!readsAfter(order[start], order[i], root) && readsAfter(order[i], order[start], root))
                start = i;
        }
        std::rotate(order.begin(), order.begin() + start, order.end());
        for (qsizetype i = 1; i < order.size(); ++i)
            EXPECT_TRUE(readsAfter(order[i - 1], order[i], root))
                << nameOf(order[i]).toStdString() << " is reached after " << nameOf(order[i - 1]).toStdString();
    }
};

TEST_F(KeyboardEndToEndTest, TabReachesEveryControlOfSignInChannelsAndASheetAndTheKeysOperateThem)
{
    openWindow();
    {
        SCOPED_TRACE("sign-in page");
        ASSERT_TRUE(waitFor([&] { return login()->userField()->lineEdit()->hasFocus(); }));
        expectReachedInReadingOrder(login());
        // Signed in with the keys alone: type, Tab, type, Tab, Space.
        QLineEdit* user = login()->userField()->lineEdit();
        user->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(user, QStringLiteral("carlo"));
        QTest::keyClick(user, Qt::Key_Tab);
        QWidget* password = QApplication::focusWidget();
        ASSERT_EQ(password, login()->passwordField()->lineEdit());
        QTest::keyClicks(password, QString::fromStdString(passwordOf("carlo")));
        QTest::keyClick(password, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), login()->submitButton());
        QTest::keyClick(login()->submitButton(), Qt::Key_Space);
        ASSERT_TRUE(waitFor(RootPage::shell));
    }
    {
        SCOPED_TRACE("channels screen");
        goTo("channels");
        auto* screen = find<ChannelsScreen>("screen-channels");
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitFor([&] { return catalog().loaded(); }));
        screen->searchField()->lineEdit()->setFocus(Qt::ShortcutFocusReason);
        ASSERT_TRUE(waitFor([&] { return screen->searchField()->lineEdit()->hasFocus(); }));
        expectReachedInReadingOrder(screen);
        // The switch toggles with Space; the select opens with it.
        auto* unbundled = find<VelmoraSwitch>("filter-unbundled");
        unbundled->setFocus(Qt::TabFocusReason);
        QTest::keyClick(unbundled, Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return catalog().filters().unbundledOnly; }));
        QTest::keyClick(unbundled, Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return !catalog().filters().unbundledOnly; }));
        auto* carriage = find<QWidget>("filter-carriage");
        carriage->setFocus(Qt::TabFocusReason);
        QTest::keyClick(carriage, Qt::Key_Space);
        ASSERT_NE(openMenu(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return navigator()->routes().isEmpty(); }));
    }
    {
        SCOPED_TRACE("new bundle sheet");
        goTo("bundles");
        auto* add = find<VelmoraButton>("bundle-new");
        ASSERT_NE(add, nullptr);
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return page() && page()->findChild<QWidget*>("bundle-id"); }));
        QWidget* sheet = page();
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget()
                                      == sheet->findChild<VelmoraTextField*>("bundle-id")->lineEdit(); }));
        expectReachedInReadingOrder(sheet);
        // Escape closes it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return navigator()->routes().isEmpty(); }));
    }
}

} // namespace
} // namespace quillane::test
