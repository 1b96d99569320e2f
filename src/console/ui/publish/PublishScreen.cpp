/*
 * Hosts the publish section. The constructor builds a nav bar holding a tab segment control and a
 * Validate button, above an empty body column. It then subscribes to the changed signal of the
 * store and of the session and to the app's refresh command, and shows the validate tab. showTab
 * destroys the current tab widget and builds the chosen one into the body column. refresh runs on
 * every store or session change: it rewrites the subtitle counts, the segments and the Validate
 * button, then hands over to refreshTab for the tab shown. The store, session, navigation and
 * commands are held through QPointer, so every use checks them for null first.
 */
#include "console/ui/publish/PublishScreen.h"

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/state/SessionController.h"
#include "console/ui/widgets/ScreenContext.h"
#include "console/ui/publish/DiffTab.h"
#include "console/ui/publish/ExportTab.h"
#include "console/ui/publish/PublishRules.h"
#include "console/ui/publish/ValidateTab.h"
#include "console/ui/widgets/FirstFrame.h"
#include "console/ui/widgets/Format.h"
#include "core/Async.h"
#include "kit/Button.h"
#include "kit/Toggles.h"

#include <QVBoxLayout>

namespace quillane {

namespace {

// Without a session every right is off and the username is empty.
PublishRights rightsOf(const SessionController* session)
{
    return session ? publishRights(session->permissions(), session->user()) : PublishRights();
}

} // namespace

PublishScreen::PublishScreen(SessionController* session, PublishStore* store, Navigation* navigation,
                             AppCommands* commands, QWidget* parent)
    : VelmoraScaffold(parent), m_session(session), m_store(store), m_navigation(navigation), m_cmds(commands)
{
    setObjectName(QStringLiteral("screen-publish"));
    auto* bar = new VelmoraNavBar({.title = QStringLiteral("Publish")});
    m_segments = new VelmoraSegmented<Tab>;
    m_segments->setObjectName(QStringLiteral("publish-tabs"));
    m_segments->setAccessibleName(QStringLiteral("Publish view"));
    bar->setLeading({m_segments});
    m_validate = new VelmoraButton({.label = QStringLiteral("Validate"), .kind = VelmoraButtonKind::secondary});
    m_validate->setObjectName(QStringLiteral("publish-validate"));
    bar->setTrailing({m_validate});
    setNavBar(bar);
    auto* body = new QWidget;
    m_bodyColumn = new QVBoxLayout(body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    setBody(body);
    // The binding is registered under this screen so that the destructor can remove exactly this
    // one.
    if (m_cmds)
        m_cmds->bind(Cmd::refresh, this, [this] { refreshAll(); });
    if (m_store)
        connect(m_store, &Observable::changed, this, &PublishScreen::refresh);
    if (m_session)
        connect(m_session, &Observable::changed, this, &PublishScreen::refresh);
    // Builds the first tab. showTab also runs refresh, so the bar, segments and button are
    // configured before the screen is first shown.
    showTab(Tab::validate);
}

PublishScreen::PublishScreen(const ScreenContext& context, QWidget* parent)
    : PublishScreen(context.session, context.publish(), context.navigation, context.commands, parent)
{
}

PublishScreen::~PublishScreen()
{
    if (m_cmds)
        m_cmds->unbind(Cmd::refresh, this);
}

void PublishScreen::showEvent(QShowEvent* event)
{
    VelmoraScaffold::showEvent(event);
    // The callback goes to startAfterFirstFrame together with m_firstShown. It starts a load only
    // when the store has no validation yet, so showing the screen again does not reload data
    // already present.
    startAfterFirstFrame(this, m_firstShown, [this] {
        if (m_store && !m_store->validation())
            refreshAll();
    });
}

void PublishScreen::refreshAll()
{
    // detach lets the refresh run without this screen waiting on it; with no store nothing
    // happens.
    if (m_store)
        detach(m_store->refreshAll());
}

void PublishScreen::showTab(Tab tab)
{
    // A tab's state (open groups, the note, reasons typed) goes with it.
    m_tab = tab;
    // The old tab is hidden and unparented at once, so it leaves the body layout and takes no more
    // input. Deletion waits for the event loop, since code of its own may still be running.
    if (m_view) {
        m_view->hide();
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
    switch (tab) {
    case Tab::validate:
        // The navigation pointer is checked on each call because the QPointer can become null
        // after the tab is made.
        m_view = new ValidateTab(m_store, [this](const QString& type, const QString& id) {
            if (m_navigation)
                m_navigation->openObject(type, id);
        });
        break;
    case Tab::diff:
        m_view = new DiffTab(m_store);
        break;
    case Tab::export_: {
        const PublishRights rights = rightsOf(m_session);
        // These rights only seed the new tab; refreshTab passes it the session's current ones on
        // every refresh.
        m_view = new ExportTab(m_store, rights.mayExport, rights.isOwner, rights.username, this);
        break;
    }
    }
    m_bodyColumn->addWidget(m_view);
    // Configures the bar and refreshes the new tab right away, so it shows the store's current
    // data without waiting for a change signal.
    refresh();
}

void PublishScreen::refresh()
{
    // The subtitle stays empty until a validation exists. Example: 2 errors, 1 warning and 3
    // pending requests give the two countText parts joined with ", ", then ", 3 awaiting
    // approval". With no pending requests that last part is left off.
    QString subtitle;
    if (m_store && m_store->validation()) {
        subtitle = countText(m_store->errorCount(), u"error", u"errors") + ", "
                   + countText(m_store->validation()->warning_count(), u"warning", u"warnings");
        if (m_store->pendingCount() > 0)
            subtitle += ", " + formatCount(m_store->pendingCount()) + " awaiting approval";
    }
    navBar()->configure({.title = QStringLiteral("Publish"), .subtitle = subtitle});
    // Reconfigured on every refresh with the current tab as its value. onChanged ignores the tab
    // already shown, so selecting it again does not rebuild it and lose its open groups or typed
    // text.
    m_segments->configure({.segments = {{Tab::validate, QStringLiteral("Validate")},
                                        {Tab::diff, QStringLiteral("Diff")},
                                        {Tab::export_, QStringLiteral("Export")}},
                           .value = m_tab,
                           .onChanged = [this](const Tab& tab) {
                               if (tab != m_tab)
                                   showTab(tab);
                           }});
    // While the store is busy, the button shows busy and has no action. With no store it is not
    // busy but still has no action.
    const bool idle = !m_store || m_store->busy() == 0;
    m_validate->configure({.label = QStringLiteral("Validate"),
                           .kind = VelmoraButtonKind::secondary,
                           .busy = !idle,
                           .onPressed = m_store && idle ? std::function<void()>([this] { refreshAll(); })
                                                        : std::function<void()>()});
    refreshTab();
}

void PublishScreen::refreshTab()
{
    // qobject_cast finds which kind of tab is shown. Each tab's refresh decides for itself how
    // much it rebuilds.
    if (auto* validate = qobject_cast<ValidateTab*>(m_view))
        validate->refresh();
    else if (auto* diff = qobject_cast<DiffTab*>(m_view))
        diff->refresh();
    else if (auto* exporting = qobject_cast<ExportTab*>(m_view)) {
        // The rights are the session's current ones, not those of the
        // moment the tab was made.
        const PublishRights rights = rightsOf(m_session);
        exporting->setRights(rights.mayExport, rights.isOwner, rights.username);
        exporting->refresh();
    }
}

} // namespace quillane
