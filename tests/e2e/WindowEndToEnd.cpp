/*
 * Drives the console's real window for end-to-end tests: openWindow starts the console through the
 * base fixture, puts a ConsoleApp inside a QMainWindow and waits for the sign-in page, and the
 * helpers then act as a user would through Qt's test events (typing, clicks, keys, menus, the
 * sidebar). Helpers that find a page read the app's root or the navigator's top route and return
 * null when there is no app, the page is of another type or the route is closing. Every wait polls
 * through waitUntil for e2eWaitMs. Route transitions are overridden with 0 for the fixture's whole
 * life.
 */
#include "e2e/WindowEndToEnd.h"

#include "console/state/Navigation.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/Sidebar.h"
#include "kit/Table.h"
#include "kit/TextField.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace quillane::test {

WindowEndToEndTest::WindowEndToEndTest(const std::function<void(devserver::DevServer::Config&)>& adjust)
    : EndToEndTest(adjust)
{
    VelmoraRoute::setTransitionOverride(0);
}

WindowEndToEndTest::~WindowEndToEndTest()
{
    // Events are pumped after the window is gone so work queued by its teardown runs before the
    // transition override is cleared.
    window.reset(); // the root before the controller the fixture owns
    pumpEvents();
    VelmoraRoute::setTransitionOverride(std::nullopt);
}

void WindowEndToEndTest::openWindow()
{
    SessionController* controller = startConsole();
    ASSERT_TRUE(controller);
    // The first size matches the tour's first window size; zero margins let the app fill the
    // window.
    window = std::make_unique<QMainWindow>();
    window->resize(1320, 820);
    auto* content = new QWidget;
    content->setLayout(new QVBoxLayout);
    content->layout()->setContentsMargins(0, 0, 0, 0);
    window->setCentralWidget(content);
    // The app is parented to the content widget, so the window owns it and `app` is a plain
    // pointer into it.
    app = new ConsoleApp(controller, content);
    content->layout()->addWidget(app);
    window->show();
    window->activateWindow();
    // The window must be active before typing, or key clicks may not reach the focused field.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(waitFor(RootPage::signIn));
}

void WindowEndToEndTest::signInThroughTheScreen(const QString& user, const QString& password)
{
    ASSERT_NE(login(), nullptr);
    type(login()->userField(), user);
    type(login()->passwordField(), password);
    QTest::mouseClick(login()->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor(RootPage::shell)) << "signing in as " << user.toStdString();
}

void WindowEndToEndTest::signInThroughTheScreen(const std::string& user)
{
    // The password comes from the development server's account list through passwordOf.
    signInThroughTheScreen(QString::fromStdString(user), QString::fromStdString(passwordOf(user)));
}

bool WindowEndToEndTest::waitFor(RootPage page) const
{
    // `app` is checked inside the condition because it is null until openWindow has built it.
    return waitUntil([&] { return app && app->root()->page() == page; }, e2eWaitMs);
}

bool WindowEndToEndTest::waitFor(const std::function<bool()>& condition) const
{
    return waitUntil(condition, e2eWaitMs);
}

LoginScreen* WindowEndToEndTest::login() const
{
    return app ? qobject_cast<LoginScreen*>(app->root()->currentPage()) : nullptr;
}

Shell* WindowEndToEndTest::shell() const
{
    return app ? qobject_cast<Shell*>(app->root()->currentPage()) : nullptr;
}

QWidget* WindowEndToEndTest::page() const
{
    // A closing route yields null, so a wait for the next page never matches the view that is
    // leaving.
    VelmoraRoute* top = navigator()->top();
    return top && !top->isClosing() ? top->view() : nullptr;
}

void WindowEndToEndTest::type(VelmoraTextField* field, const QString& text)
{
    // Focusing, selecting all and pressing Delete clears what the field held, so typing "sofia"
    // over "olivia" leaves "sofia", not "oliviasofia"; keyClicks then sends one key event per
    // character.
    ASSERT_NE(field, nullptr);
    field->lineEdit()->setFocus(Qt::MouseFocusReason);
    field->lineEdit()->selectAll();
    QTest::keyClick(field->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(field->lineEdit(), text);
}

void WindowEndToEndTest::click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
}

void WindowEndToEndTest::rightClick(QWidget* widget, QPoint at) const
{
    ASSERT_NE(widget, nullptr);
    // The click is sent to the native window at the widget's point mapped into window coordinates,
    // so it enters as a window-level mouse event.
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint inWindow = widget->mapTo(window.get(), at);
    QTest::mouseClick(handle, Qt::RightButton, {}, inWindow);
}

void WindowEndToEndTest::clickRow(VelmoraTableView* table, const QString& key,
                                  Qt::KeyboardModifiers modifiers) const
{
    ASSERT_NE(table, nullptr);
    // The row rectangle stays empty until the row is laid out; it is in table coordinates, so its
    // centre is mapped into the viewport, which receives the click. Ctrl as a modifier adds to the
    // selection.
    ASSERT_TRUE(waitFor([&] { return !table->rowRect(key).isEmpty(); })) << key.toStdString();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers,
                      table->viewport()->mapFrom(table, table->rowRect(key).center()));
}

void WindowEndToEndTest::press(QKeyCombination keys) const
{
    // Keys go to the focused widget, or to the window when nothing has focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
}

VelmoraMenuPanel* WindowEndToEndTest::openMenu() const
{
    VelmoraRoute* top = navigator()->top();
    return top && !top->isClosing() ? top->findChild<VelmoraMenuPanel*>() : nullptr;
}

void WindowEndToEndTest::choose(const QString& label) const
{
    ASSERT_TRUE(waitFor([&] { return openMenu() != nullptr; })) << "no menu open to choose " << label.toStdString();
    VelmoraMenuPanel* panel = openMenu();
    // The first item with an equal label is clicked at its centre; with no match the failure is
    // recorded without stopping the test.
    for (int i = 0; i < panel->items().size(); ++i) {
        if (panel->items()[i].label == label) {
            QTest::mouseClick(panel, Qt::LeftButton, {}, panel->itemRect(i).center());
            return;
        }
    }
    ADD_FAILURE() << "no menu entry " << label.toStdString();
}

void WindowEndToEndTest::goTo(const char* section) const
{
    ASSERT_NE(shell(), nullptr);
    // The name must map to a Section and to a sidebar row; after the click the wait ends only when
    // the shell shows that section.
    const std::optional<Section> wanted = sectionFromName(QString::fromLatin1(section));
    ASSERT_TRUE(wanted) << "no section " << section;
    QWidget* row = shell()->sidebar()->row(QString::fromLatin1(section));
    ASSERT_NE(row, nullptr) << "no sidebar entry " << section;
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shell() && shell()->screenSection() == wanted; })) << section;
}

} // namespace quillane::test
