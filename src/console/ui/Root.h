#pragma once
// The navigator's first page: what the console shows follows the session.
// The choice is a plain function; the page shown is kept while the choice
// holds (typed text and the code row survive a notification), and a new
// page is made whenever it changes: a new sign-in screen at each fall-back,
// a new shell at each sign-in.

#include "console/state/SessionController.h"
#include "console/ui/widgets/ScreenContext.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillane {

enum class RootPage { restoring, shell, signIn, unreachable };

// In this order: restoring wins, then signed in (a workspace and a user),
// then the sign-in screen unless the last restore failed.
RootPage chooseRootPage(bool restoring, bool signedIn, bool restoreFailed);
RootPage chooseRootPage(const SessionController& controller);

class Root : public QWidget {
    Q_OBJECT
public:
    // What a new shell is handed, asked for each time one is made.
    using ContextSource = std::function<ScreenContext()>;

    // `controller` must outlive the root. Shows nothing until refresh().
    Root(SessionController* controller, ContextSource context, QWidget* parent = nullptr);

    // Chooses again and replaces the page when the choice changed.
    void refresh();

    RootPage page() const { return m_page; }
    QWidget* currentPage() const { return m_current; }

private:
    QWidget* makePage(RootPage page);

    QPointer<SessionController> m_controller;
    ContextSource m_context;
    RootPage m_page = RootPage::restoring;
    QPointer<QWidget> m_current;
};

// The "Signing in…" page while a saved session is restored.
QWidget* makeRestoringPage(QWidget* parent);

} // namespace quillane
