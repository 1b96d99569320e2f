/*
 * Drives an AuditScreen against a FakeConsoleApi, going through an AuditStore and AppCommands,
 * with the screen shown in a KitWindow. open() places the screen; each test then waits for the
 * listAudit call to arrive and answers it through api.next("listAudit"), with reply() or fail().
 * The tests check the filters and page token each request carries, the table's order and keys, the
 * detail pane and its text bounds, the layout widths, and whether the refresh command is bound.
 * SetUp shows the window before any screen is opened, and TearDown releases the window and pumps
 * events before the base teardown runs.
 */
#include "console/ui/admin/AuditScreen.h"

#include "console/state/AppCommands.h"
#include "console/ui/admin/ScreenProbe.h"
#include "console/ui/admin/SignedInFixture.h"
#include "console/ui/widgets/MonospaceText.h"
#include "console/ui/widgets/ServerText.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/List.h"
#include "kit/SplitView.h"
#include "kit/Text.h"
#include "kit/TextField.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

// Builds one entry whose action is "update", object type "channel" and object id "ch-<seq>". For
// seq 9223372036854775807, seq % 1000000 is 775807, so the time becomes 1700775807 seconds.
cv1::AuditEntry entry(qint64 seq, const char* before = "", const char* after = "{}")
{
    cv1::AuditEntry e;
    e.set_seq(seq);
    // Times stay plausible whatever the sequence number, INT64_MAX included.
    e.mutable_time()->set_seconds(1700000000 + seq % 1000000);
    e.set_user("ana");
    e.set_action("update");
    e.set_object_type("channel");
    e.set_object_id("ch-" + std::to_string(seq));
    e.set_before_json(before);
    e.set_after_json(after);
    return e;
}

// Fills entries for every seq from `from` to `to`, both ends included, so page(1, 100, "p2") holds
// 100 entries and the token "p2". An empty token is what the tests use for the last page.
cv1::ListAuditResponse page(qint64 from, qint64 to, const char* token)
{
    cv1::ListAuditResponse reply;
    for (qint64 seq = from; seq <= to; ++seq)
        *reply.add_entries() = entry(seq);
    reply.set_next_page_token(token);
    return reply;
}

class AuditScreenTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        window.show();
    }

    void TearDown() override
    {
        // The window is released and events are pumped before KitTest::TearDown, so the work it
        // leaves behind runs while the kit is still set up.
        window.window.reset();
        pumpEvents();
        KitTest::TearDown();
    }

    // Shows the screen and answers nothing yet.
    AuditScreen* open()
    {
        // The layout has zero margins, so the screen fills the home area; the width checks later
        // depend on this.
        auto* layout = new QVBoxLayout(window.home());
        layout->setContentsMargins(0, 0, 0, 0);
        // `screen` is a QPointer, so it turns null once the screen is deleted, as in the
        // refresh-binding test.
        screen = new AuditScreen(&store, &commands, window.home());
        layout->addWidget(screen);
        screen->show();
        return screen;
    }

    template <class W = QWidget>
    W* in(const char* name) const
    {
        // Looks up a child of the screen by object name, cast to W; the result is null when no
        // child matches.
        return screen->findChild<W*>(QString::fromLatin1(name));
    }

    // Reads the request of the pending listAudit call. Answering that call is a separate
    // api.next("listAudit") followed by reply() or fail().
    const cv1::ListAuditRequest& nextRequest() { return api.next("listAudit").requestAs<cv1::ListAuditRequest>(); }

    QString subtitle() const { return screen->navBar()->config().subtitle; }

    FakeConsoleApi api;
    AuditStore store{api};
    AppCommands commands;
    // Starts at 1200×700; the layout tests resize it to 1040 and to 420 wide.
    KitWindow window{QSize(1200, 700)};
    QPointer<AuditScreen> screen;
};

TEST_F(AuditScreenTest, LoadsAfterItsFirstFrameWithTheFiltersTheStoreHolds)
{
    // The filters are set before the screen exists, so the screen must take them from the store,
    // both for its fields and for its first request.
    store.setFilters("ana", "bundle", "b-1");
    open();
    EXPECT_EQ(api.count("listAudit"), 0) << "loaded before the first frame was drawn";
    ASSERT_TRUE(waitUntil([&] { return api.count("listAudit") == 1; }));
    EXPECT_EQ(in<VelmoraTextField>("audit-user")->lineEdit()->text(), "ana");
    EXPECT_EQ(in<VelmoraTextField>("audit-id")->lineEdit()->text(), "b-1");
    EXPECT_EQ(in<VelmoraSelectControl>("audit-type")->shownText(), "Bundle");
    const auto& request = nextRequest();
    EXPECT_EQ(request.page_size(), 100);
    EXPECT_EQ(request.user(), "ana");
    EXPECT_EQ(request.object_type(), "bundle");
    EXPECT_EQ(request.object_id(), "b-1");
}

