/*
 * Tests the bundle sheet by driving its widgets through the fixture and answering the fake API by
 * hand. SetUp loads bundles b1 News (100–199) and b2 Films (300–399) with three channels, and
 * grants owner rights. Each test then calls open() to show a create form (no bundle) or an edit
 * form (a stored bundle), types into the fields, clicks buttons and replies to or fails the calls
 * left pending. TestRights stands in for a session: the sheet reads permissions through its source
 * and reads them again when set() notifies. Looped cases call dismiss() between rounds, so no
 * sheet or request from one round reaches the next.
 */
#include "console/ui/bundles/BundleSheet.h"

#include "BundleUiFixture.h"
#include "kit/Toggles.h"

namespace quillane::test {
namespace {

// Rights that the test changes; notifies as a session would.
class TestRights : public Observable {
public:
    // Read on every call of the source's getter. Assigning it directly works before a sheet opens;
    // once one is open, use set() so observers are told.
    Permissions permissions;

    RightsSource source()
    {
        // The getter captures this, so the rights must outlive any sheet built from the source. As
        // a fixture member they do.
        return {this, [this] { return permissions; }};
    }
    void set(Permissions next)
    {
        permissions = std::move(next);
        // Notified after the assignment, so an observer that calls the getter sees the new
        // permissions.
        notify();
    }
};

using KindChoiceProbe = VelmoraSegmentedControl;

class BundleSheetTest : public BundleUiTest {
public:
    // The defaults make a valid new bundle: range 500–599 meets neither fixture bundle (100–199,
    // 300–399), and the price has two decimals. Each case changes one or two fields through
    // designated initializers.
    struct Form {
        QString id = "b5";
        QString label = "Sports";
        QString start = "500";
        QString end = "599";
        QString price = "129.00";
    };

protected:
    void SetUp() override
    {
        BundleUiTest::SetUp();
        // c1 at 101 and c2 at 150 sit in b1, and x1 at 305 sits in b2. The range-hint test relies
        // on c2 at 150.
        load({channelAt("c1", 101, "b1", 3), channelAt("c2", 150, "b1", 4), channelAt("x1", 305, "b2")},
             {news(), bundleOf("b2", "Films", 300, 399)});
        // With owner rights every field and action starts enabled; the rights test overwrites this
        // before each open.
        rights.permissions = Permissions{cv1::ROLE_OWNER};
    }

    static cv1::Bundle news()
    {
        // Version 7 is what an update must send as expected_version. 12950 centavos must show in
        // the price field as "129.50".
        cv1::Bundle b = bundleOf("b1", "News", 100, 199, 7);
        b.set_kind(cv1::BUNDLE_KIND_ADDON);
        b.set_price_centavos(12950);
        b.set_key_group_note("kg-1");
        b.set_channel_count(2);
        b.set_updated_by("ana");
        return b;
    }

    // The EXPECT_NE runs straight after the call, before any events are pumped, so the sheet must
    // already be on the navigator by then.
    std::shared_ptr<SheetOutcome<bool>> open(std::optional<cv1::Bundle> bundle = std::nullopt)
    {
        auto outcome = track(showBundleSheet(context(), &store, rights.source(), std::move(bundle)));
        EXPECT_NE(topSheet(), nullptr);
        return outcome;
    }

    // Closes the sheet on top and answers what it left pending.
    void dismiss()
    {
        // Closes the route, then pumps so the sheet reacts. Every pending call except
        // getPackageUsage then fails with CANCELLED, so a later api.next() cannot pick up a
        // request left by the closed sheet. The second pump delivers those failures.
        if (VelmoraRoute* top = navigator()->top())
            top->close();
        pumpEvents();
        for (FakeCall* call : api.pending()) {
            if (call->operation() != "getPackageUsage")
                call->fail(grpc::StatusCode::CANCELLED, "dropped");
        }
        pumpEvents();
    }

    void fill(const Form& form)
    {
        // Every field is typed, including empty ones; type() clears a field with Backspace when
        // the text is empty.
        type("bundle-id", form.id);
        type("bundle-label", form.label);
        type("bundle-start", form.start);
        type("bundle-end", form.end);
        type("bundle-price", form.price);
    }

