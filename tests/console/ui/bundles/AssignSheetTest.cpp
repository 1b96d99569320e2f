/*
 * Tests the sheet that gives channels a number (LCN) in a bundle, or takes them out of their
 * bundles when no bundle is passed. SetUp fills the store with channels holding 100 to 103 and
 * three unbundled channels, u1 to u3. Each test opens the sheet, types into the LCN field or
 * presses the go button, and answers each assignChannel call in turn with accept, which also
 * answers the listBundles reload after it. The tracked outcome ends true after the assignments,
 * false on Cancel or Reload after a conflict, and with no value on Escape.
 */
#include "console/ui/bundles/AssignSheet.h"

#include "BundleUiFixture.h"
#include "kit/FormRow.h"

namespace quillane::test {
namespace {

class AssignSheetTest : public BundleUiTest {
protected:
    void SetUp() override
    {
        BundleUiTest::SetUp();
        // The fourth argument is the channel version, since u1's request expects 4. u3 has no
        // name, so the sheet's subtitle shows its id.
        load({channelAt("h1", 100, "b1", 1, "One"), channelAt("h2", 101, "b1", 1, "Two"),
              channelAt("f1", 102, "b3", 1), channelAt("f2", 103, "b3", 1), channelAt("u1", 0, "", 4, "Alpha"),
              channelAt("u2", 0, "", 5, "Beta"), channelAt("u3", 0, "", 6, "")},
             {news(), full()});
    }

    static cv1::Bundle news() { return bundleOf("b1", "News", 100, 199); }
    // 102 and 103 are its only numbers, and its channels hold both.
    static cv1::Bundle full() { return bundleOf("b3", "Full", 102, 103); }

    std::vector<cv1::Channel> channels(std::initializer_list<const char*> ids) const
    {
        std::vector<cv1::Channel> list;
        for (const char* id : ids)
            list.push_back(*store.channelById(id));
        return list;
    }

    std::shared_ptr<SheetOutcome<bool>> open(std::optional<cv1::Bundle> bundle,
                                             std::initializer_list<const char*> ids)
    {
        // track keeps the outcome alive so tests can wait on its done flag.
        return track(showAssignSheet(context(), &store, std::move(bundle), channels(ids)));
    }

    VelmoraFormRow* lcnRow() const
    {
        // Walks up from the editor to its form row, because the label and help text belong to the
        // row.
        for (QWidget* w = find("assign-lcn"); w; w = w->parentWidget()) {
            if (auto* row = qobject_cast<VelmoraFormRow*>(w))
                return row;
        }
        return nullptr;
    }

