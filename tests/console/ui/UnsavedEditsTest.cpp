// Leaving the channel editor with unsaved edits through the real root: a
// choice of another row or section, signing out, quitting and closing the
// window each ask "Save changes to this channel?" first; Cancel (and
// Escape) stays with every edit, Don't Save goes on, Save goes on once the
// save is made. Quitting is only asked, never done, in the test program.

#include "ConsoleAppFixture.h"

#include "console/ui/channels/ChannelEditor.h"
#include "console/ui/channels/ChannelsScreen.h"
#include "console/ui/widgets/DialogProbe.h"
#include "console/ui/widgets/EditGuard.h"

#include <QCloseEvent>

using namespace quillane;
using namespace quillane::test;

namespace {

// Each value is one way of leaving the editor: leave() performs it and left() checks that it took
// effect.
enum class Leave { otherRow, otherSection, signOut, quit, closeWindow };

// Label for SCOPED_TRACE; the empty string is returned only for a value outside the enum.
const char* nameOf(Leave leave)
{
    switch (leave) {
    case Leave::otherRow: return "another row";
    case Leave::otherSection: return "another section";
    case Leave::signOut: return "sign out";
    case Leave::quit: return "quit";
    case Leave::closeWindow: return "close the window";
    }
    return "";
}

class UnsavedEditsTest : public ConsoleAppFixture {
protected:
    void SetUp() override
    {
        cv1::WhoAmIResponse me;
        *me.mutable_user() = userNamed("ana", {cv1::ROLE_OWNER});
        replies.set("whoAmI", me);
        cv1::ListChannelsResponse channels;
        // Two channels at version 1 named "Channel 1" and "Channel 2", so typing " edited" gives
        // "Channel 1 edited".
        for (int i = 1; i <= 2; ++i) {
            cv1::Channel* c = channels.add_channels();
            c->set_id("ch-" + std::to_string(i));
            c->set_version(1);
            c->mutable_profile()->set_display_name("Channel " + std::to_string(i));
            c->mutable_profile()->mutable_description_short()->set_en("Short");
        }
        replies.set("listChannels", channels);
        keep({"ana", "tok-saved", false});
        show();
        ASSERT_EQ(page(), RootPage::shell);
        feedReady();
    }

    // Null when there is no shell or its screen is not a channels screen, for example after moving
    // to bundles.
    ChannelsScreen* screen() const { return qobject_cast<ChannelsScreen*>(shell() ? shell()->screen() : nullptr); }
    ChannelEditor* editor() const { return find<ChannelEditor>("channel-editor"); }

    // Selects ch-1 and types into its display name.
    void editFirstChannel()
    {
        ASSERT_TRUE(screen());
        // Calls the table's selection callback directly, as choosing a row would.
        screen()->table()->config().onSelectionChanged(VelmoraKeySet{"ch-1"});
        settle();
        ASSERT_TRUE(editor());
        // The typed text goes after the existing name, making the draft dirty.
        type(editor()->findChild<VelmoraTextField*>("f-displayName"), " edited");
        settle();
        ASSERT_TRUE(editor()->draft()->dirty());
    }

    void leave(Leave how)
    {
        switch (how) {
        case Leave::otherRow:
            screen()->table()->config().onSelectionChanged(VelmoraKeySet{"ch-2"});
            break;
        case Leave::otherSection:
            click(shell()->sidebar()->row("bundles"));
            break;
        case Leave::signOut:
            menuBar().action(MenuCommand::signOut)->trigger();
            break;
        case Leave::quit:
            menuBar().action(MenuCommand::quit)->trigger();
            break;
        case Leave::closeWindow:
            window->close();
            break;
        }
        // Lets the question, or the leaving itself, appear before the caller checks.
        settle();
    }

    // Whether the console left the edited channel as `how` asked.
    bool left(Leave how) const
    {
        switch (how) {
        case Leave::otherRow: return editor() && editor()->channel().id() == "ch-2";
        case Leave::otherSection: return shell() && shell()->screenSection() == Section::bundles;
        case Leave::signOut: return page() == RootPage::signIn;
        case Leave::quit: return false; // only asked here: the test program goes on
        case Leave::closeWindow: return !window->isVisible();
        }
        return false;
    }

