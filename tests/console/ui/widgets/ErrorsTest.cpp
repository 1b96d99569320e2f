/*
 * Tests the error and conflict dialogs. Each dialog runs as a coroutine; the test waits for its
 * panel on the window's navigator, checks the title, message and buttons through the dialog probe
 * helpers, then answers it. Each coroutine sets a done flag only after the awaited dialog returns.
 * That lets a test check that the dialog stays open until answered and finishes afterwards. gRPC
 * failures are made through the fake API, so they reach showError the way a real client's would.
 */
#include "console/ui/widgets/Errors.h"

#include "kit/KitTestSupport.h"
#include "support/FakeConsoleApi.h"
#include "console/ui/widgets/DialogProbe.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

class ErrorDialogs : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // The window is shown before any dialog starts, so panels are laid out and can take clicks
        // and key presses.
        window.show();
    }

    // Runs `dialog` as a task that records when it finished.
    template <class T>
    QCoro::Task<> track(QCoro::Task<T> dialog, std::optional<T>* answer, bool* done)
    {
        // A void dialog has no value to store, so only the other branch writes `answer`. `done` is
        // set in both cases, and only after the dialog's task completes.
        if constexpr (std::is_void_v<T>)
            co_await std::move(dialog);
        else
            *answer = co_await std::move(dialog);
        *done = true;
    }

    // When there is no title, the overload without one is called, so the case checks the default
    // title.
    QCoro::Task<> runError(ErrorMessage failure, std::optional<QString> title, bool* done)
    {
        if (title)
            co_await showError(window.home(), failure, *title);
        else
            co_await showError(window.home(), failure);
        *done = true;
    }

    KitWindow window;
};

// Keeps the exception the call ends with, so it can be passed to showError as a client failure.
QCoro::Task<> catchFailure(QCoro::Task<std::vector<cv1::User>> call, std::exception_ptr* failure)
{
    try {
        co_await std::move(call);
    } catch (...) {
        *failure = std::current_exception();
    }
}

// A failure as the real client reports it: a gRPC status through the fake.
std::exception_ptr failedCall(grpc::StatusCode code, const QString& message)
{
    FakeConsoleApi api;
    std::exception_ptr failure;
    // The call is already awaiting inside the task when `fail` answers it, and the test relies on
    // the exception being stored by the time `fail` returns.
    auto running = catchFailure(api.listUsers(), &failure);
    api.next("listUsers").fail(code, message);
    return failure;
}