    TestRights rights;
};

// These texts are compared in full with the error banner, so a change of wording in the sheet must
// be copied here.
const QString idText = "The id is lower-case letters, digits and \"-\", starting with a letter (for example b5).";
const QString rangeText = "The LCN range needs a start and an end at or after it (end 0 or empty = open ended).";
const QString priceText = "The price must be an amount like 129.00.";

struct CheckCase {
    const char* name;
    BundleSheetTest::Form form;
    QString error; // empty: the bundle is sent
};

TEST_F(BundleSheetTest, savesChecksInOrderShowTheFirstFailureAndSendNothing)
{
    using Form = BundleSheetTest::Form;
    // The table follows the order of the checks: id pattern and length (24 characters accepted, 25
    // refused), then label, range, start limit, overlap and price. Only the first failure shows,
    // as "bad id before bad price" proves. A 20-digit start does not fit 64 bits and gets the
    // range text rather than the 1–9999 text. 350–360 lies inside Films' 300–399.
    const CheckCase cases[] = {
        {"b5", Form{}, ""},
        {"films-2", Form{.id = "films-2"}, ""},
        {"24 characters", Form{.id = "a" + QString(23, 'b')}, ""},
        {"open end", Form{.end = ""}, ""},
        {"5b", Form{.id = "5b"}, idText},
        {"B5", Form{.id = "B5"}, idText},
        {"b_5", Form{.id = "b_5"}, idText},
        {"empty id", Form{.id = ""}, idText},
        {"25 characters", Form{.id = "a" + QString(24, 'b')}, idText},
        {"bad id before bad price", Form{.id = "5b", .price = "abc"}, idText},
        {"blank label", Form{.label = "   "}, "A label is required."},
        {"200 to 150", Form{.start = "200", .end = "150"}, rangeText},
        {"no start", Form{.start = ""}, rangeText},
        {"start 12000", Form{.start = "12000", .end = ""}, "The start must be between 1 and 9999."},
        {"start past 64 bits", Form{.start = "99999999999999999999", .end = ""}, rangeText},
        {"overlap", Form{.start = "350", .end = "360"}, "Overlaps Films (300–399)"},
        {"bad price last", Form{.price = "12.345"}, priceText},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = open();
        fill(c.form);
        click("bundle-save");
        EXPECT_EQ(banner("bundle-error"), c.error);
        // A failed check sends no createBundle; a passing form sends exactly one.
        EXPECT_EQ(api.count("createBundle"), c.error.isEmpty() ? 1 : 0);
        if (c.error.isEmpty()) {
            // The create is never answered, so Save stays busy; dismiss() then cancels it.
            EXPECT_TRUE(find<VelmoraButton>("bundle-save")->isBusy());
            const auto& sent = api.last("createBundle").requestAs<cv1::CreateBundleRequest>().bundle();
            EXPECT_EQ(sent.id(), c.form.id.toStdString());
            // An empty end is sent as lcn_end 0 (open ended); otherwise the Form default of 599.
            EXPECT_EQ(sent.lcn_end(), c.form.end.isEmpty() ? 0 : 599);
        }
        dismiss();
        // Clears the answered calls, so that in every passing case the count of createBundle
        // starts again at zero.
        api.forgetFinished();
    }
}

TEST_F(BundleSheetTest, aSavedBundleIsTheStoredRecordWithTheEditedFields)
{
    cv1::Bundle stored = news();
    // Kind 42 has no choice in the control, so it shows index 0 (Base), and the update sends
    // BUNDLE_KIND_BASE.
    stored.set_kind(cv1::BundleKind(42)); // a kind this build does not list
    auto outcome = open(stored);
    EXPECT_EQ(find<KindChoiceProbe>("bundle-kind")->indexConfig().selected, 0); // shown as Base
    EXPECT_EQ(text("bundle-price"), "129.50");
    EXPECT_EQ(text("bundle-start"), "100");
    EXPECT_EQ(text("bundle-end"), "199");
    // The label is trimmed to "World news" before it is sent.
    type("bundle-label", "  World news ");
    type("bundle-end", "150");
    // The currency sign and the thousands comma are accepted, and a single decimal digit counts as
    // tens of centavos: 1,234.5 becomes 123450.
    type("bundle-price", "₱1,234.5");
    click("bundle-save");
    ASSERT_EQ(api.count("updateBundle"), 1);
    const auto& request = api.last("updateBundle").requestAs<cv1::UpdateBundleRequest>();
    cv1::Bundle expected = stored;
    expected.set_label("World news");
    expected.set_kind(cv1::BUNDLE_KIND_BASE);
    expected.set_lcn_end(150);
    expected.set_price_centavos(123450);
    // Comparing the whole serialized message proves that every untouched field of the stored
    // record (note, channel count, updated_by, version) goes back unchanged.
    EXPECT_EQ(request.bundle().SerializeAsString(), expected.SerializeAsString());
    // The version the sheet was opened with, so the server can refuse a save made over a newer
    // record.
    EXPECT_EQ(request.expected_version(), 7);

    cv1::Bundle saved = expected;
    saved.set_version(8);
    // The outcome becomes true only after both the update reply and the listBundles reload have
    // been answered.
    api.next("updateBundle").reply(saved);
    cv1::ListBundlesResponse listed;
    *listed.add_bundles() = saved;
    api.next("listBundles").reply(listed);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value, std::optional<bool>(true));
}

// catalogue covers label, range, note, the kind control and, for a new bundle, the id. price
// covers the price field alone; the three remaining flags cover the actions.
struct RightsCase {
    const char* name;
    Permissions rights;
    bool catalogue;
    bool price;
    bool deleteShown;
    bool saveExisting;
    bool saveNew;
};

TEST_F(BundleSheetTest, fieldsAndActionsFollowTheRights)
{
    // Commercial may save an existing bundle, since price is its only editable field, but cannot
    // create one. Catalogue edits everything but the price. Viewer gets nothing.
    const RightsCase cases[] = {
        {"owner", {cv1::ROLE_OWNER}, true, true, true, true, true},
        {"catalogue", {cv1::ROLE_CATALOGUE}, true, false, true, true, true},
        {"commercial", {cv1::ROLE_COMMERCIAL}, false, true, false, true, false},
        {"viewer", {cv1::ROLE_VIEWER}, false, false, false, false, false},
    };
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(c.name);
        rights.permissions = c.rights;
        open(news());
        for (const char* field : {"bundle-label", "bundle-start", "bundle-end", "bundle-note"})
            EXPECT_EQ(enabled(field), c.catalogue) << field;
        // The kind control counts as read-only when it has no onChosen handler.
        EXPECT_EQ(find<KindChoiceProbe>("bundle-kind")->indexConfig().onChosen != nullptr, c.catalogue);
        EXPECT_EQ(enabled("bundle-price"), c.price);
        EXPECT_EQ(find<VelmoraButton>("bundle-delete")->isVisibleTo(topSheet()), c.deleteShown);
        EXPECT_EQ(enabled("bundle-save"), c.saveExisting);
        dismiss();

        open();
        EXPECT_EQ(enabled("bundle-id"), c.catalogue);
        // Delete is never shown on the create form, whatever the rights.
        EXPECT_FALSE(find<VelmoraButton>("bundle-delete")->isVisibleTo(topSheet()));
        EXPECT_EQ(enabled("bundle-save"), c.saveNew);
        EXPECT_EQ(find<VelmoraButton>("bundle-save")->label(), "Create");
        dismiss();
    }
}

