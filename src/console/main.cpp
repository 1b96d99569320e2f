// The entry of the application library.

#include "console/api/ApiError.h"
#include "console/state/SessionController.h"
#include "console/state/Startup.h"
#include "core/Async.h"
#include "host_api/PluginRegistry.h"
#include "update/UpdateHost.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace quillane {

namespace {

// A plain view of the session's state. It stands where the application root
// will be and shows the controller's fields as text.
class SessionStateView final : public QWidget {
public:
    explicit SessionStateView(QWidget* parent)
        : QWidget(parent)
        , m_label(new QLabel(this))
    {
        setObjectName("session-state");
        m_label->setObjectName("session-state-text");
        m_label->setTextFormat(Qt::PlainText);
        m_label->setAlignment(Qt::AlignCenter);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_label);
    }

    void follow(SessionController* controller)
    {
        m_controller = controller;
        connect(controller, &SessionController::changed, this, &SessionStateView::refresh);
        refresh();
    }

    void showFailure(const QString& text) { m_label->setText("Quillane cannot start: " + text); }

private:
    void refresh()
    {
        if (!m_controller)
            return;
        const SessionController& c = *m_controller;
        QStringList lines;
        if (c.workspace())
            connect(&c.workspace()->watcher(), &WatchController::changed, this, &SessionStateView::refresh,
                    Qt::UniqueConnection);
        if (c.restoring())
            lines << "Signing in…";
        else if (c.signedIn())
            lines << "Signed in as " + c.username() + " (change feed: "
                    + watchStatusText(c.workspace()->status()) + ")";
        else if (c.restoreError())
            lines << *c.restoreError();
        else
            lines << "Signed out" + (c.username().isEmpty() ? QString() : " (" + c.username() + ")");
        if (c.notice())
            lines << *c.notice();
        m_label->setText(lines.join('\n'));
    }

    QLabel* m_label;
    QPointer<SessionController> m_controller;
};

QCoro::Task<> start(QPointer<SessionStateView> view, KeychainPlugin* keychain)
{
    StartupSettings settings; // the product's
    SessionController* controller = co_await startSession(view, keychain, std::move(settings));
    if (!view || !controller)
        co_return;
    view->follow(controller);
    co_await controller->restore();
}

} // namespace

} // namespace quillane

extern "C" Q_DECL_EXPORT void quillane_main(QWidget* contentArea, quillane::PluginRegistry* registry)
{
    using namespace quillane;
    auto* view = new SessionStateView(contentArea);
    QPointer<SessionStateView> guard(view);
    // Start-up installs the updater before its first wait, so the overlay
    // below finds it. Start-up cannot go on without the certificate
    // authority: say so and stop.
    detach(start(guard, registry ? registry->keychain() : nullptr), [guard](std::exception_ptr failure) {
        if (guard)
            guard->showFailure(ApiError::from(failure).message());
    });
    // The update overlay wraps the whole window content.
    contentArea->layout()->addWidget(new UpdateHost(view, contentArea));
}
