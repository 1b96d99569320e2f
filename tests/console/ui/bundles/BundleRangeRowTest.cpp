/*
 * Drives a bundle's range row against the fake catalogue service: the typed start and size set the
 * preview text, its colour and the capacity label, and Return sends moveBundleRange only for an
 * acceptable change. The fixture loads News (b1, 100–199, version 7) with four channels and Films
 * (10–99), and places each row inside a KeySink so keys the row does not handle can be seen. The
 * tests cover the busy state while a move is pending, the conflict dialog on ABORTED, how long a
 * refusal message stays, Escape for editors and for viewers, a row deleted mid-call, and a store
 * deleted under the row. Rows are deleted between loop cases, so the lookups by object name find
 * only the current row.
 */
#include "console/ui/bundles/BundleRangeRow.h"

#include "BundleUiFixture.h"
#include "kit/Toggles.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

// A parent that records the keys its children leave to it.
class KeySink : public QWidget {
public:
    // Keys in the order they reached the parent. Left empty when the row handled the key itself.
    QList<int> keys;

protected:
    // Records the key and does not pass it on.
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

class BundleRangeRowTest : public BundleUiTest {
protected:
    void SetUp() override
    {
        BundleUiTest::SetUp();
        // The fourth argument is each channel's version, and the move request must echo it. c4 is
        // at 0, so only c1 to c3 (101, 105, 150) count as used; x1 sits inside Films.
        load({channelAt("c1", 101, "b1", 3), channelAt("c2", 105, "b1", 4), channelAt("c3", 150, "b1", 5),
              channelAt("c4", 0, "b1", 6), channelAt("x1", 55, "b2", 1)},
             {news(), films()});
        sink = new KeySink;
        // The row goes into the sink's layout in makeRow, so the sink is the row's parent and gets
        // the keys the row leaves.
        new QVBoxLayout(sink);
        auto* column = new QVBoxLayout(context());
        column->addWidget(sink);
    }

    // Version 7 is what the move request must send as the expected bundle version.
    static cv1::Bundle news() { return bundleOf("b1", "News", 100, 199, 7); }
    static cv1::Bundle films() { return bundleOf("b2", "Films", 10, 99); }

    BundleRangeRow* makeRow(bool canEdit = true)
    {
        // row is a QPointer, so deleting the row leaves it null rather than dangling.
        row = new BundleRangeRow(&store, {.bundle = news(), .canEdit = canEdit});
        sink->layout()->addWidget(row);
        row->show();
        return row;
    }

    QString preview() const { return row->preview().text; }
    QString capacity() const { return find<VelmoraLabel>("range-capacity-b1")->text(); }
    void setMove(bool on)
    {
        auto* toggle = find<VelmoraSwitch>("range-move-b1");
        // A click flips the switch, so it is clicked only when the state differs.
        if (toggle->value() != on)
            QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->switchRect().center());
        ASSERT_EQ(toggle->value(), on);
    }

    KeySink* sink = nullptr;
    QPointer<BundleRangeRow> row;
};

struct PreviewCase {
    const char* name;
    QString start;
    QString size;
    bool move;
    QString preview;
    VelmoraRole color;
    QString capacity;
    bool sends;
};

// Each case gets a fresh row. Trace "move with channels": start 200, size 100 gives 200–299, and
// c1 to c3 shift by 100 to 201–250. With the move switch off, the same values leave three channels
// outside. Start 50 overlaps Films. Size 0, empty or " OPEN " makes the range open ended; an
// invalid size keeps the stored capacity. The unchanged range is shown in the secondary colour and
// is not sent.
TEST_F(BundleRangeRowTest, previewFollowsTheFieldsAndReturnSendsOnlyAnAcceptableChange)
{
    const QString startError = "Enter the first number, from 1 to 9999.";
    const QString sizeError = "The size is a whole number of 1 or more; leave it empty for open ended.";
    const PreviewCase cases[] = {
        {"empty start", "", "100", true, startError, VelmoraRole::danger, "3 used of 100", false},
        {"size -1", "100", "-1", true, sizeError, VelmoraRole::danger, "3 used of 100", false},
        {"size x", "100", "x", true, sizeError, VelmoraRole::danger, "3 used of 100", false},
        {"size 0", "100", "0", true, "Range becomes 100+; no channel moves", VelmoraRole::success,
         "3 used, open ended", true},
        {"size empty", "100", "", true, "Range becomes 100+; no channel moves", VelmoraRole::success,
         "3 used, open ended", true},
        {"size open", "100", " OPEN ", true, "Range becomes 100+; no channel moves", VelmoraRole::success,
         "3 used, open ended", true},
        {"current values", "100", "100", true, "Range 100–199", VelmoraRole::textSecondary, "3 used of 100", false},
        {"move with channels", "200", "100", true, "3 channels move from 101–150 to 201–250; range 200–299",
         VelmoraRole::success, "3 used of 100", true},
        {"channels fall out", "200", "100", false, "3 channels would fall outside the range", VelmoraRole::danger,
         "3 used of 100", false},
        {"overlap", "50", "100", true, "Overlaps Films (10–99)", VelmoraRole::danger, "3 used of 100", false},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.name);
        makeRow();
        setMove(c.move);
        type("range-start-b1", c.start);
        type("range-size-b1", c.size);
        EXPECT_EQ(preview(), c.preview);
        EXPECT_EQ(row->preview().color, c.color);
        EXPECT_EQ(capacity(), c.capacity);
        // Counts calls before Return, so only the calls this Return makes are compared.
        const int before = api.count("moveBundleRange");
        key("range-size-b1", Qt::Key_Return);
        EXPECT_EQ(api.count("moveBundleRange") - before, c.sends ? 1 : 0);
        if (c.sends)
            api.next("moveBundleRange").fail(grpc::StatusCode::FAILED_PRECONDITION, "refused");
        delete row;
    }
}