TEST_F(BundleSheetTest, rightsAreReadAgainWhenTheSessionNotifies)
{
    rights.permissions = Permissions{cv1::ROLE_VIEWER};
    open(news());
    EXPECT_FALSE(enabled("bundle-label"));
    // Changing from viewer to commercial enables price and Save while the label stays locked.
    // Empty Permissions then turn Save off again.
    rights.set(Permissions{cv1::ROLE_COMMERCIAL});
    EXPECT_FALSE(enabled("bundle-label"));
    EXPECT_TRUE(enabled("bundle-price"));
    EXPECT_TRUE(enabled("bundle-save"));
    rights.set(Permissions());
    EXPECT_FALSE(enabled("bundle-save"));
}

TEST_F(BundleSheetTest, theRangeHintFollowsTheFields)
{
    open(news());
    // Empty while the range is still the stored 100–199, which holds both of b1's channels.
    EXPECT_EQ(banner("bundle-range-hint"), "");
    type("bundle-start", "350");
    type("bundle-end", "360");
    EXPECT_EQ(banner("bundle-range-hint"), "Overlaps Films (300–399)");
    EXPECT_EQ(find<VelmoraBanner>("bundle-range-hint")->config().tone, VelmoraTone::danger);
    // With 100–120, c2 at 150 falls outside the range and c1 at 101 stays in, so one channel is
    // counted. This is a warning, not the danger tone of an overlap.
    type("bundle-start", "100");
    type("bundle-end", "120");
    EXPECT_EQ(banner("bundle-range-hint"),
              "1 channel would fall outside the range. Use \"Starts at\" on the board to move the channels with "
              "the range.");
    EXPECT_EQ(find<VelmoraBanner>("bundle-range-hint")->config().tone, VelmoraTone::warning);
    // An end that is not a number hides the hint altogether instead of reporting a fault.
    type("bundle-end", "x");
    EXPECT_EQ(banner("bundle-range-hint"), "");

    // Shrinking below the channels still saves.
    type("bundle-end", "120");
    // A range that leaves channels outside only warns; the update is still sent.
    click("bundle-save");
    EXPECT_EQ(api.count("updateBundle"), 1);
}

