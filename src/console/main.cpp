// The entry of the application library.

#include "console/Startup.h"
#include "console/state/SessionController.h"
#include "console/ui/ConsoleApp.h"
#include "core/Async.h"
#include "host_api/PluginRegistry.h"
#include "rpc/ApiError.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QWidget>

namespace quillane {

namespace {

// Runs start-up, then shows the application root in place of `placeholder`.
// The controller belongs to the window, so that it outlives the root (the
// content area and everything in it go first).
QCoro::Task<> start(QPointer<QWidget> contentArea, QPointer<QLabel> placeholder, KeychainPlugin* keychain,
                    FileChooserPlugin* chooser)
{
    StartupSettings settings; // the product's
    QPointer<QWidget> window = contentArea->window();
    SessionController* controller = co_await startSession(window, keychain, std::move(settings));
    if (!contentArea || !controller)
        co_return;
    auto* app = new ConsoleApp(controller, contentArea);
    app->setFileChooser(chooser);
    contentArea->layout()->addWidget(app);
    if (placeholder)
        placeholder->deleteLater();
}

} // namespace

} // namespace quillane

extern "C" Q_DECL_EXPORT void quillane_main(QWidget* contentArea, quillane::PluginRegistry* registry)
{
    using namespace quillane;
    // Holds the place until start-up has read the certificate authority,
    // and says so if start-up cannot go on without it.
    auto* placeholder = new QLabel(contentArea);
    placeholder->setObjectName("console-start");
    placeholder->setTextFormat(Qt::PlainText);
    placeholder->setAlignment(Qt::AlignCenter);
    contentArea->layout()->addWidget(placeholder);
    QPointer<QLabel> guard(placeholder);
    detach(start(contentArea, guard, registry ? registry->keychain() : nullptr,
                 registry ? registry->fileChooser() : nullptr), [guard](std::exception_ptr failure) {
        if (guard)
            guard->setText("Quillane cannot start: " + ApiError::from(failure).message());
    });
}