TEST_F(BundleRangeRowTest, openRangeShowsAnEmptySizeWithItsPlaceholder)
{
    // The open range 500+ holds c1 and c2; c3 at 0 is not counted in the capacity.
    load({channelAt("c1", 501, "b9"), channelAt("c2", 502, "b9"), channelAt("c3", 0, "b9")},
         {bundleOf("b9", "Open", 500, 0)});
    row = new BundleRangeRow(&store, {.bundle = bundleOf("b9", "Open", 500, 0), .canEdit = true});
    sink->layout()->addWidget(row);
    EXPECT_EQ(text("range-start-b9"), "500");
    EXPECT_EQ(text("range-size-b9"), "");
    EXPECT_EQ(editor("range-size-b9")->placeholderText(), "open");
    EXPECT_EQ(find<VelmoraLabel>("range-capacity-b9")->text(), "2 used, open ended");
}

TEST_F(BundleRangeRowTest, returnMovesTheRangeWithTheStoredVersionsOnceWhileBusy)
{
    makeRow();
    // Only the start changes; the size stays 100, so the end becomes 299. The switch starts on, so
    // channels move.
    type("range-start-b1", "200");
    key("range-start-b1", Qt::Key_Return);
    ASSERT_EQ(api.count("moveBundleRange"), 1);
    const auto& request = api.last("moveBundleRange").requestAs<cv1::MoveBundleRangeRequest>();
    EXPECT_EQ(request.bundle_id(), "b1");
    EXPECT_EQ(request.new_start(), 200);
    EXPECT_EQ(request.new_end(), 299);
    EXPECT_TRUE(request.move_channels());
    EXPECT_EQ(request.expected_bundle_version(), 7);
    // All four channels of the bundle are sent, the unnumbered c4 included, each with its stored
    // version, in load order.
    ASSERT_EQ(request.expected_channels_size(), 4);
    EXPECT_EQ(request.expected_channels(0).channel_id(), "c1");
    EXPECT_EQ(request.expected_channels(0).expected_version(), 3);
    EXPECT_EQ(request.expected_channels(3).channel_id(), "c4");
    EXPECT_EQ(request.expected_channels(3).expected_version(), 6);

    // Busy: the fields and the switch are disabled and Return sends nothing more.
    EXPECT_TRUE(row->isBusy());
    EXPECT_FALSE(enabled("range-start-b1"));
    EXPECT_FALSE(enabled("range-size-b1"));
    // A busy row takes the switch's callback away instead of relying on the disabled state alone.
    EXPECT_EQ(find<VelmoraSwitch>("range-move-b1")->config().onChanged, nullptr);
    // The field is disabled, so the signal is invoked directly to show that the row itself refuses
    // a second send.
    QMetaObject::invokeMethod(editor("range-start-b1"), "returnPressed");
    EXPECT_EQ(api.count("moveBundleRange"), 1);

    cv1::MoveBundleRangeResponse moved;
    *moved.mutable_bundle() = bundleOf("b1", "News", 200, 299, 8);
    *moved.add_channels() = channelAt("c1", 201, "b1", 9);
    *moved.add_channels() = channelAt("c2", 205, "b1", 9);
    *moved.add_channels() = channelAt("c3", 250, "b1", 9);
    // The reply goes into the store, and the row then shows the moved range as its new current
    // values.
    api.next("moveBundleRange").reply(moved);
    EXPECT_EQ(store.channelById("c3")->lcn(), 250);
    EXPECT_FALSE(row->isBusy());
    EXPECT_TRUE(enabled("range-start-b1"));
    // The stored range moved: the fields show it.
    EXPECT_EQ(text("range-start-b1"), "200");
    EXPECT_EQ(text("range-size-b1"), "100");
    EXPECT_EQ(preview(), "Range 200–299");
}

