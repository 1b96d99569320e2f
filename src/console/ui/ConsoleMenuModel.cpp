/*
 * Turns MenuFacts into the menu bar's model as plain data. Each menu is a title with groups of
 * items, and each item holds a command, a label, a shortcut and an enabled flag. consoleMenus puts
 * the application menu first, then File, Edit and View only while signed in, then Window. Items
 * whose commands a screen binds come from boundItem and are enabled only while facts.bound holds
 * their Cmd. The sectionCommands table links each section to its go command and digit, so the View
 * menu and sectionOfCommand read the same order and mapping.
 */
#include "console/ui/ConsoleMenuModel.h"

#include "console/ui/SectionScreens.h"
#include "core/AppIdentity.h"
#include "update/UpdaterTexts.h"

namespace quillane {

namespace {

struct SectionCommand {
    Section section;
    MenuCommand command;
    Qt::Key digit;
};

// This order is the order of the View menu's section group and of the digits 1 to 6;
// sectionOfCommand searches it front to back, so each command is listed once.
constexpr SectionCommand sectionCommands[] = {
    {Section::channels, MenuCommand::goChannels, Qt::Key_1}, {Section::bundles, MenuCommand::goBundles, Qt::Key_2},
    {Section::packages, MenuCommand::goPackages, Qt::Key_3}, {Section::publish, MenuCommand::goPublish, Qt::Key_4},
    {Section::audit, MenuCommand::goAudit, Qt::Key_5},       {Section::users, MenuCommand::goUsers, Qt::Key_6},
};

// An item of a command that a screen binds: enabled only while bound.
MenuItemModel boundItem(const MenuFacts& facts, MenuCommand command, Cmd cmd, QString label, QKeySequence key)
{
    // Enabled is just membership in facts.bound: with bound = {Cmd::save}, Save is enabled while
    // Find, Refresh and New come out disabled.
    return {command, std::move(label), key, facts.bound.contains(cmd)};
}

MenuModel applicationMenu(const MenuFacts& facts)
{
    MenuModel menu{AppIdentity::name, {}};
    // The version label and the update check make the first group only when an updater is
    // installed; the version item is passed enabled false, so it shows but cannot be chosen.
    if (facts.updaterInstalled) {
        menu.groups << QList<MenuItemModel>{
            {MenuCommand::updateVersion, AppIdentity::label(), {}, false},
            {MenuCommand::checkForUpdates, QString::fromUtf8(updater_texts::checkForUpdates)},
        };
    }
    // Signed out, the application menu holds only Quit, after the update group when there is one.
    if (facts.signedIn) {
        menu.groups << QList<MenuItemModel>{
            {MenuCommand::changePassword, "Change Password…", {}, facts.changePasswordAvailable},
            {MenuCommand::signOut, "Sign Out"},
        };
    }
    // Quit is added in every state, so the application menu always has at least one group.
    menu.groups << QList<MenuItemModel>{{MenuCommand::quit, "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)}};
    return menu;
}

MenuModel viewMenu(const MenuFacts& facts)
{
    QList<MenuItemModel> sections;
    for (const SectionCommand& entry : sectionCommands) {
        // Users is listed only for an owner: a non-owner gets five sections, digits 1 to 5, and no
        // item carries the 6 shortcut.
        if (entry.section == Section::users && !facts.owner)
            continue;
        sections << MenuItemModel{entry.command, sectionTitle(entry.section), commandShortcut(entry.digit)};
    }
    // Three groups: the sidebar toggle with Refresh, the sections, then full screen; the two
    // toggle labels flip with facts.sidebarShown and facts.fullScreen.
    return {"View",
            {
                {
                    {MenuCommand::toggleSidebar, facts.sidebarShown ? "Hide Sidebar" : "Show Sidebar",
                     toggleSidebarShortcut()},
                    boundItem(facts, MenuCommand::refresh, Cmd::refresh, "Refresh", commandShortcut(Qt::Key_R)),
                },
                sections,
                {{MenuCommand::fullScreen, facts.fullScreen ? "Exit Full Screen" : "Enter Full Screen",
                  QKeySequence(Qt::Key_F11)}},
            }};
}

} // namespace

// Sections without their own entry, channels among them, fall through to the plain "New".
QString newItemLabel(Section section)
{
    switch (section) {
    case Section::bundles:
        return "New Bundle";
    case Section::packages:
        return "New Package";
    case Section::users:
        return "New User";
    default:
        return "New";
    }
}

QKeySequence commandShortcut(Qt::Key key, bool control)
{
    // Both branches include CTRL, so every shortcut made here needs it; the flag only adds META.
    return QKeySequence(control ? (Qt::CTRL | Qt::META | key) : (Qt::CTRL | key));
}

QKeySequence toggleSidebarShortcut(bool macOS)
{
    return macOS ? commandShortcut(Qt::Key_S, true) : QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S);
}

// The platform is fixed at compile time, so a build always shows one key; the bool overload lets
// either platform's key be produced anywhere.
QKeySequence toggleSidebarShortcut()
{
#ifdef Q_OS_MACOS
    return toggleSidebarShortcut(true);
#else
    return toggleSidebarShortcut(false);
#endif
}

std::optional<Section> sectionOfCommand(MenuCommand command)
{
    // Every command outside the table, such as save or quit, gives nullopt.
    for (const SectionCommand& entry : sectionCommands) {
        if (entry.command == command)
            return entry.section;
    }
    return std::nullopt;
}

QList<MenuModel> consoleMenus(const MenuFacts& facts)
{
    QList<MenuModel> menus{applicationMenu(facts)};
    // File, Edit and View need a session. Publish is not a bound command, so it stays enabled
    // whatever the screen binds.
    if (facts.signedIn) {
        menus << MenuModel{"File",
                           {{
                               boundItem(facts, MenuCommand::newItem, Cmd::newItem, newItemLabel(facts.section),
                                         commandShortcut(Qt::Key_N)),
                               boundItem(facts, MenuCommand::save, Cmd::save, "Save", commandShortcut(Qt::Key_S)),
                               {MenuCommand::publish, "Publish…", commandShortcut(Qt::Key_P)},
                           }}};
        menus << MenuModel{"Edit",
                           {{boundItem(facts, MenuCommand::find, Cmd::search, "Find", commandShortcut(Qt::Key_F))}}};
        menus << viewMenu(facts);
    }
    menus << MenuModel{"Window",
                       {{
                           {MenuCommand::minimize, "Minimize", QKeySequence(Qt::CTRL | Qt::Key_M)},
                           {MenuCommand::zoom, "Zoom"},
                       }}};
    return menus;
}

} // namespace quillane
