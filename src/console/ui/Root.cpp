/*
 * Chooses the window's single top page from the session controller's state and swaps it.
 * chooseRootPage puts restoring first, then signed in, then sign-in; the unreachable page appears
 * only after a failed restore. Root::refresh rebuilds the page only when that choice changes,
 * first closing what the navigator had opened for the old page. The constructor builds no page;
 * the first changed signal does.
 */
#include "console/ui/Root.h"

#include "console/ui/LoginScreen.h"
#include "console/ui/Shell.h"
#include "console/ui/Unreachable.h"
#include "kit/List.h"
#include "kit/Navigator.h"
#include "kit/Scaffold.h"

#include <QVBoxLayout>

namespace quillane {

RootPage chooseRootPage(bool restoring, bool signedIn, bool restoreFailed)
{
    // Order matters: while restoring, the restoring page shows even if signed in, and a restore
    // error counts only when the controller is neither restoring nor signed in.
    if (restoring)
        return RootPage::restoring;
    if (signedIn)
        return RootPage::shell;
    if (!restoreFailed)
        return RootPage::signIn;
    return RootPage::unreachable;
}

RootPage chooseRootPage(const SessionController& controller)
{
    return chooseRootPage(controller.restoring(), controller.signedIn(), controller.restoreError().has_value());
}

QWidget* makeRestoringPage(QWidget* parent)
{
    auto* page = new VelmoraScaffold(parent);
    page->setObjectName("root-restoring");
    page->setBody(new VelmoraEmpty({.message = "Signing in…", .busy = true}));
    return page;
}

Root::Root(SessionController* controller, ContextSource context, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_context(std::move(context))
{
    setObjectName("root");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (controller)
        connect(controller, &SessionController::changed, this, &Root::refresh);
}

void Root::refresh()
{
    if (!m_controller)
        return;
    const RootPage page = chooseRootPage(*m_controller);
    // A null m_current means no page exists yet, so the first refresh builds one even when the
    // choice equals m_page's initial value.
    if (m_current && page == m_page)
        return;
    const RootPage old = m_page;
    m_page = page;
    if (m_current) {
        // What was open over the shell belonged to the session; over
        // another page, what that page opened belonged to it.
        if (auto* navigator = VelmoraNavigator::of(this)) {
            if (old == RootPage::shell)
                navigator->closeAll();
            else
                navigator->closeOpenedIn(m_current);
        }
        // Later: the page may be the one whose wait has just ended (a
        // sign-in that succeeded), still running on the stack.
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = makePage(page);
    layout()->addWidget(m_current);
    m_current->show();
}

QWidget* Root::makePage(RootPage page)
{
    switch (page) {
    case RootPage::restoring:
        return makeRestoringPage(this);
    case RootPage::shell:
        // Uses the context source when one is set; otherwise the context holds only the session.
        return new Shell(m_context ? m_context() : ScreenContext{.session = m_controller}, this);
    case RootPage::signIn:
        return new LoginScreen(m_controller, this);
    case RootPage::unreachable:
    // Any value outside the named pages also falls back to the unreachable page.
    default:
        return new Unreachable(m_controller, this);
    }
}

} // namespace quillane