TEST_F(AuditScreenTest, ReturnAndEveryTypeChoiceApplyFromTheFirstPage)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return api.count("listAudit") == 1; }));
    api.next("listAudit").reply(page(1, 100, "p2"));

    // The text is typed with spaces around it. The store keeps "  bob " as typed, while the
    // request carries the trimmed "bob".
    typeText(in<VelmoraTextField>("audit-user"), "  bob ");
    QTest::keyClick(in<VelmoraTextField>("audit-user")->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(store.user(), "  bob ") << "the screen hands the text over as typed";
    {
        const auto& request = nextRequest();
        EXPECT_EQ(request.user(), "bob");
        // The previous reply offered "p2", yet a changed filter starts again from the first page,
        // with no token.
        EXPECT_TRUE(request.page_token().empty());
    }
    api.next("listAudit").reply(page(1, 3, ""));

    typeText(in<VelmoraTextField>("audit-id"), "ch-2");
    QTest::keyClick(in<VelmoraTextField>("audit-id")->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(nextRequest().object_id(), "ch-2");
    api.next("listAudit").reply(page(2, 2, ""));

    struct Choice {
        const char* label;
        const char* sent;
    };
    // "User" is chosen twice to show that picking the type already shown still starts a new load.
    // "Any object" sends an empty object type.
    for (const Choice& c : {Choice{"User", "user"}, Choice{"User", "user"}, Choice{"Any object", ""}}) {
        SCOPED_TRACE(c.label);
        in<VelmoraSelectControl>("audit-type")->openMenu();
        chooseMenuItem(openMenu(window.navigator), c.label);
        // The menu choice may reach the store only after events run, so the test waits for a
        // pending call before reading it.
        ASSERT_TRUE(waitUntil([&] { return !api.pending().empty(); }));
        EXPECT_EQ(nextRequest().object_type(), c.sent);
        EXPECT_EQ(in<VelmoraSelectControl>("audit-type")->shownText(), c.label);
        api.next("listAudit").reply(page(2, 2, ""));
    }

    // "Apply" and Command-R do the same with the fields as typed.
    QTest::mouseClick(in("audit-apply"), Qt::LeftButton);
    EXPECT_EQ(nextRequest().user(), "bob");
    api.next("listAudit").reply(page(2, 2, ""));
    // run() returns true only when a handler is bound to the command; here the screen's refresh
    // handler reloads with the id field as typed.
    EXPECT_TRUE(commands.run(Cmd::refresh));
    EXPECT_EQ(nextRequest().object_id(), "ch-2");
    api.next("listAudit").reply(page(2, 2, ""));
}

TEST_F(AuditScreenTest, PagesOfAHundredUntilTheServerSendsNoToken)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return api.count("listAudit") == 1; }));
    auto* more = in<VelmoraButton>("audit-more");
    auto* refresh = in<VelmoraButton>("audit-refresh");
    EXPECT_FALSE(refresh->isEnabled()) << "the refresh icon is enabled while loading";
    // While the first page is pending, the empty table shows "Loading…" rather than "No entries".
    EXPECT_EQ(screen->table()->viewConfig().emptyText, "Loading…");
    api.next("listAudit").reply(page(1, 100, "p2"));
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(subtitle(), "100 entries loaded");
    ASSERT_TRUE(more->isVisibleTo(screen));

    QTest::mouseClick(more, Qt::LeftButton);
    // During a page load the "Load more" button shows busy and refresh is disabled. Both clear
    // when the reply arrives.
    EXPECT_TRUE(more->isBusy());
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_EQ(nextRequest().page_token(), "p2");
    api.next("listAudit").reply(page(101, 200, "p3"));
    EXPECT_EQ(subtitle(), "200 entries loaded");
    EXPECT_FALSE(more->isBusy());

    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_EQ(nextRequest().page_token(), "p3");
    // The last page brings 50 more entries, for 250 in all. Its empty token hides "Load more".
    api.next("listAudit").reply(page(201, 250, ""));
    EXPECT_EQ(subtitle(), "250 entries loaded");
    EXPECT_FALSE(more->isVisibleTo(screen)) << "\"Load more\" stays after the last page";
    // The highest sequence comes first, so key "250" heads the table.
    EXPECT_EQ(screen->table()->shownKeys().value(0), "250");
}