// Moving focus between fields commits nothing; only Return sends.
TEST_F(BundleRangeRowTest, leavingAFieldSendsNothing)
{
    makeRow();
    type("range-start-b1", "200");
    find<VelmoraSwitch>("range-move-b1")->setFocus();
    editor("range-size-b1")->setFocus();
    pumpEvents();
    EXPECT_EQ(api.count("moveBundleRange"), 0);
}

struct ConflictCase {
    const char* name;
    QString button;
    bool reloads;
};

TEST_F(BundleRangeRowTest, conflictNamesTheBundleAndReloadsQuietlyOnlyOnReload)
{
    for (const ConflictCase& c : {ConflictCase{"reload", "Reload", true},
                                  ConflictCase{"keep editing", "Keep editing", false}}) {
        SCOPED_TRACE(c.name);
        makeRow();
        type("range-start-b1", "200");
        key("range-start-b1", Qt::Key_Return);
        // ABORTED opens the conflict dialog, and the row stays busy until a button is pressed.
        api.next("moveBundleRange").fail(grpc::StatusCode::ABORTED, "stale");
        VelmoraDialogPanel* panel = dialog();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(dialogText(panel, "dialog-title"), "Changed by someone else");
        EXPECT_TRUE(dialogText(panel, "dialog-message").startsWith("News was changed by someone else"));
        EXPECT_TRUE(row->isBusy());
        const int loadsBefore = api.count("listBundles");
        pressDialogButton(panel, c.button);
        ASSERT_TRUE(waitUntil([&] { return !row->isBusy(); }));
        EXPECT_EQ(api.count("listBundles") - loadsBefore, c.reloads ? 1 : 0);
        // Reload asks for the lists once without the store's loading state. The three list calls
        // are then answered empty, which is why the data is loaded again below.
        if (c.reloads) {
            // Quiet: no loading state while it runs.
            EXPECT_FALSE(store.loading());
            api.next("listChannels").reply();
            api.next("listBundles").reply();
            api.next("listPackages").reply();
        } else {
            // Keep editing leaves the typed start and its preview as they were.
            EXPECT_EQ(text("range-start-b1"), "200");
            EXPECT_EQ(preview(), "3 channels move from 101–150 to 201–250; range 200–299");
        }
        delete row;
        // Refills the store that the empty reload cleared, so the next case starts from the same
        // ranges.
        load({channelAt("c1", 101, "b1", 3), channelAt("c2", 105, "b1", 4), channelAt("c3", 150, "b1", 5)},
             {news(), films()});
    }
}

TEST_F(BundleRangeRowTest, aRefusalStaysUntilTypingEscapeOrARangeChange)
{
    const auto refuse = [this] {
        type("range-start-b1", "200");
        key("range-start-b1", Qt::Key_Return);
        api.next("moveBundleRange").fail(grpc::StatusCode::FAILED_PRECONDITION, "The range is frozen.");
        EXPECT_EQ(preview(), "The range is frozen.");
        EXPECT_EQ(row->preview().color, VelmoraRole::danger);
    };
    makeRow();

    refuse();
    // Changing the filters notifies the row, and the refusal must survive that notification.
    store.setFilters({.text = QString("x")}); // any notification keeps it
    EXPECT_EQ(preview(), "The range is frozen.");
    // Appending 1 makes the start 2001; size 100 gives 2001–2100, and the channels shift by 1901
    // (101 to 2002, 150 to 2051).
    QTest::keyClick(editor("range-start-b1"), Qt::Key_1);
    EXPECT_EQ(preview(), "3 channels move from 101–150 to 2002–2051; range 2001–2100");
    EXPECT_EQ(text("range-start-b1"), "2001");

    refuse();
    key("range-start-b1", Qt::Key_Escape);
    EXPECT_EQ(text("range-start-b1"), "100");
    EXPECT_EQ(preview(), "Range 100–199");

    refuse();
    // The new stored range 120–199 resets the fields to 120 and 80 (199 − 120 + 1). c1 at 101 and
    // c2 at 105 then lie below the start.
    row->configure({.bundle = bundleOf("b1", "News", 120, 199, 8), .canEdit = true});
    EXPECT_EQ(text("range-start-b1"), "120");
    EXPECT_EQ(text("range-size-b1"), "80");
    EXPECT_EQ(preview(), "2 channels would fall outside the range");
}

