/*
 * Tests the renumbering helpers and the renumber-in-order sheet against the fake API and the
 * fixture's store. planAndRun runs a plan step and sends its changes as one renumberBundle
 * request, while runRenumber sends a list it is given. showRenumberInOrder opens a sheet that
 * counts how many channels an in-order numbering would change, follows store reloads and sends the
 * plan from its button. Failures are answered by dialogs whose buttons decide whether the
 * catalogue is reloaded. Results come back as optional bools through SheetOutcome.
 */
#include "console/ui/bundles/RenumberActions.h"

#include "BundleUiFixture.h"

namespace quillane::test {
namespace {

class RenumberActionsTest : public BundleUiTest {
protected:
    void SetUp() override
    {
        BundleUiTest::SetUp();
        // News holds a at 105, b at 110 and c at 130, while x in Films holds 101. Renumbering News
        // in order from 100 therefore has to skip 101.
        load(spread(), {news(), bundleOf("b2", "Films", 300, 399)});
    }

    static std::vector<cv1::Channel> spread()
    {
        return {channelAt("a", 105, "b1", 1), channelAt("b", 110, "b1", 2), channelAt("c", 130, "b1", 3),
                channelAt("x", 101, "b2", 4)};
    }
    static cv1::Bundle news() { return bundleOf("b1", "News", 100, 199); }

    // A coroutine's parameters live in its frame, but a lambda's captures go with the temporary
    // lambda object. The coroutine therefore takes the task and outcome as arguments, and the
    // shared outcome outlives the detached coroutine for the test to read done and value.
    std::shared_ptr<SheetOutcome<bool>> runTracked(QCoro::Task<bool>&& task)
    {
        auto outcome = std::make_shared<SheetOutcome<bool>>();
        detach([](QCoro::Task<bool> t, std::shared_ptr<SheetOutcome<bool>> out) -> QCoro::Task<> {
            out->value = co_await std::move(t);
            out->done = true;
        }(std::move(task), outcome));
        return outcome;
    }