TEST_F(AuditScreenTest, SortsBySequenceAsANumberHighestFirst)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return api.count("listAudit") == 1; }));
    cv1::ListAuditResponse reply;
    for (qint64 seq : {9, 100, 10})
        *reply.add_entries() = entry(seq);
    *reply.add_entries() = entry(std::numeric_limits<qint64>::max());
    api.next("listAudit").reply(reply);
    // As text, "9" would sort above "100". Read as numbers, the order is INT64_MAX, then 100, 10
    // and 9, and the 19-digit key still sorts correctly.
    EXPECT_EQ(screen->table()->shownKeys(), (QStringList{"9223372036854775807", "100", "10", "9"}));
}

// An empty detail gives way, down to its least width, before any column of
// the table is cut; an entry shown takes the detail's width back.
TEST_F(AuditScreenTest, AnEmptyDetailGivesWayBeforeAColumnIsCut)
{
    window.resize(QSize(1040, 700));
    open();
    ASSERT_TRUE(waitUntil([&] { return api.count("listAudit") == 1; }));
    cv1::ListAuditResponse reply;
    for (qint64 seq = 1; seq <= 3; ++seq) {
        *reply.add_entries() = entry(seq);
        // Every row gets the long action "channel.profile.update", so the action column needs real
        // width.
        reply.mutable_entries()->rbegin()->set_action("channel.profile.update");
    }
    api.next("listAudit").reply(reply);
    pumpEvents();
    auto* pane = screen->findChild<VelmoraSplitPane*>();
    ASSERT_NE(pane, nullptr);
    VelmoraTableView* table = screen->table();
    // The rest of the test means something only if the pane has room for the columns' fitting
    // width plus 7 plus 320.
    ASSERT_LE(table->columnsFittingWidth() + 7 + 320, pane->width()) << "room for the columns and a least detail";
    const int empty = pane->shownDetailWidth();
    EXPECT_GE(empty, 320);
    const QList<int> widths = table->columnWidths();
    const QFontMetrics body(VelmoraText::body(table).font);
    for (int c = 0; c < int(widths.size()); ++c) {
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(testing::Message() << table->viewConfig().columns[c].id.toStdString() << ", row " << row);
            // A column counts as cut when it is narrower than 16 plus its cell's text advance in
            // the body font, checked for every row.
            EXPECT_GE(widths[c], 16 + body.horizontalAdvance(table->cell(row, c).text)) << "cut";
        }
    }

    // Selecting an entry widens the detail, yet the table keeps at least its columns' minimum
    // width.
    clickRow(table, "1");
    pumpEvents();
    EXPECT_GT(pane->shownDetailWidth(), empty) << "an entry shown takes its width back";
    EXPECT_GE(table->width(), table->columnsMinimumWidth());
}

TEST_F(AuditScreenTest, DetailShowsTheJsonAsStoredOrNone)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return api.count("listAudit") == 1; }));
    cv1::ListAuditResponse reply;
    // The stored JSON has markup-like text and irregular spacing. The detail must show it byte for
    // byte, as plain text, so the <b> tags are not rendered.
    const char* stored = "{\"label\":  \"<b>News</b>\",\n \"lcn\":7}";
    *reply.add_entries() = entry(1, "", stored);
    *reply.add_entries() = entry(2, stored, "");
    api.next("listAudit").reply(reply);
    EXPECT_FALSE(screen->detail()->isVisibleTo(screen));

    clickRow(screen->table(), "1");
    ASSERT_EQ(screen->selection(), VelmoraKeySet{"1"});
    EXPECT_TRUE(screen->detail()->isVisibleTo(screen));
    // The headline joins the action, the object type and the isolated object id.
    EXPECT_EQ(screen->detail()->headline()->text(), "update channel " + isolate("ch-1"));
    EXPECT_EQ(screen->detail()->before()->text(), "(none)");
    EXPECT_EQ(screen->detail()->after()->text(), QString::fromUtf8(stored));
    EXPECT_EQ(screen->detail()->after()->textFormat(), Qt::PlainText);

    clickRow(screen->table(), "2");
    EXPECT_EQ(screen->detail()->before()->text(), QString::fromUtf8(stored));
    EXPECT_EQ(screen->detail()->after()->text(), "(none)");

    // A reload without the selected entry shows the placeholder again.
    EXPECT_TRUE(commands.run(Cmd::refresh));
    api.next("listAudit").reply(page(5, 6, ""));
    EXPECT_FALSE(screen->detail()->isVisibleTo(screen));
}

