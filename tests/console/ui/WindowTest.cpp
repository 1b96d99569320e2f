// The root in the window: the menu bar follows the session, the section and
// the bound commands, its shortcuts act, and the update overlay withholds
// the console while an update is mandatory but leaves the menu bar usable.

#include "ConsoleAppFixture.h"

#include "console/ui/ChangePassword.h"
#include "kit/TextField.h"

#include "core/AppIdentity.h"
#include "update/UpdateException.h"
#include "update/Updater.h"

#include "kit/Theme.h"
#include "support/AccessibilityRecorder.h"

#include <QAccessible>
#include <QHash>
#include <QMenu>
#include <QTemporaryDir>

#include <cmath>

using namespace quillane;
using namespace quillane::test;

namespace {

// The contrast ratio of two opaque colours (WCAG 2).
double contrastOf(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class MenuBarTest : public ConsoleAppFixture {
protected:
    struct Title {
        QAction* action;
        QAccessibleInterface* item; // as assistive tools find it on the bar
    };

    // The titles shown on the bar, each as `bar` hands it to a tool.
    QList<Title> shownTitles(QAccessibleInterface* bar) const
    {
        QList<Title> titles;
        for (int i = 0; i < bar->childCount(); ++i) {
            QAction* action = menuBar().actions().at(i);
            if (action->isVisible())
                titles.append({action, bar->child(i)});
        }
        return titles;
    }

    // Where `title` is on the bar, in screen coordinates.
    QRect placeOnTheBar(QAction* title) const
    {
        const QRect onBar = menuBar().actionGeometry(title);
        return {menuBar().mapToGlobal(onBar.topLeft()), onBar.size()};
    }
};

TEST_F(MenuBarTest, TheWindowHoldsTheBarAndItFollowsSignInAndOut)
{
    show();
    EXPECT_EQ(window->menuWidget(), &menuBar());
    EXPECT_EQ(menuBar().shownMenus(), QStringList({"Quillane", "Window"}));
    EXPECT_FALSE(menuBar().action(MenuCommand::signOut)->isVisible());

    signInThroughTheScreen("ana", "pw");
    EXPECT_EQ(menuBar().shownMenus(), QStringList({"Quillane", "File", "Edit", "View", "Window"}));
    EXPECT_TRUE(menuBar().action(MenuCommand::signOut)->isVisible());
    QAction* changePassword = menuBar().action(MenuCommand::changePassword);
    EXPECT_TRUE(changePassword->isVisible());
    EXPECT_TRUE(changePassword->isEnabled());
    changePassword->trigger();
    settle();
    ASSERT_NE(find<ChangePasswordSheet>(QString()), nullptr) << "the item opens the sheet";
    QTest::keyClick(find<ChangePasswordSheet>(QString())->currentField()->lineEdit(), Qt::Key_Escape);
    settle();

    menuBar().action(MenuCommand::signOut)->trigger();
    settle();
    EXPECT_EQ(page(), RootPage::signIn);
    EXPECT_EQ(menuBar().shownMenus(), QStringList({"Quillane", "Window"}));
}

// Each title tells assistive tools its place on the bar, where a tool that
// clicks or magnifies by position finds it, also after the bar was too
// narrow for it and a tool met it in the bar's overflow menu.
TEST_F(MenuBarTest, EveryTitleReportsItsPlaceOnTheBarToAssistiveTools)
{
    AccessibilityRecorder tool;
    show();
    signInThroughTheScreen("ana", "pw");
    menuBar().setMaximumWidth(150);
    settle();
    QMenu* overflow = nullptr;
    for (QMenu* menu : menuBar().findChildren<QMenu*>()) {
        if (!menuBar().actions().contains(menu->menuAction()))
            overflow = menu;
    }
    ASSERT_TRUE(overflow && !overflow->actions().isEmpty()) << "the narrow bar has titles left over";
    // The tool lists the overflow menu, as it lists any menu it finds.
    QAccessibleInterface* listed = QAccessible::queryAccessibleInterface(overflow);
    ASSERT_TRUE(listed);
    for (int i = 0; i < listed->childCount(); ++i)
        ASSERT_TRUE(listed->child(i));
    menuBar().setMaximumWidth(QWIDGETSIZE_MAX);
    settle();

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&menuBar());
    ASSERT_TRUE(bar);
    QStringList seen;
    for (const Title& title : shownTitles(bar)) {
        ASSERT_TRUE(title.item);
        SCOPED_TRACE(title.item->text(QAccessible::Name).toStdString());
        seen << title.item->text(QAccessible::Name);
        EXPECT_FALSE(title.item->rect().isEmpty());
        EXPECT_EQ(title.item->rect(), placeOnTheBar(title.action));
        EXPECT_EQ(title.item->parent(), bar);
    }
    EXPECT_EQ(seen, QStringList({"Quillane", "File", "Edit", "View", "Window"}));
}

// A title that a tool met while hidden (File, Edit and View before sign-in)
// is a new item to it once shown: the desktop's bridge keeps what it first
// read of an item under the item's id, and would keep the hidden title
// without a place on the bar.
TEST_F(MenuBarTest, ATitleMetWhileHiddenIsANewItemWithItsPlaceOnceShown)
{
    AccessibilityRecorder tool;
    show();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&menuBar());
    ASSERT_TRUE(bar);
    QHash<QAction*, QAccessible::Id> met;
    for (int i = 0; i < bar->childCount(); ++i)
        met.insert(menuBar().actions().at(i), QAccessible::uniqueId(bar->child(i)));
    signInThroughTheScreen("ana", "pw");