    // Empty when the label is missing or hidden, which is how the overfull-bundle test tells the
    // refusal banner apart from the count.
    QString count() const
    {
        auto* label = find<VelmoraLabel>("renumber-count");
        return label && label->isVisibleTo(topSheet()) ? label->text() : QString();
    }
};

enum class Answer { none, accept, conflict, refuse };

struct RunCase {
    const char* name;
    bool planRefused;
    QList<LcnChange> changes;
    Answer answer;
    bool result;
    QString dialogTitle; // empty: no dialog
    QString dialogMessage;
};

TEST_F(RenumberActionsTest, planAndRunSendsThePlanAndShowsWhatWentWrong)
{
    const QList<LcnChange> some{{"a", 100}, {"b", 102}};
    const RunCase cases[] = {
        {"plan refused", true, {}, Answer::none, false, "Cannot renumber", "That channel is not in News."},
        {"no change", false, {}, Answer::none, false, "", ""},
        {"accepted", false, some, Answer::accept, true, "", ""},
        {"conflict", false, some, Answer::conflict, false, "Changed by someone else",
         "A channel of News was changed by someone else while you were editing. Reload to see the new version; "
         "your edits are kept until you do."},
        {"refused", false, some, Answer::refuse, false, "Cannot renumber", "Numbers are frozen."},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int sentBefore = api.count("renumberBundle");
        const int loadsBefore = api.count("listChannels");
        // Throwing PlanError is how a step refuses, and its text becomes the dialog message.
        PlanStep step = [&c]() -> QList<LcnChange> {
            if (c.planRefused)
                throw PlanError("That channel is not in News.");
            return c.changes;
        };
        auto outcome = runTracked(planAndRun(context(), &store, news(), step));
        // Only a plan that succeeds with changes sends a request. An empty plan ends with false
        // and shows no dialog.
        const bool sends = !c.planRefused && !c.changes.isEmpty();
        EXPECT_EQ(api.count("renumberBundle") - sentBefore, sends ? 1 : 0);
        if (sends) {
            EXPECT_EQ(sent(), (QStringList{"a->100@1", "b->102@2"}));
        }
        switch (c.answer) {
        case Answer::accept:
            api.next("renumberBundle").reply();
            break;
        case Answer::conflict:
            api.next("renumberBundle").fail(grpc::StatusCode::ABORTED, "stale");
            break;
        case Answer::refuse:
            api.next("renumberBundle").fail(grpc::StatusCode::FAILED_PRECONDITION, "Numbers are frozen.");
            break;
        case Answer::none:
            break;
        }
        if (!c.dialogTitle.isEmpty()) {
            VelmoraDialogPanel* panel = dialog();
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(dialogText(panel, "dialog-title"), c.dialogTitle);
            EXPECT_EQ(dialogText(panel, "dialog-message"), c.dialogMessage);
            // The result waits until the dialog is answered.
            EXPECT_FALSE(outcome->done);
            // The conflict dialog offers Reload, and the refusal dialogs offer OK.
            pressDialogButton(panel, c.answer == Answer::conflict ? "Reload" : "OK");
        }
        if (c.answer == Answer::conflict) {
            // "Reload" reloads the catalogue quietly before the answer.
            ASSERT_TRUE(waitUntil([&] { return api.count("listChannels") > loadsBefore; }));
            // The reload runs without setting the store's loading state.
            EXPECT_FALSE(store.loading());
            cv1::ListChannelsResponse channels;
            for (const cv1::Channel& ch : spread())
                *channels.add_channels() = ch;
            // The reload asks for channels, bundles and packages, which are answered here in that
            // order before the outcome is awaited.
            api.next("listChannels").reply(channels);
            cv1::ListBundlesResponse bundles;
            *bundles.add_bundles() = news();
            api.next("listBundles").reply(bundles);
            api.next("listPackages").reply();
        }
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
        EXPECT_EQ(outcome->value, std::optional<bool>(c.result));
        // Only the conflict case reloads, and it reloads exactly once.
        EXPECT_EQ(api.count("listChannels") - loadsBefore, c.answer == Answer::conflict ? 1 : 0);
    }
}

TEST_F(RenumberActionsTest, aRefusalForAContextThatIsGoneShowsNothing)
{
    auto* gone = new QWidget(context());
    // The context widget is deleted before the answer arrives, so the conflict has nowhere to show
    // a dialog. The result is still false, and nothing is pushed on the navigator.
    auto outcome = runTracked(runRenumber(gone, &store, news(), {{"a", 100}}));
    delete gone;
    api.next("renumberBundle").fail(grpc::StatusCode::ABORTED, "stale");
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value, std::optional<bool>(false));
    EXPECT_EQ(navigator()->top(), nullptr);
}

TEST_F(RenumberActionsTest, theSheetCountsTheChangesAndRenumbersInOrder)
{
    auto outcome = track(showRenumberInOrder(context(), &store, news()));
    auto* sheet = static_cast<VelmoraSheet*>(topSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->config().title, "Renumber News in order");
    EXPECT_EQ(sheet->config().subtitle, "From 100, in the current order, with no gaps");
    // 101 is held by another bundle.
    EXPECT_EQ(count(), "3 channels will change number");
    EXPECT_TRUE(enabled("renumber-go"));
    click("renumber-go");
    // The button sends the whole plan in one request: b takes 102 because 101 is taken, and c
    // follows at 103. The button stays busy until the answer.
    EXPECT_EQ(sent(), (QStringList{"a->100@1", "b->102@2", "c->103@3"}));
    EXPECT_TRUE(find<VelmoraButton>("renumber-go")->isBusy());
    cv1::RenumberBundleResponse reply;
    *reply.add_channels() = channelAt("a", 100, "b1", 5);
    api.next("renumberBundle").reply(reply);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(store.channelById("a")->lcn(), 100);
}

TEST_F(RenumberActionsTest, theCountFollowsTheStore)
{
    track(showRenumberInOrder(context(), &store, news()));
    EXPECT_EQ(count(), "3 channels will change number");
    // With x still at 101, a at 100 and b at 102 already match the plan, so only c moves from 130
    // to 103.
    load({channelAt("a", 100, "b1"), channelAt("b", 102, "b1"), channelAt("c", 130, "b1"),
          channelAt("x", 101, "b2")},
         {news()});
    EXPECT_EQ(count(), "1 channel will change number");
    // Without x, 100 and 101 are already in order, so there is nothing to send and the button is
    // disabled.
    load({channelAt("a", 100, "b1"), channelAt("b", 101, "b1")}, {news()});
    EXPECT_EQ(count(), "Already numbered in order.");
    EXPECT_FALSE(enabled("renumber-go"));
}

TEST_F(RenumberActionsTest, anOverfullBundleShowsTheRefusalInsteadOfTheCount)
{
    // Three channels, one of them without a number, cannot fit into the two numbers 100 and 101.
    load({channelAt("a", 100, "b9"), channelAt("b", 101, "b9"), channelAt("c", 0, "b9")},
         {bundleOf("b9", "Tight", 100, 101)});
    track(showRenumberInOrder(context(), &store, bundleOf("b9", "Tight", 100, 101)));
    EXPECT_EQ(banner("renumber-refusal"), "The channels do not fit the range of Tight (100 to 101).");
    EXPECT_EQ(count(), "");
    EXPECT_FALSE(enabled("renumber-go"));
}

TEST_F(RenumberActionsTest, aRefusedRenumberingClosesTheSheetAfterTheDialog)
{
    auto outcome = track(showRenumberInOrder(context(), &store, news()));
    click("renumber-go");
    api.next("renumberBundle").fail(grpc::StatusCode::ABORTED, "stale");
    // Unlike the change-number sheet, this sheet ends after "Keep editing", and no reload follows.
    pressDialogButton(dialog(), "Keep editing");
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(api.count("listChannels"), 1); // the fixture's load only
}

TEST_F(RenumberActionsTest, escapeWhileTheRequestRunsClosesTheSheetAndTheAnswerTouchesNothing)
{
    auto outcome = track(showRenumberInOrder(context(), &store, news()));
    click("renumber-go");
    // Escape closes the sheet while the request is still pending, and the failure that arrives
    // afterwards shows no dialog.
    QTest::keyClick(topSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    api.next("renumberBundle").fail(grpc::StatusCode::FAILED_PRECONDITION, "late");
    pumpEvents();
    EXPECT_EQ(navigator()->top(), nullptr);
}

} // namespace
} // namespace quillane::test
