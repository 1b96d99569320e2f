// The bundles board through the console's real window against the
// development server: a catalogue user creates a bundle with "New bundle",
// drags two unbundled cards onto its column and assigns them, drags one
// below the other and steps it back with Alt+Up, and the server's numbers
// follow each move; a change made by another console shows on the board;
// leaving an edited bundle sheet through the menu bar asks first.

#include "e2e/WindowEndToEnd.h"

#include "console/state/CatalogStore.h"
#include "console/ui/bundles/BoardColumn.h"
#include "console/ui/bundles/BoardRules.h"
#include "console/ui/bundles/BundlesScreen.h"
#include "console/ui/widgets/DialogProbe.h"
#include "console/ui/widgets/EditGuard.h"
#include "console/ui/widgets/WorkspaceScope.h"
#include "kit/Button.h"
#include "kit/DropSlot.h"
#include "kit/RangeRuler.h"
#include "kit/TextField.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

namespace quillane::test {
namespace {

class BundlesBoardEndToEnd : public WindowEndToEndTest {
protected:
    void openBoardAs(const std::string& user)
    {
        openWindow();
        signInThroughTheScreen(user);
        goTo("bundles");
        screen = find<BundlesScreen>("screen-bundles");
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitFor([&] { return catalog().loaded() && screen->column(QString()); }));
    }

    CatalogStore& catalog() const { return WorkspaceScope::of(app)->catalog(); }

    // The card's rectangle in window coordinates; empty while the board
    // shows no such card.
    QRect cardRect(const QString& id) const
    {
        const BoardColumn* column = screen->columnOfCard(id);
        const QRect local = column ? column->cardRect(id) : QRect();
        return local.isEmpty() ? QRect() : local.translated(inWindow(column, QPoint(0, 0)));
    }

    // Whether the board shows the card in the column of `bundleId` (empty:
    // Unbundled).
    bool inColumn(const QString& bundleId, const QString& id) const
    {
        const BoardColumn* column = screen->columnOfCard(id);
        return column && column == screen->column(bundleId);
    }

    QPoint inWindow(const QWidget* widget, QPoint local) const { return widget->mapTo(window.get(), local); }

    void tapCard(const QString& id, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_TRUE(waitFor([&] { return !cardRect(id).isEmpty(); })) << "no card " << id.toStdString();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, modifiers, cardRect(id).center());
    }

    // A drag of what the card carries (the board's own payload) to `at`,
    // in window coordinates: enter, move and drop through the window.
    void dragCard(const QString& id, QPoint at)
    {
        const QStringList ids = dragPayload(id, screen->selection());
        std::unique_ptr<QMimeData> mime(VelmoraDragCodec<QStringList>::encode(ids));
        QWindow* handle = window->windowHandle();
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(handle, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(handle, &drop);
    }

    // The column's rectangle in window coordinates, cut to the part the
    // board's scroll area shows.
    QRect shownPart(const QString& bundleId) const
    {
        const BoardColumn* column = screen->column(bundleId);
        if (!column)
            return {};
        const QWidget* viewport = screen->boardScroll()->viewport();
        const QRect seen(inWindow(viewport, QPoint(0, 0)), viewport->size());
        return seen.intersected(QRect(inWindow(column, QPoint(0, 0)), column->size()));
    }

    // What the server holds for these channels: id -> "bundle:lcn".
    QStringList serverNumbers(const QStringList& ids)
    {
        auto other = client("olivia");
        QStringList held;
        for (const QString& id : ids) {
            const cv1::Channel channel = await(other->getChannel(id), e2eWaitMs);
            held << id + "=" + QString::fromStdString(channel.bundle_id()) + ":" + QString::number(channel.lcn());
        }
        await(other->close(), e2eWaitMs);
        return held;
    }

    QPointer<BundlesScreen> screen;
};

TEST_F(BundlesBoardEndToEnd, aCatalogueUserAssignsAndReordersOnTheBoardAndTheServerFollows)
{
    openBoardAs("carlo");
    // A free range below the open-ended one.
    const qint64 start = 950;
    ASSERT_EQ(catalog().checkRange(std::nullopt, start, start + 9, false).problem(), RangeProblem::none);

    // "New bundle" and its sheet.
    click(find<VelmoraButton>("bundle-new"));
    ASSERT_TRUE(waitFor([&] { return page() && page()->findChild<VelmoraTextField*>("bundle-id"); }));
    const auto field = [&](const char* name) { return page()->findChild<VelmoraTextField*>(name); };
    type(field("bundle-id"), "e2e-board");
    type(field("bundle-label"), "E2E Board");
    type(field("bundle-start"), QString::number(start));
    type(field("bundle-end"), QString::number(start + 9));
    click(page()->findChild<VelmoraButton*>("bundle-save"));
    ASSERT_TRUE(waitFor([&] { return screen->column("e2e-board") && !page(); }));

    // Two cards of the Unbundled column, selected with the pointer.
    QStringList loose;
    for (const cv1::Channel& channel : *catalog().channels()) {
        if (channel.bundle_id().empty() && loose.size() < 2)
            loose << QString::fromStdString(channel.id());
    }
    ASSERT_EQ(loose.size(), 2);
    const QString first = loose[0];
    const QString second = loose[1];
    tapCard(first);
    tapCard(second, Qt::ControlModifier);
    ASSERT_EQ(screen->selection(), loose);

    // The ruler brings the new column into view; the selection goes there.
    const QRect block = screen->ruler()->blockRect("e2e-board");
    ASSERT_FALSE(block.isEmpty());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, inWindow(screen->ruler(), block.center()));
    ASSERT_TRUE(waitFor([&] { return shownPart("e2e-board").width() == BoardColumn::width; }));
    dragCard(first, shownPart("e2e-board").center());
    ASSERT_TRUE(waitFor([&] { return page() && page()->findChild<VelmoraButton*>("assign-go"); }));
    click(page()->findChild<VelmoraButton*>("assign-go"));
    ASSERT_TRUE(waitFor([&] { return !page() && inColumn("e2e-board", first) && inColumn("e2e-board", second); }));
    EXPECT_TRUE(waitFor([&] { return screen->selection().isEmpty(); })) << "emptied after the drop";
    const QString at0 = "e2e-board:" + QString::number(start);
    const QString at1 = "e2e-board:" + QString::number(start + 1);
    EXPECT_EQ(serverNumbers(loose), QStringList({first + "=" + at0, second + "=" + at1}));