    QStringList renewed;
    for (const Title& title : shownTitles(bar)) {
        ASSERT_TRUE(title.item);
        SCOPED_TRACE(title.item->text(QAccessible::Name).toStdString());
        EXPECT_EQ(title.item->rect(), placeOnTheBar(title.action));
        if (QAccessible::uniqueId(title.item) != met.value(title.action))
            renewed << title.item->text(QAccessible::Name);
    }
    EXPECT_EQ(renewed, QStringList({"File", "Edit", "View"})) << "the titles shown by sign-in, and only those";
}

TEST_F(MenuBarTest, TheBarAndItsMenusFollowTheAppearance)
{
    show();
    signInThroughTheScreen("ana", "pw");
    QMenu* menu = menuBar().menu("View");
    ASSERT_TRUE(menu);
    for (VelmoraBrightness b : {VelmoraBrightness::dark, VelmoraBrightness::light}) {
        SCOPED_TRACE(b == VelmoraBrightness::dark ? "dark" : "light");
        VelmoraAppearance::instance()->setOverride(b);
        settle();
        const VelmoraPalette& p = VelmoraPalette::forBrightness(b);
        for (QWidget* w : {static_cast<QWidget*>(&menuBar()), static_cast<QWidget*>(menu)}) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_EQ(w->palette().color(QPalette::Window), p.content);
            EXPECT_EQ(w->palette().color(QPalette::ButtonText), p.text);
            EXPECT_EQ(w->palette().color(QPalette::Text), p.text);
        }
        // What is drawn: the bar's empty end and the open menu's panel.
        const QImage bar = menuBar().grab().toImage();
        const QColor barFill = bar.pixelColor(bar.width() - 3, bar.height() / 2);
        QTest::mouseClick(&menuBar(), Qt::LeftButton, {}, menuBar().actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        const QImage panel = menu->grab().toImage();
        const QColor menuFill = panel.pixelColor(3, panel.height() - 3);
        menu->close();
        settle();
        for (const QColor& fill : {barFill, menuFill}) {
            EXPECT_EQ(fill.lightness() < 128, b == VelmoraBrightness::dark) << fill.name().toStdString();
            EXPECT_GE(contrastOf(p.text, fill), 4.5);
        }
    }
    VelmoraAppearance::instance()->setOverride(std::nullopt);
}

TEST_F(MenuBarTest, ShortcutsChangeTheSectionAndUsersIsForOwnersOnly)
{
    cv1::LoginResponse reply;
    reply.set_token(consoleToken);
    *reply.mutable_user() = userNamed("ana", {cv1::ROLE_CATALOGUE});
    replies.set("login", reply);
    show();
    signInThroughTheScreen("ana", "pw");
    ASSERT_EQ(page(), RootPage::shell);

    press(Qt::CTRL | Qt::Key_2);
    EXPECT_EQ(app->navigation()->section(), Section::bundles);
    EXPECT_EQ(menuBar().action(MenuCommand::newItem)->text(), "New Bundle");
    press(Qt::CTRL | Qt::Key_6);
    EXPECT_EQ(app->navigation()->section(), Section::bundles) << "no Command-6 without the owner role";
    EXPECT_FALSE(menuBar().action(MenuCommand::goUsers)->isVisible());

    press(toggleSidebarShortcut()[0]);
    EXPECT_FALSE(app->navigation()->sidebarShown());
    EXPECT_EQ(menuBar().action(MenuCommand::toggleSidebar)->text(), "Show Sidebar");
}

