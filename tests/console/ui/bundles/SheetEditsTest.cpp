// The bundle and assign sheets opened from the bundles screen of the real
// root, left with and without typed edits: through the menu bar (another
// section, Sign Out, Quit), Escape and the sheet's Cancel. With edits each
// asks "Save changes to …?" first; Cancel in that question stays with the
// edit, Don't Save drops it and goes on, Save goes on once the change is
// made, and a save that does not go through stays with the edit. Without
// edits nothing is asked. Quitting is only asked, never done, in the test
// program.

#include "console/ui/ConsoleAppFixture.h"

#include "console/ui/bundles/BoardColumn.h"
#include "console/ui/bundles/BundlesScreen.h"
#include "console/ui/widgets/DialogProbe.h"
#include "console/ui/widgets/EditGuard.h"
#include "kit/Sheet.h"

namespace quillane::test {
namespace {

enum class Sheet { bundle, newBundle, assign };

// What each sheet is edited in, sends and asks. A new bundle with only a
// label fails the sheet's own checks before anything is sent.
struct SheetKind {
    const char* field;
    const char* typed;
    const char* operation;
    const char* question;
    const char* errorBanner;
    const char* refusal; // what a save that does not go through shows
    bool refusedLocally;
};

const SheetKind& kindOf(Sheet sheet)
{
    static const SheetKind bundle{"bundle-label", "News edited", "updateBundle", "Save changes to this bundle?",
                                  "bundle-error", "Refused.", false};
    static const SheetKind newBundle{
        "bundle-label", "Sports", "createBundle", "Save changes to the new bundle?", "bundle-error",
        "The id is lower-case letters, digits and \"-\", starting with a letter (for example b5).", true};
    static const SheetKind assign{"assign-lcn", "150", "assignChannel", "Save changes to this assignment?",
                                  "assign-error", "Refused.", false};
    switch (sheet) {
    case Sheet::bundle: return bundle;
    case Sheet::newBundle: return newBundle;
    case Sheet::assign: return assign;
    }
    return bundle;
}

enum class Way { otherSection, signOut, quit, escape, cancel };
enum class Answer { none, stay, discard, save };

struct LeaveCase {
    const char* name;
    Sheet sheet;
    Way way;
    bool edited;
    Answer answer; // none: nothing is asked
    bool refused = false; // the save does not go through (see SheetKind)
};

void PrintTo(const LeaveCase& c, std::ostream* out)
{
    *out << c.name;
}

class SheetEditsTest : public ConsoleAppFixture, public ::testing::WithParamInterface<LeaveCase> {
protected:
    void SetUp() override
    {
        cv1::ListChannelsResponse channels;
        *channels.add_channels() = channel("c1", 100, "b1", 1);
        *channels.add_channels() = channel("u1", 0, "", 4);
        replies.set("assignChannel", channel("u1", 150, "b1", 5));
        showOwnerWithNews(channels);
        app->navigation()->go(Section::bundles);
        settle();
        ASSERT_NE(screen(), nullptr);
    }

    static cv1::Channel channel(const char* id, int lcn, const char* bundleId, qint64 version)
    {
        cv1::Channel c;
        c.set_id(id);
        c.set_lcn(lcn);
        c.set_bundle_id(bundleId);
        c.set_version(version);
        return c;
    }

    BundlesScreen* screen() const
    {
        return qobject_cast<BundlesScreen*>(shell() ? shell()->screen() : nullptr);
    }

    // The sheet that open() showed while it is not closing (a question may
    // be over it), or null.
    VelmoraSheet* sheet() const
    {
        return m_route && !m_route->isClosing() ? qobject_cast<VelmoraSheet*>(m_route->view()) : nullptr;
    }

    const SheetKind& kind() const { return kindOf(GetParam().sheet); }

    VelmoraTextField* field() const
    {
        return sheet() ? sheet()->findChild<VelmoraTextField*>(kind().field) : nullptr;
    }

