// The menu model as a table: signed in or not, owner or not, the section,
// the sidebar and the bound commands give the menus, their items, labels,
// shortcuts and enabled states.

#include "UiPrinting.h"

#include "console/ui/ConsoleMenuModel.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// "Title: label [shortcut] (off) | next group …" for one menu.
QString describe(const MenuModel& menu)
{
    // Each item gives its label, then its shortcut in PortableText form, which reads the same
    // ("Ctrl+S") on every platform, then " (off)" when disabled. Items are joined by ", " and
    // groups by " | ".
    QStringList groups;
    for (const auto& group : menu.groups) {
        QStringList items;
        for (const MenuItemModel& item : group) {
            QString text = item.label;
            if (!item.shortcut.isEmpty())
                text += " [" + item.shortcut.toString(QKeySequence::PortableText) + "]";
            if (!item.enabled)
                text += " (off)";
            items << text;
        }
        groups << items.join(", ");
    }
    return menu.title + ": " + groups.join(" | ");
}

QStringList describe(const QList<MenuModel>& menus)
{
    QStringList lines;
    for (const MenuModel& menu : menus)
        lines << describe(menu);
    return lines;
}

// The defaults are the channels section, no bound commands, owner and updater installed.
// sidebarShown, fullScreen and changePasswordAvailable keep MenuFacts' own defaults.
MenuFacts signedIn(Section section = Section::channels, std::set<Cmd> bound = {}, bool owner = true)
{
    MenuFacts facts;
    facts.signedIn = true;
    facts.owner = owner;
    facts.section = section;
    facts.bound = std::move(bound);
    facts.updaterInstalled = true;
    return facts;
}

TEST(MenuModel, SignedOutHasTheApplicationMenuAndWindowOnly)
{
    // Default facts stand for a signed-out user. With updaterInstalled set, the version and update
    // group appears; with it cleared, the group vanishes rather than leaving an empty group.
    MenuFacts facts;
    facts.updaterInstalled = true;
    EXPECT_EQ(describe(consoleMenus(facts)),
              QStringList({"Quillane: Version 1.0.0 Beta (10) (off), Check for Updates… | Quit [Ctrl+Q]",
                           "Window: Minimize [Ctrl+M], Zoom"}));
    facts.updaterInstalled = false;
    EXPECT_EQ(describe(consoleMenus(facts)).first(), "Quillane: Quit [Ctrl+Q]") << "no empty update group";
}

TEST(MenuModel, SignedInAsOwnerInChannelsWithTheChannelsCommands)
{
    // Search and refresh are bound, so Find and Refresh are enabled. New and Save are shown but
    // off because nothing binds them, while Publish… stays on.
    EXPECT_EQ(describe(consoleMenus(signedIn(Section::channels, {Cmd::search, Cmd::refresh}))),
              QStringList({
                  "Quillane: Version 1.0.0 Beta (10) (off), Check for Updates… | Change Password… (off), Sign Out"
                  " | Quit [Ctrl+Q]",
                  "File: New [Ctrl+N] (off), Save [Ctrl+S] (off), Publish… [Ctrl+P]",
                  "Edit: Find [Ctrl+F]",
                  "View: Hide Sidebar [Ctrl+Alt+S], Refresh [Ctrl+R] | Channels [Ctrl+1], Bundles [Ctrl+2],"
                  " Packages [Ctrl+3], Publish [Ctrl+4], Audit [Ctrl+5], Users [Ctrl+6] | Enter Full Screen [F11]",
                  "Window: Minimize [Ctrl+M], Zoom",
              }));
}

