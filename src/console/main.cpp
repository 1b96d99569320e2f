// The entry of the application library.

#include "console/Startup.h"
#include "console/state/SessionController.h"
#include "console/ui/ConsoleApp.h"
#include "console/ui/widgets/FirstFrame.h"
#include "core/Async.h"
#include "host_api/PluginRegistry.h"
#include "rpc/ApiError.h"
#include "rpc/Connections.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QWidget>

namespace quillane {

namespace {

// Holds the place until start-up has read the certificate authority, and
// says so if start-up cannot go on without it.
QLabel* addPlaceholder(QWidget* contentArea)
{
    auto* placeholder = new QLabel(contentArea);
    placeholder->setObjectName("console-start");
    placeholder->setTextFormat(Qt::PlainText);
    placeholder->setAlignment(Qt::AlignCenter);
    contentArea->layout()->addWidget(placeholder);
    return placeholder;
}

void showRefusal(QLabel* placeholder, std::exception_ptr failure)
{
    placeholder->setText("Quillane cannot start: " + ApiError::from(failure).message());
    placeholder->show();
}

// Decodes the certificate authority's certificates once the first page is on
// screen, and puts the refusal in place of the console if they cannot be
// used. Nothing waits for this: every connection checks them before it is
// made, so none is made meanwhile either.
void refuseUnusableCaAfterFirstFrame(QWidget* app, QPointer<QWidget> contentArea, QString caPath)
{
    QPointer<QWidget> console(app);
    runAfterFirstPaint(app, [console, contentArea, caPath] {
        detach(loadPilotCa(caPath), [console, contentArea](std::exception_ptr failure) {
            if (!contentArea)
                return;
            if (console)
                console->deleteLater();
            showRefusal(addPlaceholder(contentArea), failure);
        });
    });
}

// Runs start-up, then shows the application root in place of `placeholder`.
// The controller belongs to the window, so that it outlives the root (the
// content area and everything in it go first).
QCoro::Task<> start(QPointer<QWidget> contentArea, QPointer<QLabel> placeholder, KeychainPlugin* keychain,
                    FileChooserPlugin* chooser)
{
    StartupSettings settings; // the product's
    settings.session.settingsFile = ConsoleSettings::productFile();
    const QString caPath = settings.caPath;
    QPointer<QWidget> window = contentArea->window();
    SessionController* controller = co_await startSession(window, keychain, std::move(settings));
    if (!contentArea || !controller)
        co_return;
    auto* app = new ConsoleApp(controller, contentArea);
    app->setFileChooser(chooser);
    contentArea->layout()->addWidget(app);
    if (placeholder)
        placeholder->deleteLater();
    refuseUnusableCaAfterFirstFrame(app, contentArea, caPath);
}

} // namespace

} // namespace quillane

extern "C" Q_DECL_EXPORT void quillane_main(QWidget* contentArea, quillane::PluginRegistry* registry)
{
    using namespace quillane;
    QPointer<QLabel> guard(addPlaceholder(contentArea));
    detach(start(contentArea, guard, registry ? registry->keychain() : nullptr,
                 registry ? registry->fileChooser() : nullptr), [guard](std::exception_ptr failure) {
        if (guard)
            showRefusal(guard, failure);
    });
}
