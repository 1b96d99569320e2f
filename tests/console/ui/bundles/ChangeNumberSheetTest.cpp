/*
 * Drives the change-number sheet through the bundle UI fixture: each test opens the sheet for one
 * channel of a bundle, types into the "number-lcn" editor and checks both what the sheet shows and
 * which renumberBundle requests the fake API records. The sheet answers some cases itself with a
 * banner and no request: an empty or non-numeric entry, a number out of range, a number held in
 * another bundle, or a shift that cannot fit. A number held inside the same bundle replaces Change
 * with Swap and Shift. Server failures are injected with api.next(...).fail and show a dialog
 * while the sheet stays open.
 */
#include "console/ui/bundles/ChangeNumberSheet.h"

#include "BundleUiFixture.h"

namespace quillane::test {
namespace {

class ChangeNumberSheetTest : public BundleUiTest {
protected:
    void SetUp() override
    {
        BundleUiTest::SetUp();
        // Within News (100 to 199) Alpha, Beta and Gamma hold 101, 105 and 106, and Delta has 0,
        // which the sheet shows as no number. Xeno holds 150 in Films, so 150 counts as taken from
        // outside News. In the sent() strings the number after "@" matches channelAt's fourth
        // argument, e.g. "a->120@1" for Alpha.
        load({channelAt("a", 101, "b1", 1, "Alpha"), channelAt("b", 105, "b1", 2, "Beta"),
              channelAt("c", 106, "b1", 3, "Gamma"), channelAt("d", 0, "b1", 4, "Delta"),
              channelAt("x", 150, "b2", 5, "Xeno"), channelAt("p", 500, "b3"), channelAt("q", 501, "b3")},
             {news(), bundleOf("b2", "Films", 300, 399), open500()});
    }

    static cv1::Bundle news() { return bundleOf("b1", "News", 100, 199); }
    // An upper bound of 0 reads as open in the refusal text ("500 to open").
    static cv1::Bundle open500() { return bundleOf("b3", "Late", 500, 0); }

    // Dereferences channelById without a check, so channelId must be one the last load() put in
    // the store. track() returns the outcome, which turns done when the sheet ends.
    std::shared_ptr<SheetOutcome<bool>> open(const char* channelId, cv1::Bundle bundle = news())
    {
        return track(showChangeNumberSheet(context(), &store, std::move(bundle), *store.channelById(channelId)));
    }