TEST_F(BundleSheetTest, aSaveConflictClosesTheSheetWithFalseWhicheverButton)
{
    // Both buttons of the conflict dialog end the sheet with false.
    for (const char* button : {"Reload", "Keep editing"}) {
        SCOPED_TRACE(button);
        auto outcome = open(news());
        click("bundle-save");
        // ABORTED is what triggers the conflict dialog here, unlike the refusal in the next test.
        api.next("updateBundle").fail(grpc::StatusCode::ABORTED, "version");
        VelmoraDialogPanel* panel = dialog();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(dialogText(panel, "dialog-message").startsWith("This bundle was changed by someone else"));
        pressDialogButton(panel, button);
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
        EXPECT_EQ(outcome->value, std::optional<bool>(false));
        EXPECT_EQ(api.count("listBundles"), 1); // the load of the fixture only
    }
}

TEST_F(BundleSheetTest, aRefusedSaveShowsTheServersTextAndClearsBusy)
{
    auto outcome = open(news());
    click("bundle-save");
    // The server's message is shown word for word, Save stops being busy, and the sheet stays open
    // with no outcome.
    api.next("updateBundle").fail(grpc::StatusCode::FAILED_PRECONDITION, "Bundle is published.");
    EXPECT_EQ(banner("bundle-error"), "Bundle is published.");
    EXPECT_FALSE(find<VelmoraButton>("bundle-save")->isBusy());
    EXPECT_FALSE(outcome->done);
}

TEST_F(BundleSheetTest, deleteAsksFirstAndSendsOnce)
{
    // Cancelled: nothing is sent.
    auto outcome = open(news());
    // The first delete is cancelled to show that the confirmation comes before any request.
    click("bundle-delete");
    VelmoraDialogPanel* panel = dialog();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(dialogText(panel, "dialog-title"), "Delete News?");
    EXPECT_EQ(dialogText(panel, "dialog-message"),
              "A bundle that still holds channels, is used by a package, or was ever published cannot be deleted.");
    pressDialogButton(panel, "Cancel");
    pumpEvents();
    EXPECT_EQ(api.count("deleteBundle"), 0);

    // Confirmed and clicked again while it runs: one request; Save is inert.
    click("bundle-delete");
    pressDialogButton(dialog(), "Delete");
    // The request goes out through events after the dialog closes, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return api.count("deleteBundle") == 1; }));
    EXPECT_TRUE(find<VelmoraButton>("bundle-delete")->isBusy());
    // While the delete runs, neither a second delete nor a Save sends anything.
    click("bundle-delete");
    click("bundle-save");
    pumpEvents();
    EXPECT_EQ(api.count("deleteBundle"), 1);
    EXPECT_EQ(api.count("updateBundle"), 0);
    // One route means the sheet alone: the dialog has closed and the sheet has not.
    EXPECT_EQ(navigator()->routes().size(), 1);

    // Refused: the server's text in the banner, the sheet stays.
    api.next("deleteBundle").fail(grpc::StatusCode::FAILED_PRECONDITION, "The bundle still holds channels.");
    EXPECT_EQ(banner("bundle-error"), "The bundle still holds channels.");
    EXPECT_FALSE(find<VelmoraButton>("bundle-delete")->isBusy());

    click("bundle-delete");
    pressDialogButton(dialog(), "Delete");
    ASSERT_TRUE(waitUntil([&] { return api.count("deleteBundle") == 2; }));
    api.next("deleteBundle").reply();
    // Like a save, a successful delete waits for the listBundles reload before the outcome turns
    // true.
    api.next("listBundles").reply();
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value, std::optional<bool>(true));
}

TEST_F(BundleSheetTest, aDeleteThatEndsAfterTheSheetWasDismissedLeavesItAlone)
{
    auto outcome = open(news());
    click("bundle-delete");
    pressDialogButton(dialog(), "Delete");
    ASSERT_TRUE(waitUntil([&] { return api.count("deleteBundle") == 1; }));
    // Escape closes the sheet while the delete is still pending; the outcome is nullopt because
    // the sheet was dismissed.
    QTest::keyClick(topSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value, std::nullopt);
    // The late failure must not reopen or change anything: the navigator stays empty.
    api.next("deleteBundle").fail(grpc::StatusCode::FAILED_PRECONDITION, "late");
    pumpEvents();
    EXPECT_EQ(navigator()->top(), nullptr);
}

TEST_F(BundleSheetTest, aStoreGoneWithTheSessionRefusesWithSignInFirst)
{
    // The store is deleted after the sheet opens, so the save must refuse with "Sign in first."
    // and send no createBundle.
    auto* gone = new CatalogStore(api);
    track(showBundleSheet(context(), gone, rights.source(), std::nullopt));
    delete gone;
    fill(Form{});
    click("bundle-save");
    EXPECT_EQ(banner("bundle-error"), "Sign in first.");
    EXPECT_EQ(api.count("createBundle"), 0);
}

} // namespace
} // namespace quillane::test