TEST_F(ErrorDialogs, ErrorShowsTheFailureMessageUnderItsTitle)
{
    struct Case {
        const char* name;
        ErrorMessage failure;
        std::optional<QString> title;
        QString shownTitle;
        QString shownMessage;
    };
    // The expected texts show how a failure becomes a message. An API error keeps its text. An
    // unavailable status becomes a cannot-reach sentence with the status message in brackets. A
    // status without a message falls back to the status code name. Markup is shown as typed.
    const Case cases[] = {
        {"api error, default title", ApiError(grpc::StatusCode::ABORTED, "Version 3 is not the latest."), std::nullopt,
         "Something went wrong", "Version 3 is not the latest."},
        {"unreachable server", failedCall(grpc::StatusCode::UNAVAILABLE, "connection refused"), std::nullopt,
         "Something went wrong", "Cannot reach the server (connection refused)."},
        {"status without a message", failedCall(grpc::StatusCode::PERMISSION_DENIED, QString()), std::nullopt,
         "Something went wrong", "PERMISSION_DENIED"},
        {"plain text with its own title", QStringLiteral("The logo is over 2 MiB."), QStringLiteral("Cannot upload"),
         "Cannot upload", "The logo is over 2 MiB."},
        {"markup stays text", QStringLiteral("<b>bold</b> & <i>x</i>"), std::nullopt, "Something went wrong",
         "<b>bold</b> & <i>x</i>"},
        {"other exception", std::make_exception_ptr(std::runtime_error("disk full")), std::nullopt,
         "Something went wrong", "disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool done = false;
        // The task is held in `running` for the whole case, so the coroutine stays alive while its
        // dialog is open.
        auto running = runError(c.failure, c.title, &done);
        VelmoraDialogPanel* panel = waitForDialog(window.navigator);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(dialogText(panel, "dialog-title"), c.shownTitle);
        EXPECT_EQ(dialogText(panel, "dialog-message"), c.shownMessage);
        auto* message = panel->findChild<VelmoraLabel*>("dialog-message");
        ASSERT_NE(message, nullptr);
        // Plain text format is what keeps the markup case from being drawn as bold and italic.
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        EXPECT_EQ(dialogButtons(panel), QStringList{"OK"});
        EXPECT_EQ(panel->defaultIndex(), 0);
        // The coroutine must still be waiting while the dialog is up; done becomes true only after
        // OK is pressed.
        EXPECT_FALSE(done);
        pressDialogButton(panel, "OK");
        EXPECT_TRUE(waitUntil([&] { return done; }));
        // No dialog may be left on top, so the next case's waitForDialog cannot pick up this
        // panel.
        EXPECT_EQ(topDialog(window.navigator), nullptr);
    }
}

TEST_F(ErrorDialogs, ConflictAnswersReloadOnlyForReload)
{
    enum class Way { keepEditing, reload, returnKey, closedOtherwise };
    struct Case {
        const char* name;
        Way way;
        bool answer;
    };
    const Case cases[] = {
        {"Keep editing", Way::keepEditing, false},
        {"Reload", Way::reload, true},
        {"Return presses the default", Way::returnKey, true},
        {"closed without a choice", Way::closedOtherwise, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<bool> answer;
        bool done = false;
        // Only Reload, chosen by click or by Return, answers true. Keep editing and closing the
        // route another way answer false.
        auto running = track(showConflict(window.home(), QStringLiteral("This channel")), &answer, &done);
        VelmoraDialogPanel* panel = waitForDialog(window.navigator);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(dialogText(panel, "dialog-title"), "Changed by someone else");
        EXPECT_EQ(dialogText(panel, "dialog-message"),
                  "This channel was changed by someone else while you were editing. Reload to see the new "
                  "version; your edits are kept until you do.");
        EXPECT_EQ(dialogButtons(panel), (QStringList{"Keep editing", "Reload"}));
        // Neither choice may use the destructive button kind.
        for (VelmoraButton* b : panel->buttons())
            EXPECT_NE(b->config().kind, VelmoraButtonKind::destructive);
        switch (c.way) {
        case Way::keepEditing:
            pressDialogButton(panel, "Keep editing");
            break;
        case Way::reload:
            pressDialogButton(panel, "Reload");
            break;
        case Way::returnKey:
            // Return presses the default button, and the expected true answer shows that the
            // default is Reload.
            QTest::keyClick(panel, Qt::Key_Return);
            break;
        case Way::closedOtherwise:
            // Closing the top route directly stands for dismissing the dialog without pressing any
            // button.
            window.navigator->top()->close();
            break;
        }
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(answer, std::optional<bool>(c.answer));
    }
}

TEST_F(ErrorDialogs, EscapeDoesNotCloseTheErrorDialog)
{
    bool done = false;
    auto running = runError(QStringLiteral("Nope"), std::nullopt, &done);
    VelmoraDialogPanel* panel = waitForDialog(window.navigator);
    ASSERT_NE(panel, nullptr);
    // Escape is sent and events are pumped, so any close it started would already have run. The
    // same panel must still be on top, and the task must not be done.
    QTest::keyClick(panel, Qt::Key_Escape);
    pumpEvents();
    EXPECT_FALSE(done);
    EXPECT_EQ(topDialog(window.navigator), panel);
    pressDialogButton(panel, "OK");
    EXPECT_TRUE(waitUntil([&] { return done; }));
}

} // namespace
} // namespace quillane::test