    void open()
    {
        switch (GetParam().sheet) {
        case Sheet::bundle: screen()->column("b1")->config().onEdit(); break;
        case Sheet::newBundle: screen()->newBundle(); break;
        case Sheet::assign: screen()->drop({"u1"}, news(1)); break;
        }
        settle();
        m_route = app->navigator()->top();
        ASSERT_NE(sheet(), nullptr);
    }

    // Types over the field's text, as the user would after selecting it.
    void edit()
    {
        ASSERT_NE(field(), nullptr);
        field()->lineEdit()->selectAll();
        type(field(), kind().typed);
        settle();
    }

    void leave()
    {
        switch (GetParam().way) {
        case Way::otherSection:
            menuBar().action(MenuCommand::goChannels)->trigger();
            break;
        case Way::signOut:
            menuBar().action(MenuCommand::signOut)->trigger();
            break;
        case Way::quit:
            menuBar().action(MenuCommand::quit)->trigger();
            break;
        case Way::escape:
            QTest::keyClick(field()->lineEdit(), Qt::Key_Escape);
            break;
        case Way::cancel:
            for (VelmoraButton* button : sheet()->findChildren<VelmoraButton*>()) {
                if (button->label() == "Cancel")
                    click(button);
            }
            break;
        }
        settle();
    }

    // Whether what the way out leads to happened.
    bool left() const
    {
        switch (GetParam().way) {
        case Way::otherSection: return shell() && shell()->screenSection() == Section::channels;
        case Way::signOut: return page() == RootPage::signIn;
        case Way::quit: return false; // only asked here: the test program goes on
        case Way::escape:
        case Way::cancel: return sheet() == nullptr;
        }
        return false;
    }

    int sent() const { return session().count(kind().operation); }

    VelmoraDialogPanel* question() const { return topDialog(app->navigator()); }

