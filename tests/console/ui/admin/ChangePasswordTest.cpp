/*
 * Drives the change-password sheet on a signed-in fake session. Each test opens the sheet through
 * open(), which starts showChangePassword as a coroutine and finds the sheet on the page that is
 * open. The test then types into the three fields, clicks Save or presses Return, and answers the
 * held changePassword call. Holding the call lets a test check the busy state before it replies or
 * fails. closed turns true only when the sheet's task has returned, so waiting on it shows the
 * sheet really ended.
 */
#include "console/ui/ChangePassword.h"

#include "console/ui/admin/SignedInFixture.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "support/AccessibilityRecorder.h"

#include <QLineEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillane::test {
namespace {

class ChangePasswordTest : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // Holding changePassword keeps each request pending until the test calls reply or fail on
        // it, so the state between sending and answering can be checked.
        replies.hold("changePassword");
    }

    // closed is reset before a new sheet starts, so a test that opens several sheets in turn does
    // not see the previous one's close. The task is stored in running so that it lives as long as
    // the fixture.
    ChangePasswordSheet* open()
    {
        closed = false;
        running = track(showChangePassword(window.home(), controller.get()));
        return openSheet<ChangePasswordSheet>();
    }

    // Wraps the sheet's task so that closed flips only after the awaited sheet has returned,
    // whichever way it closed.
    QCoro::Task<> track(QCoro::Task<> sheet)
    {
        co_await std::move(sheet);
        closed = true;
    }

    void fill(ChangePasswordSheet* sheet, const QString& current, const QString& next, const QString& again)
    {
        type(sheet->currentField(), current);
        type(sheet->newField(), next);
        type(sheet->againField(), again);
    }

    // Gives the banner text only while the banner is visible within the sheet, so a hidden banner
    // that still holds an old message reads as empty.
    QString banner(ChangePasswordSheet* sheet) const
    {
        return sheet->banner()->isVisibleTo(sheet) ? sheet->banner()->config().text : QString();
    }

    std::optional<QCoro::Task<>> running;
    bool closed = false;
};

TEST_F(ChangePasswordTest, OpensWithCurrentFocused)
{
    ChangePasswordSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 440);
    EXPECT_EQ(sheet->config().title, "Change password");
    EXPECT_EQ(sheet->config().subtitle, "At least 12 characters.");
    EXPECT_TRUE(sheet->currentField()->lineEdit()->hasFocus());
    EXPECT_TRUE(sheet->newField()->config().obscure);
    EXPECT_EQ(banner(sheet), QString());
}

TEST_F(ChangePasswordTest, LocalChecksRunInOrderAndSendNothing)
{
    struct Case {
        const char* name;
        QString next;
        QString again;
        QString error;
    };
    // Each case breaks a single local rule. The first shows that length is checked before the
    // repetition. The second counts UTF-16 units: five emoji at two units each plus "a" make 11,
    // one short of 12. The last shows that the repetition is compared without trimming.
    const Case cases[] = {
        {"eleven characters, repetition differs", "abcdefghijk", "zzz",
         "The new password needs at least 12 characters."},
        {"eleven UTF-16 units", QString::fromUtf8("😀😀😀😀😀a"), QString::fromUtf8("😀😀😀😀😀a"),
         "The new password needs at least 12 characters."},
        {"twelve characters, repetition differs", "abcdefghijkl", "abcdefghijkL", "The two new passwords differ."},
        {"repetition not trimmed", "abcdefghijkl", "abcdefghijkl ", "The two new passwords differ."},
    };
    ChangePasswordSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    // One sheet serves every case. Each fill replaces all three texts, and each rejected click
    // must leave the sheet idle for the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(sheet, "old-secret", c.next, c.again);
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        EXPECT_EQ(banner(sheet), c.error);
        EXPECT_FALSE(sheet->busy());
    }
    // No rejection reaches the server; every case fails before a request is built.
    EXPECT_EQ(session().count("changePassword"), 0);
}

TEST_F(ChangePasswordTest, SuccessSendsBothPasswordsAndCloses)
{
    ChangePasswordSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    // Six emoji are twelve UTF-16 units: long enough.
    const QString next = QString::fromUtf8("😀😀😀😀😀😀");
    // The current field is left empty to show that the sheet does not require it locally.
    fill(sheet, "", next, next);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->busy());
    EXPECT_TRUE(sheet->saveButton()->isBusy());
    // While the request runs, only the sheet and its button report busy; the fields stay enabled.
    EXPECT_TRUE(sheet->currentField()->isEnabled());
    FakeCall& call = session().next("changePassword");
    const auto& request = call.requestAs<cv1::ChangePasswordRequest>();
    EXPECT_TRUE(request.old_password().empty()) << "the current password is sent as typed, even empty";
    EXPECT_TRUE(request.new_password() == utf8(next));
    // The request carries the token of the signed-in console session.
    EXPECT_EQ(call.token(), consoleToken);
    call.reply();
    EXPECT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_NE(controller->workspace(), nullptr) << "the session goes on";
}