TEST_F(BundleRangeRowTest, aNewLabelKeepsTheTextAndANewRangeReverts)
{
    makeRow();
    type("range-start-b1", "200");
    cv1::Bundle renamed = news();
    renamed.set_label("World news");
    renamed.set_version(8);
    // Only the label and version changed, so the typed start is kept.
    row->configure({.bundle = renamed, .canEdit = true});
    EXPECT_EQ(text("range-start-b1"), "200");

    // A reload that moved the stored range puts the fields back.
    load({channelAt("c1", 101, "b1", 3)}, {bundleOf("b1", "News", 100, 149, 9)});
    EXPECT_EQ(text("range-start-b1"), "100");
    EXPECT_EQ(text("range-size-b1"), "50");
}

TEST_F(BundleRangeRowTest, escapeRevertsForEditorsAndIsLeftToTheSurroundingsOtherwise)
{
    makeRow(true);
    // For an editor, Escape restores the stored size and consumes the key, so the sink gets
    // nothing.
    type("range-size-b1", "20");
    key("range-size-b1", Qt::Key_Escape);
    EXPECT_EQ(text("range-size-b1"), "100");
    EXPECT_TRUE(sink->keys.isEmpty());
    delete row;

    // A viewer's row is disabled, so Escape goes on to the parent, and Return sends nothing.
    makeRow(false);
    EXPECT_FALSE(enabled("range-start-b1"));
    EXPECT_FALSE(enabled("range-size-b1"));
    EXPECT_EQ(find<VelmoraSwitch>("range-move-b1")->config().onChanged, nullptr);
    QTest::keyClick(row, Qt::Key_Escape);
    EXPECT_EQ(sink->keys, QList<int>{Qt::Key_Escape});
    QMetaObject::invokeMethod(editor("range-start-b1"), "returnPressed");
    EXPECT_EQ(api.count("moveBundleRange"), 0);
}

TEST_F(BundleRangeRowTest, aRowDestroyedDuringTheMoveIsLeftAlone)
{
    // Deletes the row while each outcome is pending; ABORTED would otherwise open the conflict
    // dialog.
    for (const grpc::StatusCode code :
         {grpc::StatusCode::OK, grpc::StatusCode::FAILED_PRECONDITION, grpc::StatusCode::ABORTED}) {
        SCOPED_TRACE(code);
        makeRow();
        type("range-start-b1", "200");
        key("range-start-b1", Qt::Key_Return);
        delete row;
        if (code == grpc::StatusCode::OK) {
            cv1::MoveBundleRangeResponse moved;
            *moved.mutable_bundle() = bundleOf("b1", "News", 200, 299, 8);
            api.next("moveBundleRange").reply(moved);
        } else {
            api.next("moveBundleRange").fail(code, "no");
        }
        pumpEvents();
        EXPECT_EQ(navigator()->top(), nullptr); // no dialog for a row that is gone
    }
}

// The store is deleted before Return, so the row reports "Sign in first." and sends nothing.
TEST_F(BundleRangeRowTest, aStoreGoneWithTheSessionRefusesWithSignInFirst)
{
    auto* gone = new CatalogStore(api);
    row = new BundleRangeRow(gone, {.bundle = news(), .canEdit = true});
    sink->layout()->addWidget(row);
    delete gone;
    type("range-start-b1", "200");
    key("range-start-b1", Qt::Key_Return);
    EXPECT_EQ(preview(), "Sign in first.");
    EXPECT_EQ(api.count("moveBundleRange"), 0);
}

TEST_F(BundleRangeRowTest, aLongPreviewIsCutAtThreeLines)
{
    makeRow();
    type("range-start-b1", "200");
    key("range-start-b1", Qt::Key_Return);
    QString longText;
    // Forty copies of the sentence: far more than three lines at a width of 200.
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("The server refused the range for a reason. ");
    api.next("moveBundleRange").fail(grpc::StatusCode::FAILED_PRECONDITION, longText);
    auto* label = find<QLabel>("range-preview-b1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), longText);
    const int lineSpacing = label->fontMetrics().lineSpacing();
    // The label keeps the whole text but asks for exactly three lines of height.
    EXPECT_LE(label->heightForWidth(200), 3 * lineSpacing);
    EXPECT_EQ(label->heightForWidth(200), 3 * lineSpacing) << "the text needs more than three lines";
    // A short text takes one line.
    key("range-start-b1", Qt::Key_Escape);
    EXPECT_EQ(label->heightForWidth(2000), lineSpacing);
}

} // namespace
} // namespace quillane::test