TEST(MenuModel, LabelsShortcutsAndEnabledFollowTheFacts)
{
    struct Case {
        const char* name;
        MenuFacts facts;
        int menu;
        QString line;
    };
    // Each variant is signedIn() with exactly one field changed, so each case's line differs from
    // the base by that one fact.
    MenuFacts hidden = signedIn();
    hidden.sidebarShown = false;
    MenuFacts full = signedIn();
    full.fullScreen = true;
    MenuFacts changePassword = signedIn();
    changePassword.changePasswordAvailable = true;
    // The menu index picks 0 for the application menu, 1 for File, 2 for Edit and 3 for View;
    // Window is the fifth.
    const Case cases[] = {
        {"bundles names the new item", signedIn(Section::bundles, {Cmd::newItem, Cmd::refresh}), 1,
         "File: New Bundle [Ctrl+N], Save [Ctrl+S] (off), Publish… [Ctrl+P]"},
        {"packages", signedIn(Section::packages, {Cmd::newItem}), 1,
         "File: New Package [Ctrl+N], Save [Ctrl+S] (off), Publish… [Ctrl+P]"},
        {"users", signedIn(Section::users, {Cmd::newItem}), 1,
         "File: New User [Ctrl+N], Save [Ctrl+S] (off), Publish… [Ctrl+P]"},
        {"publish says New", signedIn(Section::publish), 1,
         "File: New [Ctrl+N] (off), Save [Ctrl+S] (off), Publish… [Ctrl+P]"},
        {"audit says New", signedIn(Section::audit), 1,
         "File: New [Ctrl+N] (off), Save [Ctrl+S] (off), Publish… [Ctrl+P]"},
        {"an editor binds save", signedIn(Section::channels, {Cmd::save}), 1,
         "File: New [Ctrl+N] (off), Save [Ctrl+S], Publish… [Ctrl+P]"},
        {"find off without search", signedIn(Section::bundles, {Cmd::newItem}), 2, "Edit: Find [Ctrl+F] (off)"},
        {"not an owner: no Users, no Ctrl+6", signedIn(Section::channels, {}, false), 3,
         "View: Hide Sidebar [Ctrl+Alt+S], Refresh [Ctrl+R] (off) | Channels [Ctrl+1], Bundles [Ctrl+2],"
         " Packages [Ctrl+3], Publish [Ctrl+4], Audit [Ctrl+5] | Enter Full Screen [F11]"},
        {"sidebar hidden", hidden, 3,
         "View: Show Sidebar [Ctrl+Alt+S], Refresh [Ctrl+R] (off) | Channels [Ctrl+1], Bundles [Ctrl+2],"
         " Packages [Ctrl+3], Publish [Ctrl+4], Audit [Ctrl+5], Users [Ctrl+6] | Enter Full Screen [F11]"},
        {"full screen", full, 3,
         "View: Hide Sidebar [Ctrl+Alt+S], Refresh [Ctrl+R] (off) | Channels [Ctrl+1], Bundles [Ctrl+2],"
         " Packages [Ctrl+3], Publish [Ctrl+4], Audit [Ctrl+5], Users [Ctrl+6] | Exit Full Screen [F11]"},
        {"change password once its sheet exists", changePassword, 0,
         "Quillane: Version 1.0.0 Beta (10) (off), Check for Updates… | Change Password…, Sign Out | Quit [Ctrl+Q]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<MenuModel> menus = consoleMenus(c.facts);
        // Checking that there are five menus first keeps menus[c.menu] within range when a fact
        // removes a menu.
        ASSERT_EQ(menus.size(), 5);
        EXPECT_EQ(describe(menus[c.menu]), c.line);
    }
}

TEST(MenuModel, CommandIsCtrlAndControlIsMeta)
{
    // Qt maps CTRL to Command and META to Control on macOS. Passing true adds META to CTRL, and
    // the default second argument gives CTRL alone.
    EXPECT_EQ(commandShortcut(Qt::Key_S, true), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S));
    EXPECT_EQ(commandShortcut(Qt::Key_6), QKeySequence(Qt::CTRL | Qt::Key_6));
}

TEST(MenuModel, TheSidebarKeyNeedsNoSuperKeyAwayFromMacOs)
{
    // On macOS this pair reads Control-Command-S; elsewhere it reads Ctrl+Alt+S.
    EXPECT_EQ(toggleSidebarShortcut(true), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S)) << "Control-Command-S";
    EXPECT_EQ(toggleSidebarShortcut(false), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
#ifndef Q_OS_MACOS
    // Away from macOS the default argument must give the Ctrl+Alt+S form.
    EXPECT_EQ(toggleSidebarShortcut(), toggleSidebarShortcut(false));
#endif
}

TEST(MenuModel, NoTwoItemsShareAShortcut)
{
    // All four commands are bound so that every item carrying a shortcut is present. Both sidebar
    // states are checked because the toggle item's label changes with them.
    MenuFacts facts = signedIn(Section::bundles, {Cmd::newItem, Cmd::save, Cmd::search, Cmd::refresh});
    for (const bool shown : {true, false}) {
        facts.sidebarShown = shown;
        // Each shortcut is recorded with the first label that uses it. A second use fails and
        // names both labels.
        QHash<QKeySequence, QString> owners;
        for (const MenuModel& menu : consoleMenus(facts)) {
            for (const auto& group : menu.groups) {
                for (const MenuItemModel& item : group) {
                    if (item.shortcut.isEmpty())
                        continue;
                    EXPECT_FALSE(owners.contains(item.shortcut))
                        << item.shortcut.toString().toStdString() << ": " << item.label.toStdString() << " and "
                        << owners.value(item.shortcut).toStdString();
                    owners.insert(item.shortcut, item.label);
                }
            }
        }
        // This also proves that the sidebar shortcut is actually among the menus' items.
        EXPECT_TRUE(owners.contains(toggleSidebarShortcut()));
    }
}

} // namespace
