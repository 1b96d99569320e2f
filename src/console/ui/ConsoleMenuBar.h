#pragma once
// The console's menu bar: the QMenuBar of the window. Its menus and actions
// are made once and updated in place (a menu may be open) whenever the
// controller, the navigation or the command registry notifies, from the
// plain model of ConsoleMenuModel.h. Items either act directly (change the
// section, show or hide the sidebar, open the change-password sheet, sign
// out) or run the handler that the screen on show has bound; such an item is
// enabled only while a handler is bound, which the registry reports one
// turn after the screen binds.
//
// The bar and its menus follow the kit's light or dark appearance.
//
// Assistive tools find each title on the bar: a title that a tool met in
// the bar's overflow menu (the bar was narrow) is handed back to the bar.
//
// It lies outside the update overlay, so it stays usable while an update is
// mandatory, and outside the navigator, which it reaches by its handle to
// open sheets.

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/state/SessionController.h"
#include "console/ui/ConsoleMenuModel.h"

#include <QHash>
#include <QMenuBar>
#include <QPointer>

#include <map>
#include <vector>

namespace quillane {

class EditGuard;
class VelmoraNavigator;

class ConsoleMenuBar : public QMenuBar {
    Q_OBJECT
public:
    ConsoleMenuBar(SessionController* controller, Navigation* navigation, AppCommands* commands,
                   VelmoraNavigator* navigator, QWidget* parent = nullptr);

    // Asked before signing out, quitting, closing the window or changing
    // the section, when unsaved edits are open.
    void setEditGuard(EditGuard* guard) { m_edits = guard; }

    // What the menus are built from now.
    MenuFacts facts() const;
    // Applies the model of the current facts to the menus.
    void refresh();

    // The action of a command (also while hidden); null for an update item
    // without an installed updater.
    QAction* action(MenuCommand command) const;
    // A menu by its title, shown or not.
    QMenu* menu(const QString& title) const;
    // The titles of the menus shown now, left to right.
    QStringList shownMenus() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct GroupSlot {
        QAction* separator = nullptr; // none before a menu's first group
        std::vector<MenuCommand> commands;
    };
    struct MenuSlot {
        QMenu* menu;
        std::vector<GroupSlot> groups;
    };

    void build();
    void applyAppearance();
    void reclaimTitles();
    void run(MenuCommand command);
    void followWindow();
    // Runs `then` once the guard allows leaving what is edited now.
    void whenLeft(std::function<void()> then);
    // Another section asks the guard first.
    void goTo(Section section);

    QPointer<SessionController> m_controller;
    QPointer<Navigation> m_navigation;
    QPointer<AppCommands> m_commands;
    QPointer<VelmoraNavigator> m_navigator;
    QPointer<EditGuard> m_edits;
    QPointer<QWidget> m_window;
    std::vector<MenuSlot> m_menus;
    std::map<MenuCommand, QAction*> m_actions;
    // Whether each title was shown when the bar last looked (reclaimTitles).
    QHash<QAction*, bool> m_titlesShown;
};

} // namespace quillane