    QPointer<VelmoraRoute> m_route;
};

TEST_P(SheetEditsTest, leavingAnEditedSheetAsksAndAnUntouchedOneGoesAtOnce)
{
    const LeaveCase& c = GetParam();
    open();
    if (c.edited)
        edit();
    if (c.refused)
        replies.fail(kind().operation, ApiError(grpc::StatusCode::FAILED_PRECONDITION, "Refused."));
    leave();

    if (c.answer == Answer::none) {
        EXPECT_EQ(question(), nullptr) << "nothing to ask";
        EXPECT_TRUE(left());
        EXPECT_EQ(sheet(), nullptr) << "the sheet goes with the screen it was opened from";
        EXPECT_EQ(sent(), 0);
        return;
    }
    VelmoraDialogPanel* panel = question();
    ASSERT_NE(panel, nullptr) << "asked first";
    EXPECT_EQ(dialogText(panel, "dialog-title"), kind().question);
    EXPECT_EQ(dialogButtons(panel), QStringList({"Save", "Don't Save", "Cancel"}));
    EXPECT_EQ(panel->defaultIndex(), 0);
    EXPECT_EQ(panel->cancelIndex(), 2);
    EXPECT_FALSE(left());

    switch (c.answer) {
    case Answer::stay:
        // Escape in the question is its Cancel.
        QTest::keyClick(panel, Qt::Key_Escape);
        break;
    case Answer::discard:
        pressDialogButton(panel, "Don't Save");
        break;
    case Answer::save:
        pressDialogButton(panel, "Save");
        break;
    case Answer::none:
        break;
    }
    settle();
    EXPECT_EQ(question(), nullptr);
    if (c.answer == Answer::stay || c.refused) {
        EXPECT_FALSE(left());
        ASSERT_NE(field(), nullptr) << "the sheet stays";
        EXPECT_EQ(field()->lineEdit()->text(), kind().typed);
        EXPECT_TRUE(app->edits()->hasUnsavedEdits());
        EXPECT_EQ(sent(), c.refused && !kind().refusedLocally ? 1 : 0);
        if (c.refused) {
            auto* error = sheet()->findChild<VelmoraBanner*>(kind().errorBanner);
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->config().text, kind().refusal);
        }
        return;
    }
    EXPECT_TRUE(left());
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_FALSE(app->edits()->hasUnsavedEdits());
    EXPECT_EQ(sent(), c.answer == Answer::save ? 1 : 0);
}

const LeaveCase leaveCases[] = {
    // Untouched: nothing to ask. (Quitting without edits would end the test program.)
    {"bundleUntouchedOtherSection", Sheet::bundle, Way::otherSection, false, Answer::none},
    {"bundleUntouchedSignOut", Sheet::bundle, Way::signOut, false, Answer::none},
    {"bundleUntouchedEscape", Sheet::bundle, Way::escape, false, Answer::none},
    {"bundleUntouchedCancel", Sheet::bundle, Way::cancel, false, Answer::none},
    {"newBundleUntouchedEscape", Sheet::newBundle, Way::escape, false, Answer::none},
    {"assignUntouchedOtherSection", Sheet::assign, Way::otherSection, false, Answer::none},
    {"assignUntouchedEscape", Sheet::assign, Way::escape, false, Answer::none},
    {"assignUntouchedCancel", Sheet::assign, Way::cancel, false, Answer::none},
    // Edited, and the question answered with Cancel: everything stays.
    {"bundleEditedOtherSectionStays", Sheet::bundle, Way::otherSection, true, Answer::stay},
    {"bundleEditedSignOutStays", Sheet::bundle, Way::signOut, true, Answer::stay},
    {"bundleEditedQuitStays", Sheet::bundle, Way::quit, true, Answer::stay},
    {"bundleEditedEscapeStays", Sheet::bundle, Way::escape, true, Answer::stay},
    {"bundleEditedCancelStays", Sheet::bundle, Way::cancel, true, Answer::stay},
    {"newBundleEditedEscapeStays", Sheet::newBundle, Way::escape, true, Answer::stay},
    {"assignEditedOtherSectionStays", Sheet::assign, Way::otherSection, true, Answer::stay},
    {"assignEditedSignOutStays", Sheet::assign, Way::signOut, true, Answer::stay},
    {"assignEditedQuitStays", Sheet::assign, Way::quit, true, Answer::stay},
    {"assignEditedEscapeStays", Sheet::assign, Way::escape, true, Answer::stay},
    {"assignEditedCancelStays", Sheet::assign, Way::cancel, true, Answer::stay},
    // Don't Save: the edit goes, and so does the console.
    {"bundleEditedOtherSectionDiscards", Sheet::bundle, Way::otherSection, true, Answer::discard},
    {"bundleEditedSignOutDiscards", Sheet::bundle, Way::signOut, true, Answer::discard},
    {"bundleEditedEscapeDiscards", Sheet::bundle, Way::escape, true, Answer::discard},
    {"bundleEditedCancelDiscards", Sheet::bundle, Way::cancel, true, Answer::discard},
    {"newBundleEditedSignOutDiscards", Sheet::newBundle, Way::signOut, true, Answer::discard},
    {"assignEditedOtherSectionDiscards", Sheet::assign, Way::otherSection, true, Answer::discard},
    {"assignEditedEscapeDiscards", Sheet::assign, Way::escape, true, Answer::discard},
    // Save: the sheet's own save runs, and the console goes on once it is made.
    {"bundleEditedOtherSectionSaves", Sheet::bundle, Way::otherSection, true, Answer::save},
    {"bundleEditedSignOutSaves", Sheet::bundle, Way::signOut, true, Answer::save},
    {"bundleEditedCancelSaves", Sheet::bundle, Way::cancel, true, Answer::save},
    {"assignEditedOtherSectionSaves", Sheet::assign, Way::otherSection, true, Answer::save},
    {"assignEditedEscapeSaves", Sheet::assign, Way::escape, true, Answer::save},
    // A save that does not go through stays with the edit and shows why.
    {"newBundleEditedOtherSectionFailedCheckStays", Sheet::newBundle, Way::otherSection, true, Answer::save, true},
    {"bundleEditedSignOutRefusedSaveStays", Sheet::bundle, Way::signOut, true, Answer::save, true},
    {"assignEditedOtherSectionRefusedSaveStays", Sheet::assign, Way::otherSection, true, Answer::save, true},
};

INSTANTIATE_TEST_SUITE_P(Leave, SheetEditsTest, ::testing::ValuesIn(leaveCases),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillane::test
