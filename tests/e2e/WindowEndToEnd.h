#pragma once
// End-to-end tests through the console's real window: the window as the
// executable builds it (a QMainWindow around ConsoleApp) on the product's
// start-up against the development server, and the small moves a person
// makes in it (type, click, right-click, choose from a menu, go to a section).
//
// A screen's end-to-end fixture derives from WindowEndToEndTest:
//   openWindow();                      // sign-in page shown
//   signInThroughTheScreen("carlo");   // the seeded password; shell shown
//   goTo("channels");                  // the sidebar entry's id
//   auto* screen = find<ChannelsScreen>("screen-channels");

#include "console/ui/ConsoleApp.h"
#include "console/ui/LoginScreen.h"
#include "console/ui/Root.h"
#include "console/ui/Shell.h"
#include "e2e/EndToEnd.h"
#include "kit/Navigator.h"
#include "kit/Route.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace quillane {
class VelmoraMenuPanel;
class VelmoraTableView;
class VelmoraTextField;
} // namespace quillane

namespace quillane::test {

class WindowEndToEndTest : public EndToEndTest {
protected:
    explicit WindowEndToEndTest(const std::function<void(devserver::DevServer::Config&)>& adjust = {});
    ~WindowEndToEndTest() override;

    // The window on the product's start-up, shown and active; waits for the
    // sign-in page.
    void openWindow();
    // Types the name and password into the sign-in page and submits; waits
    // for the shell. Without a password, the seeded one.
    void signInThroughTheScreen(const QString& user, const QString& password);
    void signInThroughTheScreen(const std::string& user);

    bool waitFor(RootPage page) const;
    bool waitFor(const std::function<bool()>& condition) const;

    LoginScreen* login() const;
    Shell* shell() const;
    VelmoraNavigator* navigator() const { return app->navigator(); }
    // The view of the top route while it is not closing: the screen, or the
    // sheet or dialog over it.
    QWidget* page() const;

    // The first visible child of the window with this object name.
    template <class W = QWidget>
    W* find(const char* name) const
    {
        for (W* w : window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }

    // The sheet of type S on a route that is not closing.
    template <class S>
    S* openSheet() const
    {
        for (S* sheet : window->findChildren<S*>()) {
            auto* route = qobject_cast<VelmoraRoute*>(sheet->parentWidget());
            if (route && !route->isClosing())
                return sheet;
        }
        return nullptr;
    }

    // Replaces the field's text by typing, as a person would.
    static void type(VelmoraTextField* field, const QString& text);
    static void click(QWidget* widget);
    // A right-click goes through the window handle: only that makes Qt's
    // context-menu request. `at` is in `widget`'s coordinates.
    void rightClick(QWidget* widget, QPoint at) const;
    // Clicks the table's row of `key` once the table shows it, with the
    // keys `modifiers` held (Ctrl adds to the selection).
    void clickRow(VelmoraTableView* table, const QString& key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // A key press on the focused widget (the window when none has focus).
    void press(QKeyCombination keys) const;

    // The menu panel open on the top route, and a choice from it by label.
    VelmoraMenuPanel* openMenu() const;
    void choose(const QString& label) const;

    // Clicks the sidebar entry of a section (its id, e.g. "channels") and
    // waits until the shell shows it.
    void goTo(const char* section) const;

    std::unique_ptr<QMainWindow> window;
    QPointer<ConsoleApp> app;
};

} // namespace quillane::test
