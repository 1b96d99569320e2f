/*
 * Builds the window's menu bar once from the full menu model, then recomputes the model from the
 * current facts whenever the session, navigation, command registry, window state or parent
 * changes. Each time it shows, hides, relabels and enables the prebuilt actions to match. build()
 * makes one QAction per command, shared by every place that lists it, and records each menu's
 * groups and separators; refresh() walks that layout. Triggered actions go through run(), which
 * forwards registry-bound commands, jumps to sections and acts on the window. Commands that leave
 * the current screen pass through the edit guard first. reclaimTitles() keeps the accessible
 * interfaces of the menu titles attached to the bar itself.
 */
#include "console/ui/ConsoleMenuBar.h"

#include "console/ui/ChangePassword.h"
#include "console/ui/widgets/EditGuard.h"
#include "core/Async.h"
#include "kit/Navigator.h"
#include "kit/Theme.h"
#include "update/UpdateMenuItems.h"
#include "update/Updater.h"

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QSet>

namespace quillane {

namespace {

// Gives each action a name it can be found by; a command not listed here gets an empty name.
QString actionName(MenuCommand command)
{
    switch (command) {
    case MenuCommand::updateVersion: return "update-menu-version";
    case MenuCommand::checkForUpdates: return "update-menu-check";
    case MenuCommand::changePassword: return "menu-change-password";
    case MenuCommand::signOut: return "menu-sign-out";
    case MenuCommand::quit: return "menu-quit";
    case MenuCommand::newItem: return "menu-new";
    case MenuCommand::save: return "menu-save";
    case MenuCommand::publish: return "menu-publish";
    case MenuCommand::find: return "menu-find";
    case MenuCommand::toggleSidebar: return "menu-sidebar";
    case MenuCommand::refresh: return "menu-refresh";
    case MenuCommand::goChannels: return "menu-channels";
    case MenuCommand::goBundles: return "menu-bundles";
    case MenuCommand::goPackages: return "menu-packages";
    case MenuCommand::goPublish: return "menu-publish-section";
    case MenuCommand::goAudit: return "menu-audit";
    case MenuCommand::goUsers: return "menu-users";
    case MenuCommand::fullScreen: return "menu-full-screen";
    case MenuCommand::minimize: return "menu-minimize";
    case MenuCommand::zoom: return "menu-zoom";
    }
    return {};
}

// These four commands are only forwarded to the screen's command registry, and find maps to
// Cmd::search; every other command gets nullopt and is handled in run().
std::optional<Cmd> boundCommand(MenuCommand command)
{
    switch (command) {
    case MenuCommand::newItem: return Cmd::newItem;
    case MenuCommand::save: return Cmd::save;
    case MenuCommand::find: return Cmd::search;
    case MenuCommand::refresh: return Cmd::refresh;
    default: return std::nullopt;
    }
}

} // namespace

ConsoleMenuBar::ConsoleMenuBar(SessionController* controller, Navigation* navigation, AppCommands* commands,
                               VelmoraNavigator* navigator, QWidget* parent)
    : QMenuBar(parent), m_controller(controller), m_navigation(navigation), m_commands(commands),
      m_navigator(navigator)
{
    setObjectName("menu-bar");
    // Drawn in the window on this platform; the model names every item.
    setNativeMenuBar(false);
    build();
    applyAppearance();
    // Reapplies the palette each time the kit's theme changes.
    VelmoraTheme::follow(this, [this] { applyAppearance(); });
    // Each source of facts triggers a full refresh; a null source is simply not followed.
    if (controller)
        connect(controller, &SessionController::changed, this, &ConsoleMenuBar::refresh);
    if (navigation)
        connect(navigation, &Navigation::changed, this, &ConsoleMenuBar::refresh);
    if (commands)
        connect(commands, &AppCommands::changed, this, &ConsoleMenuBar::refresh);
    refresh();
}

MenuFacts ConsoleMenuBar::facts() const
{
    MenuFacts facts;
    // Without a controller the bar counts as signed out and not the owner.
    facts.signedIn = m_controller && m_controller->signedIn();
    facts.owner = m_controller && m_controller->permissions().isOwner();
    if (m_navigation) {
        facts.section = m_navigation->section();
        facts.sidebarShown = m_navigation->sidebarShown();
    }
    if (m_commands) {
        // Only these four registry commands have menu items; any other binding leaves the bar
        // unchanged.
        for (Cmd cmd : {Cmd::newItem, Cmd::save, Cmd::search, Cmd::refresh}) {
            if (m_commands->has(cmd))
                facts.bound.insert(cmd);
        }
    }
    // True only when build() received exactly both update items.
    facts.updaterInstalled = m_actions.contains(MenuCommand::updateVersion);
    facts.changePasswordAvailable = true;
    // m_window is set by followWindow(), which refresh() calls before it calls facts().
    facts.fullScreen = m_window && m_window->isFullScreen();
    return facts;
}

void ConsoleMenuBar::build()
{
    // Every item that any state shows, in its place; refresh() shows and
    // hides them.
    MenuFacts everything;
    everything.signedIn = true;
    everything.owner = true;
    everything.changePasswordAvailable = true;
    const QList<QAction*> updateItems = updateMenuItems(this);
    // Any count other than two, an empty list included, leaves the update items out completely.
    everything.updaterInstalled = updateItems.size() == 2;
    if (everything.updaterInstalled) {
        m_actions[MenuCommand::updateVersion] = updateItems[0];
        m_actions[MenuCommand::checkForUpdates] = updateItems[1];
    }

    for (const MenuModel& model : consoleMenus(everything)) {
        MenuSlot slot{addMenu(model.title), {}};
        // For example, the title "File" gives the name "menu-file".
        slot.menu->setObjectName("menu-" + model.title.toLower());
        for (const QList<MenuItemModel>& group : model.groups) {
            GroupSlot groupSlot;
            // Every group except the first gets a separator; refresh() hides it unless an earlier
            // group and this one both show.
            if (!slot.groups.empty())
                groupSlot.separator = slot.menu->addSeparator();
            for (const MenuItemModel& item : group) {
                // A reference into the map, so a new action is stored at once; a command met
                // again, the update items included, reuses its action instead of making a second
                // one.
                QAction*& action = m_actions[item.command];
                if (!action) {
                    action = new QAction(this);
                    action->setObjectName(actionName(item.command));
                    // NoRole stops Qt from moving the item into a platform application menu.
                    action->setMenuRole(QAction::NoRole);
                    // The shortcuts fire from any window of the application, not only the one that
                    // holds the bar.
                    action->setShortcutContext(Qt::ApplicationShortcut);
                    connect(action, &QAction::triggered, this, [this, command = item.command] { run(command); });
                }
                slot.menu->addAction(action);
                groupSlot.commands.push_back(item.command);
            }
            slot.groups.push_back(std::move(groupSlot));
        }
        m_menus.push_back(std::move(slot));
    }
}

void ConsoleMenuBar::refresh()
{
    followWindow();
    // Keyed by command, so when a command is listed twice the entry seen last is kept.
    std::map<MenuCommand, MenuItemModel> shown;
    QSet<QString> titles;
    for (const MenuModel& model : consoleMenus(facts())) {
        titles.insert(model.title);
        for (const QList<MenuItemModel>& group : model.groups) {
            for (const MenuItemModel& item : group)
                shown.insert_or_assign(item.command, item);
        }
    }
    for (MenuSlot& slot : m_menus) {
        // A menu whose title is not in the current model is hidden along with all its items.
        slot.menu->menuAction()->setVisible(titles.contains(slot.menu->title()));
        bool earlierGroupShown = false;
        for (GroupSlot& group : slot.groups) {
            bool groupShown = false;
            for (MenuCommand command : group.commands) {
                QAction* action = m_actions.at(command);
                const auto item = shown.find(command);
                action->setVisible(item != shown.end());
                if (item == shown.end())
                    continue;
                groupShown = true;
                if (action->text() != item->second.label)
                    action->setText(item->second.label);
                if (action->shortcut() != item->second.shortcut)
                    action->setShortcut(item->second.shortcut);
                action->setEnabled(item->second.enabled);
            }
            // Example: with groups A hidden, B shown and C shown, B's separator stays hidden
            // because nothing shown comes before it, and C's separator shows.
            if (group.separator)
                group.separator->setVisible(groupShown && earlierGroupShown);
            earlierGroupShown = earlierGroupShown || groupShown;
        }
    }
    // Runs last, after this pass has changed which titles are visible, so those titles are dropped
    // too.
    reclaimTitles();
}

void ConsoleMenuBar::reclaimTitles()
{
    // Qt makes one accessible interface per title, placed in the widget that
    // was asked for it first, and keeps it. Titles that did not fit went to
    // the bar's overflow menu, which keeps them after the bar has room
    // again: once a tool has listed that menu, those titles report places
    // in a hidden menu at the screen's origin, not on the bar. They are
    // dropped, so that the bar makes its own when next asked. So is the
    // interface of a title shown or hidden since: the desktop's bridge keeps,
    // under the interface's id, what it first read of the title, and a title
    // met while hidden (File, Edit and View before sign-in) would stay
    // without a place for good.
    bool dropped = false;
    for (QAction* title : actions()) {
        const bool shown = title->isVisible();
        // The first time a title is seen it counts as unchanged, because value() falls back to the
        // current state.
        const bool shownChanged = m_titlesShown.value(title, shown) != shown;
        m_titlesShown.insert(title, shown);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(title);
        if (!iface)
            continue;
        QAccessibleInterface* holder = iface->parent();
        // An interface is kept only when it is unchanged and parented to the bar itself; one held
        // elsewhere, such as by the overflow menu, is dropped.
        if (!shownChanged && holder && holder->object() == this)
            continue;
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        dropped = true;
    }
    // A single reorder event makes tools read the titles again; it is sent only if something was
    // dropped and accessibility is active.
    if (dropped && QAccessible::isActive()) {
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
}

QAction* ConsoleMenuBar::action(MenuCommand command) const
{
    const auto found = m_actions.find(command);
    // Null for any command build() did not create, such as the update items when they are absent.
    return found == m_actions.end() ? nullptr : found->second;
}

QMenu* ConsoleMenuBar::menu(const QString& title) const
{
    for (const MenuSlot& slot : m_menus) {
        if (slot.menu->title() == title)
            return slot.menu;
    }
    return nullptr;
}

QStringList ConsoleMenuBar::shownMenus() const
{
    QStringList titles;
    for (const MenuSlot& slot : m_menus) {
        if (slot.menu->menuAction()->isVisible())
            titles << slot.menu->title();
    }
    return titles;
}

void ConsoleMenuBar::run(MenuCommand command)
{
    // A registry-bound command stops here even when there is no registry to run it.
    if (const std::optional<Cmd> cmd = boundCommand(command)) {
        if (m_commands)
            m_commands->run(*cmd);
        return;
    }
    if (const std::optional<Section> section = sectionOfCommand(command)) {
        goTo(*section);
        return;
    }
    // Falls back to the bar's own window when followWindow() has not recorded one yet.
    QWidget* window = m_window ? m_window.data() : this->window();
    switch (command) {
    case MenuCommand::changePassword:
        if (m_navigator)
            openChangePassword(m_navigator, m_controller);
        break;
    case MenuCommand::signOut:
        // Signing out waits for the edit guard, and the captured controller is checked again
        // because the callback may run later.
        whenLeft([controller = m_controller] {
            if (controller)
                detach(controller->signOut());
        });
        break;
    case MenuCommand::quit:
        whenLeft([] { QCoreApplication::quit(); });
        break;
    case MenuCommand::publish:
        goTo(Section::publish);
        break;
    case MenuCommand::toggleSidebar:
        if (m_navigation)
            m_navigation->toggleSidebar();
        break;
    case MenuCommand::fullScreen:
        // XOR flips only the full-screen flag and keeps the rest; for example, maximized plus
        // full-screen becomes just maximized.
        window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
        break;
    case MenuCommand::minimize:
        window->showMinimized();
        break;
    case MenuCommand::zoom:
        window->setWindowState(window->windowState() ^ Qt::WindowMaximized);
        break;
    default: // the update items act by themselves
        break;
    }
}

void ConsoleMenuBar::applyAppearance()
{
    // The bar lies outside the kit's theme scope and its menus are windows
    // of their own, which inherit no palette: each takes the kit's.
    const QPalette palette = VelmoraTheme::qtPalette(VelmoraTheme::of(this));
    setPalette(palette);
    for (const MenuSlot& slot : m_menus)
        slot.menu->setPalette(palette);
}

void ConsoleMenuBar::followWindow()
{
    QWidget* now = window();
    // The filter is moved only when the top-level window changes, for instance after the window
    // takes the bar with setMenuBar.
    if (now == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = now;
    if (now)
        now->installEventFilter(this);
}

bool ConsoleMenuBar::event(QEvent* event)
{
    // Refreshes before Qt handles the reparenting, so the new window is followed at once.
    if (event->type() == QEvent::ParentChange)
        refresh();
    const bool handled = QMenuBar::event(event);
    // The titles are laid out anew: some may have left the overflow menu.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        reclaimTitles();
    return handled;
}

void ConsoleMenuBar::goTo(Section section)
{
    if (!m_navigation)
        return;
    // Picking the section already shown skips the edit guard and calls go() right away.
    if (m_navigation->section() == section) {
        m_navigation->go(section);
        return;
    }
    // The captured navigation is checked again because the guard may run this callback after a
    // prompt.
    whenLeft([nav = m_navigation, section] {
        if (nav)
            nav->go(section);
    });
}

void ConsoleMenuBar::whenLeft(std::function<void()> then)
{
    // Without an edit guard the action runs straight away.
    if (!m_edits) {
        then();
        return;
    }
    // The guard's prompt is placed over the navigator when there is one, otherwise over the bar.
    m_edits->leave(m_navigator ? static_cast<QWidget*>(m_navigator.data()) : this, std::move(then));
}

bool ConsoleMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    // A change of window state, full screen for example, refreshes the bar so it matches the
    // window.
    if (watched == m_window && event->type() == QEvent::WindowStateChange)
        refresh();
    if (watched == m_window && event->type() == QEvent::Close && m_edits && m_edits->hasUnsavedEdits()) {
        // Asked first; once the edits are saved or dropped, closed again.
        event->ignore();
        whenLeft([window = m_window] {
            if (window)
                window->close();
        });
        // Returning true keeps this close from reaching the window.
        return true;
    }
    return QMenuBar::eventFilter(watched, event);
}

} // namespace quillane