// Laying out a text costs what it is long: an entry of hundreds of
// thousands of characters shows a bounded start of each.
TEST_F(AuditScreenTest, AHugeEntryShowsABoundedStartOfEachText)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return api.count("listAudit") == 1; }));
    // Each text is about 200000 characters long. Every label must stay at or under 21000
    // characters and keep its start.
    const std::string huge = "{\"label\":\"" + std::string(200000, 'W') + "\"}";
    cv1::ListAuditResponse reply;
    cv1::AuditEntry big = entry(1, huge.c_str(), huge.c_str());
    big.set_object_id(std::string(200000, 'I'));
    big.set_action(std::string(200000, 'A'));
    *reply.add_entries() = big;
    api.next("listAudit").reply(reply);
    clickRow(screen->table(), "1");
    ASSERT_TRUE(screen->detail()->isVisibleTo(screen));
    for (QLabel* label : {static_cast<QLabel*>(screen->detail()->headline()), static_cast<QLabel*>(screen->detail()->before()),
                          static_cast<QLabel*>(screen->detail()->after())}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_LE(label->text().size(), 21000);
        // The headline starts with the action, which is why it begins "AAAA"; the before and after
        // texts start with the JSON.
        EXPECT_TRUE(label->text().startsWith(label == screen->detail()->headline() ? "AAAA" : "{\"label\":\"WWW"));
    }
    // The after text ends in an ellipsis character, which marks where it was cut.
    EXPECT_TRUE(screen->detail()->after()->text().endsWith(QChar(0x2026)));
}

TEST_F(AuditScreenTest, AFailedLoadKeepsTheEntriesAndShowsTheError)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return api.count("listAudit") == 1; }));
    api.next("listAudit").reply(page(1, 3, ""));
    EXPECT_FALSE(in("audit-error")->isVisibleTo(screen));
    EXPECT_TRUE(commands.run(Cmd::refresh));
    // The failed reload leaves the three rows already loaded in place. Once a load has finished,
    // the empty text is "No entries" rather than "Loading…".
    api.next("listAudit").fail(grpc::StatusCode::PERMISSION_DENIED, "Not allowed.");
    auto* banner = in<VelmoraBanner>("audit-error");
    EXPECT_TRUE(banner->isVisibleTo(screen));
    EXPECT_EQ(banner->config().text, "Not allowed.");
    EXPECT_EQ(screen->table()->shownKeys().size(), 3);
    EXPECT_EQ(screen->table()->viewConfig().emptyText, "No entries");
}

TEST_F(AuditScreenTest, RefreshIsBoundOnlyWhileTheScreenIsThere)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return api.count("listAudit") == 1; }));
    api.next("listAudit").reply(page(1, 1, ""));
    EXPECT_TRUE(commands.has(Cmd::refresh));
    EXPECT_FALSE(commands.has(Cmd::newItem));
    // Deleting the screen must unbind refresh. run() then returns false and sends nothing, so the
    // call count stays at 1.
    delete screen;
    EXPECT_FALSE(commands.run(Cmd::refresh));
    EXPECT_EQ(api.count("listAudit"), 1);
}

} // namespace
} // namespace quillane::test

namespace quillane::test {
namespace {

TEST_F(AuditScreenTest, TheFilterBarWrapsWhenNarrow)
{
    open();
    // Gives a control's top in the screen's coordinates; two controls are on one line when their
    // tops are equal.
    auto lineOf = [&](const char* name) { return in(name)->mapTo(screen, QPoint()).y(); };
    ASSERT_TRUE(waitUntil([&] { return in("audit-apply")->isVisible(); }));
    pumpEvents();
    EXPECT_EQ(in("audit-user")->width(), 160);
    EXPECT_EQ(in("audit-type")->width(), 140);
    EXPECT_EQ(in("audit-id")->width(), 200);
    EXPECT_EQ(lineOf("audit-apply"), lineOf("audit-user")) << "wide enough for one line";
    // At 420 wide the fields, at 160, 140 and 200 pixels, no longer fit on one line with Apply.
    // Apply must then move below them and still end inside the screen's right edge.
    window.resize(QSize(420, 700));
    ASSERT_TRUE(waitUntil([&] { return lineOf("audit-apply") > lineOf("audit-user"); }))
        << "the controls stay on one line when narrow";
    EXPECT_LE(in("audit-apply")->mapTo(screen, QPoint(in("audit-apply")->width(), 0)).x(), screen->width());
}

} // namespace
} // namespace quillane::test