    // The dialog on top of the navigator, or null when none is open.
    VelmoraDialogPanel* question() const { return topDialog(app->navigator()); }
};

const Leave everyWay[] = {Leave::otherRow, Leave::otherSection, Leave::signOut, Leave::quit, Leave::closeWindow};

TEST_F(UnsavedEditsTest, EveryWayOutAsksAndCancelOrEscapeKeepsEveryEdit)
{
    editFirstChannel();
    for (Leave how : everyWay) {
        SCOPED_TRACE(nameOf(how));
        leave(how);
        VelmoraDialogPanel* panel = question();
        ASSERT_NE(panel, nullptr) << "asked first";
        EXPECT_EQ(dialogText(panel, "dialog-title"), "Save changes to this channel?");
        EXPECT_EQ(dialogButtons(panel), QStringList({"Save", "Don't Save", "Cancel"}));
        // Save is the default button at index 0, and Cancel at index 2 is the one Escape picks.
        EXPECT_EQ(panel->defaultIndex(), 0);
        EXPECT_EQ(panel->cancelIndex(), 2);
        // Escape stays.
        QTest::keyClick(panel, Qt::Key_Escape);
        settle();
        EXPECT_EQ(question(), nullptr);
        EXPECT_FALSE(left(how));
        ASSERT_TRUE(editor());
        EXPECT_EQ(editor()->channel().id(), "ch-1");
        EXPECT_EQ(editor()->draft()->displayName.text(), "Channel 1 edited");
        EXPECT_EQ(screen()->selection().keys(), QStringList({"ch-1"}));
        // Cancelling sends nothing, whichever way was tried.
        EXPECT_EQ(session().count("updateChannelProfile"), 0);
    }
}

TEST_F(UnsavedEditsTest, DontSaveLeavesAndSendsNothing)
{
    // Signing out and closing the window end what follows: they come last.
    for (Leave how : {Leave::otherRow, Leave::otherSection, Leave::signOut}) {
        SCOPED_TRACE(nameOf(how));
        // After the otherSection way the shell shows bundles, so each round starts again from the
        // channels editor.
        if (shell()->screenSection() != Section::channels) {
            app->navigation()->go(Section::channels);
            settle();
        }
        editFirstChannel();
        leave(how);
        ASSERT_NE(question(), nullptr);
        pressDialogButton(question(), "Don't Save");
        settle();
        EXPECT_TRUE(left(how));
        EXPECT_FALSE(app->edits()->hasUnsavedEdits());
    }
    EXPECT_EQ(session().count("updateChannelProfile"), 0);
}

// The window stays visible while the question is open and closes only after Don't Save.
TEST_F(UnsavedEditsTest, ClosingTheWindowGoesOnceTheEditsAreDropped)
{
    editFirstChannel();
    leave(Leave::closeWindow);
    ASSERT_NE(question(), nullptr);
    EXPECT_TRUE(window->isVisible());
    pressDialogButton(question(), "Don't Save");
    settle();
    EXPECT_TRUE(left(Leave::closeWindow));
}

TEST_F(UnsavedEditsTest, SaveLeavesOnceSavedAndStaysWhenTheSaveIsRefused)
{
    editFirstChannel();
    replies.fail("updateChannelProfile", ApiError(grpc::StatusCode::FAILED_PRECONDITION, "Refused."));
    leave(Leave::otherRow);
    pressDialogButton(question(), "Save");
    settle();
    // A refused save stays on ch-1 with the edits kept and the server's message in the editor's
    // error banner.
    EXPECT_FALSE(left(Leave::otherRow));
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->draft()->displayName.text(), "Channel 1 edited");
    EXPECT_EQ(editor()->findChild<VelmoraBanner*>("channel-error")->config().text, "Refused.");

    replies.stopFailing("updateChannelProfile");
    cv1::Channel saved;
    saved.set_id("ch-1");
    saved.set_version(2);
    saved.mutable_profile()->set_display_name("Channel 1 edited");
    // The second attempt is answered with version 2 and the edited name; two calls in all, the
    // refused one counted.
    replies.set("updateChannelProfile", saved);
    leave(Leave::otherRow);
    pressDialogButton(question(), "Save");
    settle();
    EXPECT_EQ(session().count("updateChannelProfile"), 2);
    EXPECT_TRUE(left(Leave::otherRow));
}

TEST_F(UnsavedEditsTest, NothingIsAskedWithoutUnsavedEdits)
{
    // A selection without typing leaves the draft clean, so each way leaves at once.
    screen()->table()->config().onSelectionChanged(VelmoraKeySet{"ch-1"});
    settle();
    for (Leave how : {Leave::otherRow, Leave::otherSection}) {
        leave(how);
        EXPECT_EQ(question(), nullptr);
        EXPECT_TRUE(left(how));
    }
    EXPECT_FALSE(app->edits()->hasUnsavedEdits());
}

} // namespace