    // Answers one assignment and the bundle reload after it.
    void accept(int lcn, const char* bundleId)
    {
        FakeCall& call = api.next("assignChannel");
        const auto& request = call.requestAs<cv1::AssignChannelRequest>();
        EXPECT_EQ(request.lcn(), lcn);
        EXPECT_EQ(request.bundle_id(), bundleId);
        // The reply is the stored channel with the new number and bundle and a version one higher,
        // as a server accepting the change would return it.
        cv1::Channel moved = *store.channelById(QString::fromStdString(request.channel_id()));
        moved.set_lcn(lcn);
        moved.set_bundle_id(bundleId);
        moved.set_version(moved.version() + 1);
        call.reply(moved);
        cv1::ListBundlesResponse bundles;
        *bundles.add_bundles() = news();
        *bundles.add_bundles() = full();
        api.next("listBundles").reply(bundles);
    }
};

TEST_F(AssignSheetTest, oneChannelGetsTheNextFreeNumberAndTheFocus)
{
    auto outcome = open(news(), {"u1"});
    QWidget* sheet = topSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(static_cast<VelmoraSheet*>(sheet)->config().title, "Add to News");
    EXPECT_EQ(static_cast<VelmoraSheet*>(sheet)->config().subtitle, "Alpha");
    EXPECT_EQ(text("assign-lcn"), "104"); // 100 to 103 are held, in any bundle
    ASSERT_NE(lcnRow(), nullptr);
    EXPECT_EQ(lcnRow()->config().label, "LCN");
    EXPECT_EQ(lcnRow()->config().help, "Range 100 to 199. The next free number is filled in.");
    ASSERT_TRUE(waitUntil([&] { return editor("assign-lcn")->hasFocus(); }));

    // Return submits like the go button. expected_version is the stored version 4.
    key("assign-lcn", Qt::Key_Return);
    const auto& request = api.next("assignChannel").requestAs<cv1::AssignChannelRequest>();
    EXPECT_EQ(request.channel_id(), "u1");
    EXPECT_EQ(request.expected_version(), 4);
    accept(104, "b1");
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value, std::optional<bool>(true));
}

TEST_F(AssignSheetTest, severalChannelsIntoAFullBundleStartAtItsStartAndGoPastItsEnd)
{
    auto outcome = open(full(), {"u1", "u2", "u3"});
    auto* sheet = static_cast<VelmoraSheet*>(topSheet());
    EXPECT_EQ(sheet->config().subtitle, "3 channels: Alpha, Beta, u3");
    // The field shows the start of the range, 102. On sending, held numbers are skipped: 102 and
    // 103 are taken, so u1 gets 104 and u2 would take 105, past the end.
    EXPECT_EQ(text("assign-lcn"), "102");
    EXPECT_EQ(lcnRow()->config().label, "First LCN");
    EXPECT_EQ(lcnRow()->config().help, "Range 102 to 103. The others take the next free numbers.");

    click("assign-go");
    accept(104, "b3");
    // The server refuses the second: its text shows; the first stays assigned
    // and the third is not sent.
    api.next("assignChannel").fail(grpc::StatusCode::FAILED_PRECONDITION, "105 is outside the range of Full.");
    EXPECT_EQ(banner("assign-error"), "105 is outside the range of Full.");
    EXPECT_EQ(store.channelById("u1")->bundle_id(), "b3");
    EXPECT_EQ(api.count("assignChannel"), 2);
    // After the refusal the button is no longer busy and the sheet stays open for a retry.
    EXPECT_FALSE(find<VelmoraButton>("assign-go")->isBusy());
    EXPECT_FALSE(outcome->done);
}

TEST_F(AssignSheetTest, aNumberThatIsNotAnLcnSendsNothing)
{
    auto outcome = open(news(), {"u1"});
    // Zero, a negative number, non-digits, empty text, 2^31 (one past the int32 maximum) and a far
    // larger number are each refused before anything is sent.
    for (const QString typed : {"0", "-1", "abc", "", "2147483648", "99999999999999999999"}) {
        SCOPED_TRACE(typed.toStdString());
        type("assign-lcn", typed);
        key("assign-lcn", Qt::Key_Return);
        EXPECT_EQ(banner("assign-error"), "Enter an LCN.");
    }
    EXPECT_EQ(api.count("assignChannel"), 0);
}

TEST_F(AssignSheetTest, aLaterNumberPastTheWireFieldIsRefusedBeforeAnythingIsSent)
{
    open(news(), {"u1", "u2"});
    // 2147483647 is the int32 maximum. The first channel would fit, but the second needs
    // 2147483648, so the whole batch is refused before any call.
    type("assign-lcn", "2147483647");
    key("assign-lcn", Qt::Key_Return);
    EXPECT_EQ(banner("assign-error"), "The number 2147483648 is out of range.");
    EXPECT_EQ(api.count("assignChannel"), 0);
}

TEST_F(AssignSheetTest, aConflictClosesTheSheetWithFalse)
{
    auto outcome = open(news(), {"u1", "u2"});
    click("assign-go");
    accept(104, "b1");
    // ABORTED is a conflict: a dialog offers Reload, and choosing it closes the sheet with false.
    api.next("assignChannel").fail(grpc::StatusCode::ABORTED, "stale");
    VelmoraDialogPanel* panel = dialog();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(dialogText(panel, "dialog-message").startsWith("A channel was changed by someone else"));
    pressDialogButton(panel, "Reload");
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value, std::optional<bool>(false));
}

TEST_F(AssignSheetTest, aSecondReturnWhileBusySendsNothing)
{
    auto outcome = open(news(), {"u1"});
    key("assign-lcn", Qt::Key_Return);
    // While the call is pending the editor is read-only, and a further Return or click adds no
    // second call.
    EXPECT_TRUE(editor("assign-lcn")->isReadOnly());
    key("assign-lcn", Qt::Key_Return);
    click("assign-go");
    EXPECT_EQ(api.count("assignChannel"), 1);
    accept(104, "b1");
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(api.count("assignChannel"), 1);
}

TEST_F(AssignSheetTest, withoutABundleTheChannelsLeaveTheirBundles)
{
    auto outcome = open(std::nullopt, {"h1", "h2"});
    auto* sheet = static_cast<VelmoraSheet*>(topSheet());
    EXPECT_EQ(sheet->config().title, "Remove from bundle");
    // There is no number field; each channel is sent with number 0 and an empty bundle id.
    EXPECT_EQ(find("assign-lcn"), nullptr);
    EXPECT_EQ(find<VelmoraButton>("assign-go")->label(), "Remove");
    click("assign-go");
    accept(0, "");
    accept(0, "");
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value, std::optional<bool>(true));
}

TEST_F(AssignSheetTest, cancelAnswersFalseAndEscapeNothing)
{
    auto cancelled = open(news(), {"u1"});
    // Clicks the sheet's first button, which this test uses as Cancel, so the outcome is false.
    QTest::mouseClick(topSheet()->findChildren<VelmoraButton*>().first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cancelled->done; }));
    EXPECT_EQ(cancelled->value, std::optional<bool>(false));

    auto dismissed = open(news(), {"u1"});
    // Escape ends the sheet with no value at all, which tells it apart from Cancel's false.
    key("assign-lcn", Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return dismissed->done; }));
    EXPECT_EQ(dismissed->value, std::nullopt);
}

} // namespace
} // namespace quillane::test
