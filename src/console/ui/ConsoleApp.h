#pragma once
// The console's root view. The entry builds it once with the one session
// controller and shows it; it restores the saved session as it starts (the
// only automatic restore) and from then on follows the session.
//
//   ConsoleApp                 owns Navigation and AppCommands
//   └ VelmoraApp "Quillane"
//     └ UpdateHost             the update card and blocking screen
//       └ WorkspaceScope       the four stores
//         └ VelmoraNavigator   sheets and dialogs are pushed here
//           └ Root             "Signing in…", sign-in, unreachable or shell
//
//   ConsoleMenuBar: the QMenuBar of the window (a QMainWindow), outside the
//   overlay so that it stays usable while an update is mandatory; it
//   reaches sheets through the navigator.
//
// The root hands every screen a ScreenContext (the controller, the scope of
// the stores, the navigation, the command registry and the file chooser);
// the screens never reach up for them.

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/state/SessionController.h"
#include "console/ui/widgets/ScreenContext.h"

#include <QPointer>
#include <QWidget>

namespace quillane {

class ConsoleMenuBar;
class FileChooserPlugin;
class Root;
class VelmoraApp;
class VelmoraNavigator;

class ConsoleApp : public QWidget {
    Q_OBJECT
public:
    // `controller` is not owned and must outlive the root.
    explicit ConsoleApp(SessionController* controller, QWidget* parent = nullptr);
    ~ConsoleApp() override;

    // The root that `context` lies in, or the one of its window when it
    // lies outside (the menu bar); null when none.
    static ConsoleApp* of(const QWidget* context);
    // Shorthands of of(context)->…; null without a root.
    static SessionController* sessionOf(const QWidget* context);
    static Navigation* navigationOf(const QWidget* context);
    static AppCommands* commandsOf(const QWidget* context);
    // The host's open-file panel, when the entry was given one.
    static FileChooserPlugin* fileChooserOf(const QWidget* context);

    SessionController* session() const { return m_controller; }
    Navigation* navigation() const { return m_navigation; }
    AppCommands* commands() const { return m_commands; }
    // Not owned: the host's plug-in outlives the window's content.
    void setFileChooser(FileChooserPlugin* chooser) { m_fileChooser = chooser; }
    FileChooserPlugin* fileChooser() const { return m_fileChooser; }
    // What a screen made now is handed.
    ScreenContext screenContext() const;

    VelmoraApp* app() const { return m_app; }
    VelmoraNavigator* navigator() const;
    WorkspaceScope* scope() const { return m_scope; }
    Root* root() const { return m_root; }
    // Installed in the window when the root is first shown in a QMainWindow;
    // until then (or without one) a hidden child of the root.
    ConsoleMenuBar* menuBar() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void installMenuBar();

    QPointer<SessionController> m_controller;
    Navigation* m_navigation;
    AppCommands* m_commands;
    Root* m_root = nullptr;
    WorkspaceScope* m_scope = nullptr;
    VelmoraApp* m_app = nullptr;
    QPointer<ConsoleMenuBar> m_menuBar;
    FileChooserPlugin* m_fileChooser = nullptr;
};

} // namespace quillane
