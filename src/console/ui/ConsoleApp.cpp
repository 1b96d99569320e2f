#include "console/ui/ConsoleApp.h"

#include "console/ui/ConsoleMenuBar.h"
#include "console/ui/Root.h"
#include "console/ui/widgets/WorkspaceScope.h"
#include "core/Async.h"
#include "kit/App.h"
#include "update/UpdateHost.h"

#include <QMainWindow>
#include <QVBoxLayout>

namespace quillane {

ConsoleApp::ConsoleApp(SessionController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_navigation(new Navigation(this)),
      m_commands(new AppCommands(this)), m_edits(new EditGuard(this))
{
    setObjectName("console-app");
    m_root = new Root(controller, [this] { return screenContext(); });
    VelmoraApp::Config config{
        .title = "Quillane",
        .theme = {.look = VelmoraLook::standard},
        .builder =
            [this, controller](VelmoraNavigator* navigator) {
                m_scope = new WorkspaceScope(controller, navigator);
                return new UpdateHost(m_scope);
            },
    };
    m_app = new VelmoraApp(std::move(config), m_root, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_app);
    // A hidden child until the window takes it (see installMenuBar).
    m_menuBar = new ConsoleMenuBar(controller, m_navigation, m_commands, m_app->navigator(), this);
    m_menuBar->setEditGuard(m_edits);
    m_menuBar->hide();

    // Everything is in place: the first page can find its surroundings. The
    // restore goes first, so that the first page is the one it asks for
    // ("Signing in…") and not a sign-in screen made only to be replaced.
    if (controller)
        detach(controller->restore());
    m_root->refresh();
}

ConsoleApp::~ConsoleApp()
{
    // The window holds the menu bar; it must not outlive what it reads.
    delete m_menuBar.data();
    // The pages go while the navigation and the registry they unbind from
    // are still there.
    delete m_app;
    m_commands->dispose();
}

ConsoleApp* ConsoleApp::of(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* app = qobject_cast<ConsoleApp*>(const_cast<QWidget*>(w)))
            return app;
    }
    return context ? context->window()->findChild<ConsoleApp*>() : nullptr;
}

SessionController* ConsoleApp::sessionOf(const QWidget* context)
{
    ConsoleApp* app = of(context);
    return app ? app->session() : nullptr;
}

Navigation* ConsoleApp::navigationOf(const QWidget* context)
{
    ConsoleApp* app = of(context);
    return app ? app->navigation() : nullptr;
}

FileChooserPlugin* ConsoleApp::fileChooserOf(const QWidget* context)
{
    ConsoleApp* app = of(context);
    return app ? app->fileChooser() : nullptr;
}

AppCommands* ConsoleApp::commandsOf(const QWidget* context)
{
    ConsoleApp* app = of(context);
    return app ? app->commands() : nullptr;
}

ScreenContext ConsoleApp::screenContext() const
{
    return {.session = m_controller,
            .scope = m_scope,
            .navigation = m_navigation,
            .commands = m_commands,
            .fileChooser = m_fileChooser,
            .edits = m_edits};
}

ConsoleMenuBar* ConsoleApp::menuBar() const
{
    return m_menuBar;
}

VelmoraNavigator* ConsoleApp::navigator() const
{
    return m_app->navigator();
}

void ConsoleApp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    installMenuBar();
}

void ConsoleApp::installMenuBar()
{
    auto* window = qobject_cast<QMainWindow*>(this->window());
    if (!window || !m_menuBar || window->menuWidget() == m_menuBar)
        return;
    window->setMenuBar(m_menuBar); // the window deletes the bar it had
    m_menuBar->show();
    m_menuBar->refresh();
}

} // namespace quillane
