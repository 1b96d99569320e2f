// The root and the sign-in screen on the real widgets: what start-up shows
// for each outcome of the restore, the fields' focus, Return, the second
// factor, and the banners after the end of a session.

#include "ConsoleAppFixture.h"

#include "support/AccessibilityRecorder.h"

#include <gmock/gmock.h>

using namespace quillane;
using namespace quillane::test;

namespace {

// Uses the fixture unchanged: each test sets the replies, the keychain or the kept session, then
// calls show().
class SignInTest : public ConsoleAppFixture {};

TEST_F(SignInTest, WithoutSavedSessionTheEmptyUserFieldHasTheFocus)
{
    // Without keep() there is no saved session, so start-up goes straight to the sign-in page.
    show();
    ASSERT_EQ(page(), RootPage::signIn);
    EXPECT_TRUE(login()->userField()->lineEdit()->text().isEmpty());
    EXPECT_TRUE(hasFocus(login()->userField()));
    EXPECT_FALSE(login()->noticeBanner()->isVisible());
    EXPECT_FALSE(login()->errorBanner()->isVisible());
    EXPECT_FALSE(login()->codeField()->isVisible());
}

TEST_F(SignInTest, RestoringShowsSigningInUntilTheServerAnswers)
{
    keep({"ana", "tok-saved", false});
    // hold leaves whoAmI unanswered until the test answers it through session().next.
    replies.hold("whoAmI");
    show();
    EXPECT_EQ(page(), RootPage::restoring);
    EXPECT_TRUE(find("root-restoring"));
    // An empty WhoAmIResponse is enough to reach the shell.
    session().next("whoAmI").reply(cv1::WhoAmIResponse());
    settle();
    EXPECT_EQ(page(), RootPage::shell);
}

// Start-up makes only the page the restore asks for: no sign-in screen
// while the keychain has not answered, then one.
TEST_F(SignInTest, StartUpMakesNoSignInScreenBeforeTheKeychainAnswers)
{
    // The keychain keeps its answer until answerHeld delivers it, so the restoring page can be
    // checked before any sign-in screen exists.
    keychain.holdAnswers = true;
    QWidget content; // looked at before a page replaced on the way is deleted
    // The console is built directly on a parent widget rather than through show(), so it can be
    // looked at before any event runs.
    auto* console = new ConsoleApp(controller.get(), &content);
    EXPECT_EQ(console->root()->page(), RootPage::restoring);
    EXPECT_TRUE(console->findChildren<LoginScreen*>().isEmpty());
    ASSERT_TRUE(keychain.answerHeld());
    settle();
    EXPECT_EQ(console->root()->page(), RootPage::signIn);
    // Exactly one LoginScreen: a single screen made once the keychain has answered.
    EXPECT_EQ(console->findChildren<LoginScreen*>().size(), 1);
}

TEST_F(SignInTest, RefusedSavedTokenFillsTheNameAndFocusesThePassword)
{
    keep({"ana", "tok-stale", false});
    // UNAUTHENTICATED for the saved token drops the saved session but keeps its user name for the
    // form.
    replies.fail("whoAmI", ApiError(grpc::StatusCode::UNAUTHENTICATED, "token expired"));
    show();
    ASSERT_EQ(page(), RootPage::signIn);
    EXPECT_EQ(login()->userField()->lineEdit()->text(), "ana");
    EXPECT_TRUE(hasFocus(login()->passwordField()));
    EXPECT_FALSE(login()->noticeBanner()->isVisible()) << "a refused restore is no ended session";
    EXPECT_FALSE(saved());
}

TEST_F(SignInTest, UnreachableServerOffersTryAgainAndSignInAgain)
{
    keep({"ana", "tok-saved", false});
    replies.fail("whoAmI", ApiError(grpc::StatusCode::UNAVAILABLE, "Cannot reach the server (connection refused)."));
    show();
    // UNAVAILABLE during the restore leads to its own page, not to the sign-in screen.
    ASSERT_EQ(page(), RootPage::unreachable);
    EXPECT_TRUE(find("restore-unreachable")->isVisible());
    EXPECT_TRUE(find<QLabel>("restore-error")->text().startsWith("Cannot reach the server ("));

    // Try again: "Signing in…" while the restore runs, then the page again.
    replies.hold("whoAmI");
    click(find("restore-retry"));
    settle();
    EXPECT_EQ(page(), RootPage::restoring);
    session().next("whoAmI").fail(grpc::StatusCode::UNAVAILABLE, "still down");
    settle();
    ASSERT_EQ(page(), RootPage::unreachable);
    // The text is the prefix with the failure's message in parentheses: "still down" gives "Cannot
    // reach the server (still down).".
    EXPECT_EQ(find<QLabel>("restore-error")->text(), "Cannot reach the server (still down).");

    // Sign in again: the saved session goes, the sign-in screen comes.
    click(find("restore-signin"));
    settle();
    EXPECT_EQ(page(), RootPage::signIn);
    EXPECT_FALSE(saved());
}

TEST_F(SignInTest, ReturnSubmitsFromThePasswordButNeverFromTheUserName)
{
    show();
    type(login()->userField(), "ana");
    QTest::keyClick(login()->userField()->lineEdit(), Qt::Key_Return);
    settle();
    // Return in the user field alone starts no login and makes no client.
    EXPECT_TRUE(identity->logins.empty());
    EXPECT_EQ(clients.count(), 0);
    EXPECT_EQ(page(), RootPage::signIn);

    type(login()->passwordField(), "pw");
    QTest::keyClick(login()->passwordField()->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(page(), RootPage::shell);
    // The login request carries the password as typed.
    EXPECT_EQ(session().last("login").requestAs<cv1::LoginRequest>().password(), "pw");
}

TEST_F(SignInTest, SubmitWhileBusyIsIgnoredAndTheFieldsAreReadOnly)
{
    replies.hold("login");
    show();
    type(login()->userField(), "ana");
    type(login()->passwordField(), "pw");
    click(login()->submitButton());
    settle();
    ASSERT_TRUE(login()->isBusy());
    EXPECT_TRUE(login()->userField()->lineEdit()->isReadOnly());
    EXPECT_TRUE(login()->passwordField()->lineEdit()->isReadOnly());
    EXPECT_FALSE(login()->submitButton()->isEnabled());
    // While the held login runs, neither a direct submit() nor Return sends anything more: one
    // client and one login in all.
    login()->submit();
    QTest::keyClick(login()->passwordField()->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(clients.count(), 1);
    EXPECT_EQ(session().count("login"), 1);
}

TEST_F(SignInTest, RefusedPasswordShowsTheMessageInDangerAndGivesTheFocusBack)
{
    replies.fail("login", ApiError(grpc::StatusCode::UNAUTHENTICATED, "Wrong user name or password."));
    show();
    type(login()->userField(), "ana");
    type(login()->passwordField(), "nope");
    QTest::keyClick(login()->passwordField()->lineEdit(), Qt::Key_Return);
    settle();
    ASSERT_EQ(page(), RootPage::signIn);
    EXPECT_FALSE(login()->isBusy());
    EXPECT_TRUE(login()->errorBanner()->isVisible());
    EXPECT_EQ(login()->errorBanner()->config().text, "Wrong user name or password.");
    EXPECT_EQ(login()->errorBanner()->config().tone, VelmoraTone::danger);
    EXPECT_TRUE(hasFocus(login()->passwordField()));
    EXPECT_FALSE(login()->codeField()->isVisible());
}

TEST_F(SignInTest, TheColumnStaysPutWhenTheErrorBannerComesAndGoes)
{
    replies.fail("login", ApiError(16, "Wrong user name or password."));
    show();
    // Tops in window coordinates, so any shift of a field inside the column shows up.
    auto topOf = [&](QWidget* w) { return w->mapTo(window.get(), QPoint(0, 0)).y(); };
    const int user = topOf(login()->userField());
    const int password = topOf(login()->passwordField());
    type(login()->userField(), "ana");
    type(login()->passwordField(), "nope");
    click(login()->submitButton());
    settle();
    ASSERT_TRUE(login()->errorBanner()->isVisible());
    EXPECT_EQ(topOf(login()->userField()), user);
    EXPECT_EQ(topOf(login()->passwordField()), password);
    EXPECT_GT(topOf(login()->submitButton()), topOf(login()->errorBanner())) << "the banner pushes only what is below";

    // Submitting again clears the banner while the sign-in runs.
    replies.hold("login");
    click(login()->submitButton());
    settle();
    ASSERT_FALSE(login()->errorBanner()->isVisible());
    EXPECT_EQ(topOf(login()->userField()), user);
}

TEST_F(SignInTest, TheColumnIsCentredAcrossTheWindow)
{
    show();
    // The button sits at the column's right edge.
    QWidget* button = login()->submitButton();
    const int right = button->mapTo(window.get(), QPoint(button->width(), 0)).x();
    // The column's left edge is the button's right edge minus columnWidth; for example a 1000-wide
    // window with right at 700 and a 400 column gives margins of 300 on each side, and 1 pixel of
    // difference is allowed for odd widths.
    const int left = right - LoginScreen::columnWidth;
    EXPECT_LE(std::abs(left - (window->width() - right)), 1) << "column from " << left << " to " << right;
}

TEST_F(SignInTest, SecondFactorBringsTheFocusedCodeRowAndSendsTheCodeNext)
{
    replies.fail("login", ApiError(grpc::StatusCode::UNAUTHENTICATED, "second factor required"));
    show();
    type(login()->userField(), "ana");
    type(login()->passwordField(), "pw");
    click(login()->submitButton());
    settle();

    ASSERT_TRUE(login()->codeField()->isVisible());
    EXPECT_TRUE(hasFocus(login()->codeField()));
    EXPECT_EQ(login()->codeField()->lineEdit()->placeholderText(), "123456");
    // The server's "second factor required" is not shown: the banner carries the screen's own
    // codeAskedText in the accent tone.
    EXPECT_EQ(login()->errorBanner()->config().text, LoginScreen::codeAskedText);
    EXPECT_EQ(login()->errorBanner()->config().tone, VelmoraTone::accent);

    // A wrong code: the server's message, still in the accent tone, and the
    // focus back in the code field.
    replies.fail("login", ApiError(grpc::StatusCode::UNAUTHENTICATED, "That code is not valid."));
    type(login()->codeField(), "000000");
    QTest::keyClick(login()->codeField()->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(session().last("login").requestAs<cv1::LoginRequest>().totp(), "000000");
    EXPECT_EQ(login()->errorBanner()->config().text, "That code is not valid.");
    EXPECT_EQ(login()->errorBanner()->config().tone, VelmoraTone::accent);
    EXPECT_TRUE(hasFocus(login()->codeField()));

    replies.stopFailing("login");
    login()->codeField()->lineEdit()->clear();
    // Spaces around the code are trimmed before it is sent: " 123456 " goes out as "123456".
    type(login()->codeField(), " 123456 ");
    QTest::keyClick(login()->codeField()->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(session().last("login").requestAs<cv1::LoginRequest>().totp(), "123456");
    EXPECT_EQ(page(), RootPage::shell);
}

// Assistive tools hear a bullet for each character of the password and
// the code, never the characters, from typing to the clearing after the
// sign-in; the code is a secret as the password is.
TEST_F(SignInTest, AssistiveToolsHearBulletsForThePasswordAndTheCode)
{
    replies.fail("login", ApiError(grpc::StatusCode::UNAUTHENTICATED, "second factor required"));
    show();
    // Made before any typing, so what tools hear from the first keystroke on is recorded.
    AccessibilityRecorder recorder;
    QLineEdit* password = login()->passwordField()->lineEdit();
    QLineEdit* code = login()->codeField()->lineEdit();
    type(login()->userField(), "ana");
    type(login()->passwordField(), "secret-ops");
    click(login()->submitButton());
    settle();
    ASSERT_TRUE(login()->codeField()->isVisible());
    replies.stopFailing("login");
    type(login()->codeField(), "914273");
    recorder.readTree(window.get());
    QTest::keyClick(code, Qt::Key_Return);
    settle();
    ASSERT_EQ(page(), RootPage::shell);
    const auto& sent = session().last("login").requestAs<cv1::LoginRequest>();
    // The server did receive the real secrets, so the bullets are only what tools hear.
    EXPECT_EQ(sent.password(), "secret-ops");
    EXPECT_EQ(sent.totp(), "914273");

    // carrying lists every place the plain secret reached tools; both lists have to be empty.
    EXPECT_THAT(recorder.carrying("secret-ops", password), ::testing::IsEmpty());
    EXPECT_THAT(recorder.carrying("914273", code), ::testing::IsEmpty());
    for (const QLineEdit* editor : {password, code}) {
        const QStringList told = recorder.textsFrom(editor);
        EXPECT_FALSE(told.isEmpty()) << "tools hear the typing";
        for (const QString& text : told)
            EXPECT_EQ(text, QString(text.size(), QChar(0x2022)));
    }
}

TEST_F(SignInTest, EndedSessionShowsTheNoticeAndSignOutDoesNot)
{
    keep({"ana", "tok-saved", false});
    show();
    ASSERT_EQ(page(), RootPage::shell);

    // The server refuses the stream's token: the session ends.
    session().watches().back()->finish(ApiError(grpc::StatusCode::UNAUTHENTICATED, "token expired"));
    settle();
    ASSERT_EQ(page(), RootPage::signIn);
    EXPECT_TRUE(login()->noticeBanner()->isVisible());
    EXPECT_EQ(login()->noticeBanner()->config().text, SessionController::sessionEndedText);
    // The user name is kept for the next sign-in.
    EXPECT_EQ(login()->userField()->lineEdit()->text(), "ana");

    signInThroughTheScreen("ana", "pw");
    ASSERT_EQ(page(), RootPage::shell);
    menuBar().action(MenuCommand::signOut)->trigger();
    settle();
    ASSERT_EQ(page(), RootPage::signIn);
    // A sign-out the user asked for shows no notice.
    EXPECT_FALSE(login()->noticeBanner()->isVisible());
}

TEST_F(SignInTest, StreamEndedByTheServerDuringSignOutShowsNoNotice)
{
    keep({"ana", "tok-saved", false});
    // The logout is held so that the stream ends while the sign-out is still pending.
    replies.hold("logout");
    show();
    ASSERT_EQ(page(), RootPage::shell);
    menuBar().action(MenuCommand::signOut)->trigger();
    settle();
    // The server ends the session's stream before it answers the logout.
    session().watches().back()->finish(ApiError(grpc::StatusCode::UNAUTHENTICATED, "session ended"));
    settle();
    ASSERT_EQ(page(), RootPage::signIn);
    EXPECT_FALSE(login()->noticeBanner()->isVisible());
    session().next("logout").reply();
    settle();
    EXPECT_FALSE(login()->noticeBanner()->isVisible());
    // No notice is left on the controller either, even after the logout is answered.
    EXPECT_FALSE(controller->notice());
}

TEST_F(SignInTest, EachFallBackMakesANewSignInScreenAndKeepsItWhileTheChoiceHolds)
{
    replies.fail("login", ApiError(grpc::StatusCode::UNAUTHENTICATED, "second factor required"));
    show();
    // Watches the first screen so the test can see whether it is kept or deleted.
    QPointer<LoginScreen> first = login();
    type(login()->userField(), "ana");
    type(login()->passwordField(), "pw");
    click(login()->submitButton());
    // The controller notifies again (a failed restore retried elsewhere
    // would too): typed text and the code row survive.
    ASSERT_TRUE(waitUntil([&] { return first && first->needsCode(); }));
    // A second notification while the choice is still the sign-in page.
    Q_EMIT controller->changed();
    settle();
    EXPECT_EQ(login(), first.data());
    EXPECT_TRUE(login()->codeField()->isVisible());
    EXPECT_EQ(login()->userField()->lineEdit()->text(), "ana");

    replies.stopFailing("login");
    type(login()->codeField(), "123456");
    QTest::keyClick(login()->codeField()->lineEdit(), Qt::Key_Return);
    // Waits rather than settles: on a loaded machine the sign-in's steps
    // may not all run within one settle.
    ASSERT_TRUE(waitUntil([&] { return page() == RootPage::shell; }));
    EXPECT_TRUE(waitUntil([&] {
        // Settling inside each poll keeps events running between checks until the old screen's
        // pointer clears.
        settle();
        return !first;
    })) << "the old sign-in screen is deleted";
    await(controller->signOut());
    ASSERT_TRUE(waitUntil([&] { return page() == RootPage::signIn && login(); }));
    EXPECT_FALSE(login()->needsCode()) << "a new screen starts without the code row";
}

TEST(RootPageChoice, FollowsTheSessionInOrder)
{
    struct Case {
        bool restoring, signedIn, restoreFailed;
        RootPage page;
    };
    const Case cases[] = {
        {true, false, false, RootPage::restoring},   {true, true, false, RootPage::restoring},
        {true, false, true, RootPage::restoring},    {false, true, false, RootPage::shell},
        {false, true, true, RootPage::shell},        {false, false, false, RootPage::signIn},
        {false, false, true, RootPage::unreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "restoring " << c.restoring << ", signed in " << c.signedIn
                                        << ", restore failed " << c.restoreFailed);
        // Restoring wins over everything else, then signed in wins over a failed restore; the
        // unreachable page comes only when neither holds and the restore failed.
        EXPECT_EQ(chooseRootPage(c.restoring, c.signedIn, c.restoreFailed), c.page);
    }
}

} // namespace
