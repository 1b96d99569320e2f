// The channels and packages sections through the console's window against
// the development server: a search, two channels Ctrl-clicked and moved to a
// bundle from the row menu (the server numbers them in click order), one of
// them edited and saved with Ctrl+S; a package template created, priced
// anew and deleted.

#include "console/state/CatalogStore.h"
#include "console/state/Workspace.h"
#include "console/ui/channels/ChannelsScreen.h"
#include "console/ui/packages/PackagesScreen.h"
#include "console/ui/widgets/DialogProbe.h"
#include "console/ui/widgets/ServerText.h"
#include "e2e/WindowEndToEnd.h"
#include "kit/Button.h"
#include "kit/Table.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"

#include <QLineEdit>
#include <QTest>

#include <set>

namespace quillane::test {
namespace {

class ChannelsEndToEndTest : public WindowEndToEndTest {
protected:
    CatalogStore& catalog() const { return app->session()->workspace()->catalog(); }

    bool holds(const QString& id, const char* bundle) const
    {
        const std::optional<cv1::Channel> channel = catalog().channelById(id);
        return channel && channel->bundle_id() == bundle;
    }

    // The numbers from the start of `bundle`'s range that no channel other
    // than `moving` holds, as many as `moving` has: where the server puts
    // them.
    std::vector<qint64> nextFree(const cv1::Bundle& bundle, const std::set<std::string>& moving) const
    {
        std::set<qint64> held;
        for (const cv1::Channel& channel : *catalog().channels()) {
            if (!moving.count(channel.id()) && channel.lcn() != 0)
                held.insert(channel.lcn());
        }
        std::vector<qint64> numbers;
        for (qint64 n = bundle.lcn_start(); numbers.size() < moving.size(); ++n) {
            if (!held.count(n))
                numbers.push_back(n);
        }
        return numbers;
    }
};

TEST_F(ChannelsEndToEndTest, SearchMoveTwoInClickOrderThenEditOneAndSaveWithCtrlS)
{
    openWindow();
    signInThroughTheScreen("carlo");
    goTo("channels");
    auto* screen = find<ChannelsScreen>("screen-channels");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitFor([&] { return catalog().loaded(); }));

    // ch-00010 to ch-00019.
    screen->searchField()->lineEdit()->setFocus();
    QTest::keyClicks(screen->searchField()->lineEdit(), "ch-0001");
    ASSERT_TRUE(waitFor([&] { return screen->table()->shownKeys().size() == 10; }));

    const std::optional<cv1::Bundle> target = catalog().bundleById("discovery");
    ASSERT_TRUE(target);
    const std::vector<qint64> numbers = nextFree(*target, {"ch-00012", "ch-00011"});
    clickRow(screen->table(), "ch-00012", Qt::ControlModifier);
    clickRow(screen->table(), "ch-00011", Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return screen->selection().size() == 2; }));
    rightClick(screen->table(), screen->table()->rowRect("ch-00011").center());
    choose("Move to " + isolatedName(target->label()));
    ASSERT_TRUE(waitFor([&] { return holds("ch-00012", "discovery") && holds("ch-00011", "discovery"); }));

    // The server's word, read by someone else.
    std::unique_ptr<GrpcConsoleApi> other = client("olivia");
    const cv1::Channel first = await(other->getChannel("ch-00012"), e2eWaitMs);
    const cv1::Channel second = await(other->getChannel("ch-00011"), e2eWaitMs);
    EXPECT_EQ(first.bundle_id(), "discovery");
    EXPECT_EQ(second.bundle_id(), "discovery");
    EXPECT_EQ(first.lcn(), numbers[0]);
    EXPECT_EQ(second.lcn(), numbers[1]);

    // One of them alone, renamed and saved from the keyboard.
    clickRow(screen->table(), "ch-00011");
    ASSERT_TRUE(waitFor([&] { return find<VelmoraTextField>("f-displayName") != nullptr; }));
    auto* name = find<VelmoraTextField>("f-displayName");
    type(name, "Discovery Eleven");
    // Through the window, as the keyboard delivers it: the menu bar's Save.
    QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] {
        const std::optional<cv1::Channel> saved = catalog().channelById("ch-00011");
        return saved && saved->profile().display_name() == "Discovery Eleven";
    }));
    const cv1::Channel renamed = await(other->getChannel("ch-00011"), e2eWaitMs);
    EXPECT_EQ(renamed.profile().display_name(), "Discovery Eleven");
    EXPECT_EQ(renamed.lcn(), numbers[1]);
}

TEST_F(ChannelsEndToEndTest, APackageIsCreatedPricedAnewAndDeleted)
{
    openWindow();
    signInThroughTheScreen("olivia");
    goTo("packages");
    auto* screen = find<PackagesScreen>("screen-packages");
    ASSERT_NE(screen, nullptr);
    std::unique_ptr<GrpcConsoleApi> other = client("mika");
    auto stored = [&]() -> std::optional<cv1::PackageTemplate> {
        for (const cv1::PackageTemplate& p : await(other->listPackages(), e2eWaitMs)) {
            if (p.id() == "pkg-weekend")
                return p;
        }
        return std::nullopt;
    };

    click(find("package-new"));
    ASSERT_TRUE(waitFor([&] { return screen->editorKey() == "new"; }));
    type(find<VelmoraTextField>("package-id"), "pkg-weekend");
    type(find<VelmoraTextField>("package-label"), "Weekend");
    type(find<VelmoraTextField>("package-price"), "1,299.50");
    // The box as a person sees it: shown, enabled and laid out.
    ASSERT_TRUE(waitFor([&] {
        QWidget* box = find("pkg-bundle-basic");
        return box && box->isEnabled();
    }));
    pumpEvents();
    click(find("pkg-bundle-basic"));
    ASSERT_TRUE(waitFor([&] { return find<VelmoraCheckbox>("pkg-bundle-basic")->value(); }));
    click(find("package-save"));
    ASSERT_TRUE(waitFor([&] { return screen->editorKey() == "pkg-weekend-1"; })) << screen->editorKey().toStdString();
    std::optional<cv1::PackageTemplate> made = stored();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->label(), "Weekend");
    EXPECT_EQ(made->suggested_price_centavos(), 129950);
    EXPECT_EQ(made->bundle_ids_size(), 1);

    type(find<VelmoraTextField>("package-price"), "349");
    click(find("package-save"));
    ASSERT_TRUE(waitFor([&] { return screen->editorKey() == "pkg-weekend-2"; })) << screen->editorKey().toStdString();
    EXPECT_EQ(stored()->suggested_price_centavos(), 34900);

    click(find("package-delete"));
    VelmoraDialogPanel* confirm = waitForDialog(navigator());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(dialogText(confirm, "dialog-title"), "Delete " + isolate("Weekend") + "?");
    pressDialogButton(confirm, "Delete");
    ASSERT_TRUE(waitFor([&] { return screen->editor() == nullptr && !catalog().packageById("pkg-weekend"); }));
    EXPECT_FALSE(stored());
}

} // namespace
} // namespace quillane::test