TEST_F(MenuBarTest, BoundCommandsAreEnabledATurnLaterAndRunTheScreensHandler)
{
    show();
    signInThroughTheScreen("ana", "pw");
    QAction* save = menuBar().action(MenuCommand::save);
    EXPECT_FALSE(save->isEnabled());

    int saves = 0;
    int owner = 0;
    app->commands()->bind(Cmd::save, &owner, [&] { ++saves; });
    EXPECT_FALSE(save->isEnabled()) << "the registry notifies after the frame";
    settle();
    EXPECT_TRUE(save->isEnabled());
    press(Qt::CTRL | Qt::Key_S);
    EXPECT_EQ(saves, 1);

    app->commands()->unbind(Cmd::save, &owner);
    settle();
    EXPECT_FALSE(save->isEnabled());
    press(Qt::CTRL | Qt::Key_S);
    EXPECT_EQ(saves, 1);
}

TEST_F(MenuBarTest, PublishGoesToPublishEvenWhenShownAndClearsPendingIds)
{
    show();
    signInThroughTheScreen("ana", "pw");
    app->navigation()->go(Section::publish, {.channelId = QString("ch-1")});
    settle();
    EXPECT_TRUE(menuBar().action(MenuCommand::publish)->isEnabled());
    press(Qt::CTRL | Qt::Key_P);
    EXPECT_EQ(app->navigation()->section(), Section::publish);
    EXPECT_FALSE(app->navigation()->channelId());
}

// An installed updater whose manifest fetches the test counts and fails.
class OverlayTest : public ConsoleAppFixture {
protected:
    OverlayTest()
    {
        UpdaterSetup setup;
        setup.manifestAddress = QUrl("https://updates.test/quillane/manifest.json");
        setup.updateDirectory = dir.filePath("update");
        setup.executablePath = dir.filePath("Quillane.app/Contents/MacOS/Quillane");
        setup.fetchManifest = [this](QUrl) -> QCoro::Task<QString> {
            ++fetches;
            throw UpdateException("The update store cannot be reached.");
            co_return QString();
        };
        setup.onQuit = [] {};
        updater.reset(Updater::install(std::move(setup)));
    }
    ~OverlayTest() override
    {
        window.reset();
        updater.reset();
    }

    QTemporaryDir dir;
    int fetches = 0;
    std::unique_ptr<Updater> updater;
};

TEST_F(OverlayTest, WhileMandatoryTheSignInScreenGetsNoInputButTheMenuBarWorks)
{
    show();
    ASSERT_EQ(page(), RootPage::signIn);
    ASSERT_TRUE(menuBar().action(MenuCommand::checkForUpdates));
    updater->noteSignals(ServerSignals{std::nullopt, AppIdentity::build + 5, std::nullopt});
    settle();
    ASSERT_EQ(updater->decision().need, UpdateNeed::mandatory);
    QWidget* blocking = find("update-required");
    ASSERT_TRUE(blocking && blocking->isVisible());

    // Keys and clicks miss the sign-in screen.
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), "ana");
    login()->passwordField()->lineEdit()->setText("pw");
    QTest::mouseClick(login()->submitButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(login()->userField()->lineEdit()->text().isEmpty());
    EXPECT_FALSE(hasFocus(login()->userField()));
    EXPECT_EQ(clients.count(), 0) << "no sign-in was sent";

    // The menu bar: "Check for Updates…" from its menu starts a check.
    const int before = fetches;
    QMenu* menu = menuBar().menu("Quillane");
    QTest::mouseClick(&menuBar(), Qt::LeftButton, {}, menuBar().actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAction* check = menuBar().action(MenuCommand::checkForUpdates);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(check).center());
    ASSERT_TRUE(waitUntil([&] { return fetches > before; }));
}

} // namespace
