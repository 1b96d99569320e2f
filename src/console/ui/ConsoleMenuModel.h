#pragma once
// What the console's menu bar holds, as a plain function of the session,
// the navigation and the bound commands. The menu bar applies it to its
// actions; tests read it as a table.
//
// Shortcuts follow the platform the console was designed on: Command is
// Qt's CTRL and Control is META, so Control-Command-S is Ctrl+Meta+S. Away
// from macOS, META is the Super key, which desktops keep for themselves, so
// showing and hiding the sidebar takes Ctrl+Alt+S there. Of the standard
// items this platform offers Quit, Minimize, Zoom and Enter Full Screen, with
// its own keys.

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <set>

namespace quillane {

enum class MenuCommand {
    updateVersion,   // the build's label, never enabled
    checkForUpdates,
    changePassword,
    signOut,
    quit,
    newItem,
    save,
    publish,
    find,
    toggleSidebar,
    refresh,
    goChannels,
    goBundles,
    goPackages,
    goPublish,
    goAudit,
    goUsers,
    fullScreen,
    minimize,
    zoom,
};

struct MenuItemModel {
    MenuCommand command;
    QString label;
    QKeySequence shortcut{};
    bool enabled = true;
    friend bool operator==(const MenuItemModel&, const MenuItemModel&) = default;
};

// One menu; the platform draws a separator between groups. No group is empty.
struct MenuModel {
    QString title;
    QList<QList<MenuItemModel>> groups;
    friend bool operator==(const MenuModel&, const MenuModel&) = default;
};

struct MenuFacts {
    bool signedIn = false; // a workspace and a user are held
    bool owner = false;
    Section section = Section::channels;
    bool sidebarShown = true;
    std::set<Cmd> bound{};
    bool updaterInstalled = false;
    // The change-password sheet can be opened (else its item shows disabled).
    bool changePasswordAvailable = false;
    bool fullScreen = false;
};

// The menus, left to right: "Quillane", then while signed in "File", "Edit"
// and "View", then "Window".
QList<MenuModel> consoleMenus(const MenuFacts& facts);

// The new-item entry's label in `section`: "New Bundle", "New Package",
// "New User", else "New".
QString newItemLabel(Section section);

// Command with `key`, plus Control when asked; no Shift, no Option.
QKeySequence commandShortcut(Qt::Key key, bool control = false);

// "Hide Sidebar" and "Show Sidebar": Control-Command-S on macOS, where
// `macOS` is true; Ctrl+Alt+S elsewhere, where Meta needs the Super key.
QKeySequence toggleSidebarShortcut(bool macOS);
// The same for the platform this build runs on.
QKeySequence toggleSidebarShortcut();

// The section that a goChannels … goUsers command shows.
std::optional<Section> sectionOfCommand(MenuCommand command);

} // namespace quillane