TEST_F(ChangePasswordTest, ServerRefusalShowsInTheBannerAndKeepsTheTexts)
{
    ChangePasswordSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    fill(sheet, "wrong-one", "abcdefghijkl", "abcdefghijkl");
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // The server's message is shown verbatim, and the typed texts are left in place for another
    // try.
    session().next("changePassword").fail(grpc::StatusCode::INVALID_ARGUMENT, "The current password is wrong.");
    EXPECT_EQ(banner(sheet), "The current password is wrong.");
    EXPECT_FALSE(sheet->busy());
    EXPECT_FALSE(sheet->saveButton()->isBusy());
    EXPECT_TRUE(sheet->newField()->text() == "abcdefghijkl");
    EXPECT_TRUE(sheet->currentField()->text() == "wrong-one");
    EXPECT_FALSE(closed);

    // A new try clears the message while it runs.
    QTest::keyClick(sheet->againField()->lineEdit(), Qt::Key_Return);
    // Return in the repeat field resubmits, and the old message is already gone before the reply
    // arrives.
    EXPECT_EQ(banner(sheet), QString());
    session().next("changePassword").reply();
    EXPECT_TRUE(waitUntil([&] { return closed; }));
}

TEST_F(ChangePasswordTest, ReturnSavesOnlyInNewAgainAndNeverTwiceAtOnce)
{
    ChangePasswordSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    fill(sheet, "old-secret", "abcdefghijkl", "abcdefghijkl");
    // Return in the current field and in the new field sends nothing; only the repeat field
    // submits.
    QTest::keyClick(sheet->currentField()->lineEdit(), Qt::Key_Return);
    QTest::keyClick(sheet->newField()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(session().count("changePassword"), 0);
    QTest::keyClick(sheet->againField()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(session().count("changePassword"), 1);
    // While it runs, neither Return nor the button starts another request.
    QTest::keyClick(sheet->againField()->lineEdit(), Qt::Key_Return);
    // The button is forced out of its busy state to show that the guard against a second request
    // lies in the sheet's own busy state.
    sheet->saveButton()->setBusy(false); // even a button that slipped out of its busy state
    sheet->saveButton()->click();
    EXPECT_EQ(session().count("changePassword"), 1);
    session().next("changePassword").reply();
    EXPECT_TRUE(waitUntil([&] { return closed; }));
    // The banner must still be empty after a success.
    EXPECT_EQ(banner(sheet), QString()) << "a success was reported as a failure";
}

TEST_F(ChangePasswordTest, WithoutASessionAtSaveTheBannerAsksToSignIn)
{
    ChangePasswordSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    // The QPointer tells whether signing out deleted the sheet; the test needs the sheet alive to
    // click Save afterwards.
    QPointer<ChangePasswordSheet> alive(sheet);
    // The API is kept from before the sign-out so the request count is read where the sheet would
    // have sent it.
    FakeConsoleApi& before = session();
    await(controller->signOut());
    ASSERT_EQ(controller->workspace(), nullptr);
    ASSERT_TRUE(alive);
    fill(sheet, "old-secret", "abcdefghijkl", "abcdefghijkl");
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    EXPECT_EQ(banner(sheet), "Sign in first.");
    EXPECT_FALSE(sheet->busy());
    EXPECT_EQ(before.count("changePassword"), 0);
}

TEST_F(ChangePasswordTest, CancelAndEscapeClose)
{
    // Runs once with the Cancel button and once with Escape, opening a fresh sheet each time.
    // pumpEvents lets the closed page go before the next open.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        ChangePasswordSheet* sheet = open();
        ASSERT_NE(sheet, nullptr);
        if (escape) {
            QTest::keyClick(sheet->currentField()->lineEdit(), Qt::Key_Escape);
        } else {
            // The Cancel button is found by its label among the sheet's kit buttons.
            for (VelmoraButton* b : sheet->findChildren<VelmoraButton*>()) {
                if (b->label() == "Cancel")
                    QTest::mouseClick(b, Qt::LeftButton);
            }
        }
        EXPECT_TRUE(waitUntil([&] { return closed; }));
        pumpEvents();
    }
}

// Typing each password and typing over it again: assistive tools hear
// bullets, never a character of any of the three.
TEST_F(ChangePasswordTest, AssistiveToolsHearBulletsForEveryPassword)
{
    ChangePasswordSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    // The recorder exists before any typing, so it collects events from the first keystroke.
    // Filling, clearing and filling again also covers text typed over a selection.
    AccessibilityRecorder recorder;
    fill(sheet, "old-secret", "new-phrase-17", "new-phrase-17");
    fill(sheet, "", "", "");
    fill(sheet, "old-secret", "new-phrase-17", "new-phrase-17");
    recorder.readTree(sheet);
    const std::pair<VelmoraTextField*, QString> fields[] = {{sheet->currentField(), "old-secret"},
                                                            {sheet->newField(), "new-phrase-17"},
                                                            {sheet->againField(), "new-phrase-17"}};
    for (const auto& [field, typed] : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_EQ(field->text(), typed);
        EXPECT_THAT(recorder.carrying(typed, field->lineEdit()), ::testing::IsEmpty());
        EXPECT_FALSE(recorder.textsFrom(field->lineEdit()).isEmpty()) << "tools hear the typing";
    }
}

} // namespace
} // namespace quillane::test
