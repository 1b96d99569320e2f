#pragma once
// The console's root in a main window, on the session fakes: a fake
// identity service, an in-memory keychain and one fake console client per
// session attempt (answering at once unless the test holds an operation).
// The test arranges the saved session and the replies, then calls show().

#include "UiPrinting.h"

#include "console/state/SessionFixtures.h"
#include "console/ui/ConsoleApp.h"
#include "console/ui/ConsoleMenuBar.h"
#include "console/ui/LoginScreen.h"
#include "console/ui/Root.h"
#include "console/ui/Shell.h"
#include "console/ui/widgets/WorkspaceScope.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Navigator.h"
#include "kit/TextField.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <memory>

namespace quillane::test {

class ConsoleAppFixture : public SessionControllerFixture {
protected:
    ConsoleAppFixture() { VelmoraRoute::setTransitionOverride(0); }
    ~ConsoleAppFixture() override
    {
        window.reset();
        VelmoraRoute::setTransitionOverride(std::nullopt);
    }

    // Builds the root in a window and lets the restore run as far as the
    // fakes allow.
    void show()
    {
        window = std::make_unique<QMainWindow>();
        window->resize(1100, 720);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        window->setCentralWidget(content);
        app = new ConsoleApp(controller.get(), content);
        layout->addWidget(app);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }

    // Lets queued answers, deferred notifications and deletions run (the
    // test drives the event loop itself, so deleteLater needs a push).
    static void settle()
    {
        pumpEvents(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pumpEvents(10);
    }

    Root& root() const { return *app->root(); }
    ConsoleMenuBar& menuBar() const { return *app->menuBar(); }
    RootPage page() const { return root().page(); }
    template <class W = QWidget>
    W* find(const QString& name) const
    {
        return window->findChild<W*>(name);
    }
    LoginScreen* login() const { return qobject_cast<LoginScreen*>(root().currentPage()); }
    Shell* shell() const { return qobject_cast<Shell*>(root().currentPage()); }

    static QLineEdit* editorOf(VelmoraTextField* field) { return field ? field->lineEdit() : nullptr; }
    static bool hasFocus(VelmoraTextField* field)
    {
        return field && QApplication::focusWidget() == field->lineEdit();
    }
    void type(VelmoraTextField* field, const QString& text) const
    {
        ASSERT_TRUE(field);
        field->lineEdit()->setFocus(Qt::MouseFocusReason); // as a click into it does
        QTest::keyClicks(field->lineEdit(), text);
    }
    void click(QWidget* widget) const
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    // Presses a key with modifiers in the window (shortcuts of the menu bar).
    void press(QKeyCombination keys) const
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
        settle();
    }

    // Signs in through the fields.
    void signInThroughTheScreen(const QString& user, const QString& password)
    {
        ASSERT_TRUE(login());
        login()->userField()->lineEdit()->clear();
        type(login()->userField(), user);
        type(login()->passwordField(), password);
        click(login()->submitButton());
        settle();
    }

    // The session's change stream says it is ready (the first catalogue
    // load follows).
    void feedReady()
    {
        ASSERT_FALSE(session().watches().empty());
        session().watches().back()->push(cv1::CHANGE_EVENT_KIND_READY);
        settle();
    }

    // The owner "ana" back in a saved session, with `channels` and the one
    // bundle "News" (100-199), whose save answers "News edited": the shell
    // shown and the feed live.
    void showOwnerWithNews(const cv1::ListChannelsResponse& channels)
    {
        cv1::WhoAmIResponse me;
        *me.mutable_user() = userNamed("ana", {cv1::ROLE_OWNER});
        replies.set("whoAmI", me);
        replies.set("listChannels", channels);
        cv1::ListBundlesResponse bundles;
        *bundles.add_bundles() = news(1);
        replies.set("listBundles", bundles);
        cv1::Bundle saved = news(2);
        saved.set_label("News edited");
        replies.set("updateBundle", saved);
        keep({"ana", "tok-saved", false});
        show();
        ASSERT_EQ(page(), RootPage::shell);
        feedReady();
    }

    static cv1::Bundle news(qint64 version)
    {
        cv1::Bundle b;
        b.set_id("b1");
        b.set_label("News");
        b.set_lcn_start(100);
        b.set_lcn_end(199);
        b.set_version(version);
        return b;
    }

    std::unique_ptr<QMainWindow> window;
    ConsoleApp* app = nullptr;
};

} // namespace quillane::test