    // False when the button is missing or hidden within the top sheet, so the buttons swapped in
    // and out by the holder case can be told apart.
    bool shown(const QString& button) const
    {
        auto* b = find<VelmoraButton>(button);
        return b && b->isVisibleTo(topSheet());
    }
};

struct RefusalCase {
    const char* name;
    const char* channel;
    QString typed;
    QString error;
    bool late = false; // in the open bundle
};

TEST_F(ChangeNumberSheetTest, thePlansRefusalsShowInTheBannerAndSendNothing)
{
    // Late has no upper bound, yet one past the largest signed 32-bit value is still refused with
    // the range text, so numbers beyond the field are treated as out of range.
    const RefusalCase cases[] = {
        {"empty", "a", "", "Enter a number."},
        {"not a number", "a", "x1", "Enter a number."},
        {"outside", "a", "250", "250 is outside the range of News (100 to 199)."},
        {"another bundle", "a", "150", "150 is used by Xeno in another bundle."},
        {"past the wire field", "p", "2147483648", "2147483648 is outside the range of Late (500 to open).", true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = c.late ? open(c.channel, open500()) : open(c.channel);
        ASSERT_TRUE(waitUntil([&] { return editor("number-lcn")->hasFocus(); }));
        type("number-lcn", c.typed);
        key("number-lcn", Qt::Key_Return);
        EXPECT_EQ(banner("number-error"), c.error);
        EXPECT_FALSE(shown("number-swap"));
        // Each case closes its sheet and waits for the outcome, so the next open() starts with no
        // sheet on the stack.
        navigator()->top()->close();
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    }
    EXPECT_EQ(api.count("renumberBundle"), 0);
}

TEST_F(ChangeNumberSheetTest, theCurrentNumberClosesWithoutARequest)
{
    auto outcome = open("a");
    // The editor starts with the current number, and pressing Change on that number ends the sheet
    // without a request.
    EXPECT_EQ(text("number-lcn"), "101");
    EXPECT_EQ(static_cast<VelmoraSheet*>(topSheet())->config().subtitle, "Alpha in News");
    click("number-go");
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(api.count("renumberBundle"), 0);
}

TEST_F(ChangeNumberSheetTest, aFreeNumberIsGivenAndTheSheetClosesOnceAccepted)
{
    auto outcome = open("a");
    type("number-lcn", "120");
    key("number-lcn", Qt::Key_Return);
    ASSERT_EQ(api.count("renumberBundle"), 1);
    EXPECT_EQ(sent(), QStringList{"a->120@1"});
    // Busy: Return and the button send nothing more.
    EXPECT_TRUE(editor("number-lcn")->isReadOnly());
    key("number-lcn", Qt::Key_Return);
    click("number-go");
    EXPECT_EQ(api.count("renumberBundle"), 1);
    EXPECT_FALSE(outcome->done);
    // Only the reply to the one recorded request ends the sheet.
    api.next("renumberBundle").reply();
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
}

TEST_F(ChangeNumberSheetTest, aNumberHeldInTheBundleOffersSwapAndShift)
{
    auto outcome = open("a");
    type("number-lcn", "105");
    key("number-lcn", Qt::Key_Return);
    EXPECT_EQ(banner("number-holder"), "105 is used by Beta. Swap exchanges the two numbers. Shift puts Alpha at 105 "
                                       "and moves the following channels down by one.");
    EXPECT_EQ(find<VelmoraBanner>("number-holder")->config().tone, VelmoraTone::warning);
    EXPECT_FALSE(shown("number-go"));
    EXPECT_TRUE(shown("number-shift"));
    EXPECT_TRUE(shown("number-swap"));
    EXPECT_TRUE(enabled("number-swap"));

    // Typing brings "Change" back.
    QTest::keyClick(editor("number-lcn"), Qt::Key_0);
    // Any edit drops the holder state: Change returns and the warning banner empties.
    EXPECT_TRUE(shown("number-go"));
    EXPECT_EQ(banner("number-holder"), "");

    type("number-lcn", "105");
    key("number-lcn", Qt::Key_Return);
    // Swap gives Beta Alpha's old number, so the result is a->105 and b->101.
    click("number-swap");
    EXPECT_EQ(sent(), (QStringList{"a->105@1", "b->101@2"}));
    api.next("renumberBundle").reply();
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
}

TEST_F(ChangeNumberSheetTest, aChannelWithoutANumberCanOnlyShift)
{
    auto outcome = open("d");
    EXPECT_EQ(text("number-lcn"), "");
    type("number-lcn", "105");
    key("number-lcn", Qt::Key_Return);
    // Delta has no number to give Beta, so Swap is disabled. Shift moves Beta from 105 to 106,
    // which in turn pushes Gamma from 106 to 107.
    EXPECT_FALSE(enabled("number-swap"));
    click("number-shift");
    EXPECT_EQ(sent(), (QStringList{"d->105@4", "b->106@2", "c->107@3"}));
    api.next("renumberBundle").reply();
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
}

TEST_F(ChangeNumberSheetTest, aShiftThePlanRefusesShowsItsTextAndSendsNothing)
{
    // Putting Alpha at 198 would shift b to 199 and c to 200, one past Tail's upper bound of 199.
    load({channelAt("a", 0, "b9", 1, "Alpha"), channelAt("b", 198, "b9"), channelAt("c", 199, "b9")},
         {bundleOf("b9", "Tail", 100, 199)});
    open("a", bundleOf("b9", "Tail", 100, 199));
    type("number-lcn", "198");
    key("number-lcn", Qt::Key_Return);
    click("number-shift");
    EXPECT_EQ(banner("number-error"), "Shifting would pass the end of the range of Tail (100 to 199).");
    EXPECT_EQ(api.count("renumberBundle"), 0);
}

TEST_F(ChangeNumberSheetTest, aServerRefusalKeepsTheSheetOpenAsTyped)
{
    auto outcome = open("a");
    type("number-lcn", "120");
    click("number-go");
    // FAILED_PRECONDITION shows the server's own message under "Cannot renumber". After OK the
    // busy state clears, and the sheet keeps the typed 120 and becomes editable again.
    api.next("renumberBundle").fail(grpc::StatusCode::FAILED_PRECONDITION, "Numbers are frozen.");
    VelmoraDialogPanel* panel = dialog();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(dialogText(panel, "dialog-title"), "Cannot renumber");
    EXPECT_EQ(dialogText(panel, "dialog-message"), "Numbers are frozen.");
    pressDialogButton(panel, "OK");
    ASSERT_TRUE(waitUntil([&] { return !find<VelmoraButton>("number-go")->isBusy(); }));
    EXPECT_FALSE(outcome->done);
    EXPECT_EQ(text("number-lcn"), "120");
    EXPECT_FALSE(editor("number-lcn")->isReadOnly());
}

TEST_F(ChangeNumberSheetTest, aConflictNamesTheBundleAndTheSheetStays)
{
    auto outcome = open("a");
    type("number-lcn", "120");
    click("number-go");
    // ABORTED is shown as a conflict naming News, not the server text "stale". "Keep editing"
    // leaves the sheet open with its outcome not done.
    api.next("renumberBundle").fail(grpc::StatusCode::ABORTED, "stale");
    VelmoraDialogPanel* panel = dialog();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(dialogText(panel, "dialog-message").startsWith("A channel of News was changed by someone else"));
    pressDialogButton(panel, "Keep editing");
    ASSERT_TRUE(waitUntil([&] { return !find<VelmoraButton>("number-go")->isBusy(); }));
    EXPECT_FALSE(outcome->done);
}

} // namespace
} // namespace quillane::test