    // The first dropped on the lower half of the second: after it.
    const QRect below = cardRect(second);
    dragCard(first, below.topLeft() + QPoint(20, below.height() * 3 / 4));
    ASSERT_TRUE(waitFor([&] { return cardRect(first).top() > cardRect(second).top(); }));
    EXPECT_EQ(serverNumbers(loose), QStringList({first + "=" + at1, second + "=" + at0}));

    // Alt+Up on the first puts it back on top.
    tapCard(first);
    ASSERT_EQ(screen->selection(), QStringList{first});
    press(Qt::ALT | Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return cardRect(first).top() < cardRect(second).top(); }));
    EXPECT_EQ(serverNumbers(loose), QStringList({first + "=" + at0, second + "=" + at1}));
}

TEST_F(BundlesBoardEndToEnd, aChangeByAnotherConsoleShowsOnTheBoard)
{
    openBoardAs("carlo");
    // Another console moves a channel of News Plus out of its bundle.
    std::optional<cv1::Channel> moved;
    for (const cv1::Channel& channel : *catalog().channels()) {
        if (channel.bundle_id() == "news-plus" && channel.lcn() > 0) {
            moved = channel;
            break;
        }
    }
    ASSERT_TRUE(moved);
    const QString id = QString::fromStdString(moved->id());
    ASSERT_TRUE(inColumn("news-plus", id));
    auto other = client("olivia");
    await(other->assignChannel(id, QString(), 0, moved->version()), e2eWaitMs);
    await(other->close(), e2eWaitMs);
    ASSERT_TRUE(waitFor([&] { return inColumn(QString(), id); })) << "now in Unbundled";
    EXPECT_FALSE(inColumn("news-plus", id));
    EXPECT_EQ(catalog().channelById(id)->bundle_id(), "");
}

TEST_F(BundlesBoardEndToEnd, leavingAnEditedBundleSheetAsksAndSaveReachesTheServer)
{
    openBoardAs("carlo");
    ASSERT_TRUE(screen->column("news-plus"));
    click(find<VelmoraButton>("edit-news-plus"));
    ASSERT_TRUE(waitFor([&] { return page() && page()->findChild<VelmoraTextField*>("bundle-label"); }));
    const auto label = [&] { return page()->findChild<VelmoraTextField*>("bundle-label"); };
    type(label(), "News Plus edited");
    const auto question = [&] {
        VelmoraDialogPanel* panel = nullptr;
        return waitFor([&] { return (panel = topDialog(navigator())) != nullptr; }) ? panel : nullptr;
    };

    // Another section through the menu bar's shortcut; Cancel stays.
    press(Qt::CTRL | Qt::Key_1);
    VelmoraDialogPanel* panel = question();
    ASSERT_NE(panel, nullptr) << "asked before leaving";
    EXPECT_EQ(dialogText(panel, "dialog-title"), "Save changes to this bundle?");
    pressDialogButton(panel, "Cancel");
    ASSERT_TRUE(waitFor([&] { return !app->edits()->asking(); })) << "the question is gone";
    ASSERT_TRUE(page() && label());
    EXPECT_EQ(label()->lineEdit()->text(), "News Plus edited");
    EXPECT_EQ(shell()->screenSection(), Section::bundles);

    // Escape on the sheet asks the same; this time Save, and the console
    // goes on only once the server has the edit.
    QTest::keyClick(label()->lineEdit(), Qt::Key_Escape);
    ASSERT_NE(panel = question(), nullptr) << "Escape asks too";
    pressDialogButton(panel, "Cancel");
    ASSERT_TRUE(waitFor([&] { return !app->edits()->asking(); })) << "the question is gone";
    press(Qt::CTRL | Qt::Key_1);
    ASSERT_NE(panel = question(), nullptr);
    pressDialogButton(panel, "Save");
    ASSERT_TRUE(waitFor([&] { return shell()->screenSection() == Section::channels && !page(); }));
    auto other = client("olivia");
    const std::vector<cv1::Bundle> bundles = await(other->listBundles(), e2eWaitMs);
    await(other->close(), e2eWaitMs);
    const auto stored = std::find_if(bundles.begin(), bundles.end(),
                                     [](const cv1::Bundle& b) { return b.id() == "news-plus"; });
    ASSERT_NE(stored, bundles.end());
    EXPECT_EQ(stored->label(), "News Plus edited");
}

} // namespace
} // namespace quillane::test
