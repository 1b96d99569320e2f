// The bundle sheets through a real window against the development server:
// a catalogue user creates a bundle and assigns two unbundled channels to it,
// and a save after another console changed the bundle shows the conflict.

#include "e2e/WindowEndToEnd.h"

#include "console/state/CatalogStore.h"
#include "console/state/Workspace.h"
#include "console/ui/ConsoleApp.h"
#include "console/ui/bundles/AssignSheet.h"
#include "console/ui/bundles/BundleSheet.h"
#include "console/ui/widgets/DialogProbe.h"
#include "console/ui/widgets/WorkspaceScope.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/KitTestSupport.h"
#include "kit/TextField.h"

namespace quillane::test {
namespace {

class BundleSheetsEndToEnd : public WindowEndToEndTest {
protected:
    void SetUp() override
    {
        VelmoraTheme::installStyle();
        VelmoraAppearance::instance()->setOverride(VelmoraBrightness::light);
    }

    void TearDown() override
    {
        // The window goes before the appearance it was drawn in.
        window.reset();
        pumpEvents();
        VelmoraAppearance::instance()->setOverride(std::nullopt);
    }

    // Types into the field of this name on the page.
    void type(const char* field, const QString& text) const
    {
        QWidget* sheet = page();
        auto* f = sheet ? sheet->findChild<VelmoraTextField*>(field) : nullptr;
        ASSERT_NE(f, nullptr) << field;
        WindowEndToEndTest::type(f, text);
    }

    // Clicks the button of this name on the page.
    void click(const char* button) const
    {
        QWidget* sheet = page();
        auto* b = sheet ? sheet->findChild<VelmoraButton*>(button) : nullptr;
        ASSERT_NE(b, nullptr) << button;
        WindowEndToEndTest::click(b);
    }

    // The text of a banner on the page, for failure messages.
    std::string banner(const char* name) const
    {
        QWidget* sheet = page();
        auto* b = sheet ? sheet->findChild<VelmoraBanner*>(name) : nullptr;
        return b && b->isVisibleTo(sheet) ? b->config().text.toStdString() : std::string();
    }

    template <typename Task>
    static std::shared_ptr<std::optional<std::optional<bool>>> track(Task&& task)
    {
        auto outcome = std::make_shared<std::optional<std::optional<bool>>>();
        detach([](QCoro::Task<std::optional<bool>> t,
                  std::shared_ptr<std::optional<std::optional<bool>>> out) -> QCoro::Task<> {
            *out = co_await std::move(t);
        }(std::forward<Task>(task), outcome));
        return outcome;
    }

    // A free range of ten numbers, from the top of the allowed numbers down.
    static qint64 freeStart(const CatalogStore& store)
    {
        for (qint64 start = 9990; start > 0; start -= 10) {
            if (store.checkRange(std::nullopt, start, start + 9, false).problem() == RangeProblem::none)
                return start;
        }
        return 0;
    }
};

TEST_F(BundleSheetsEndToEnd, aCatalogueUserCreatesABundleAndAssignsChannels)
{
    // The window first, as the console starts; then Carlo signs in.
    SessionController* controller = startConsole();
    ASSERT_NE(controller, nullptr);
    openWindow();
    ASSERT_TRUE(waitUntil([&] { return !controller->restoring(); }, e2eWaitMs));
    signIn("carlo");
    ASSERT_NE(controller->workspace(), nullptr);
    // The store the window's views get: the session's own.
    CatalogStore& catalog = WorkspaceScope::of(app)->catalog();
    ASSERT_EQ(&catalog, &controller->workspace()->catalog());
    ASSERT_TRUE(waitUntil([&] { return catalog.loaded(); }, e2eWaitMs));
    const qint64 start = freeStart(catalog);
    ASSERT_GT(start, 0);

    // Create the bundle.
    auto created = track(showBundleSheet(window.get(), &catalog, RightsSource::of(controller)));
    type("bundle-id", "e2e-sports");
    type("bundle-label", "E2E Sports");
    type("bundle-start", QString::number(start));
    type("bundle-end", QString::number(start + 9));
    click("bundle-save");
    ASSERT_TRUE(waitUntil([&] { return created->has_value(); }, e2eWaitMs)) << banner("bundle-error");
    EXPECT_EQ(**created, std::optional<bool>(true));
    const std::optional<cv1::Bundle> bundle = catalog.bundleById("e2e-sports");
    ASSERT_TRUE(bundle);

    // Assign two channels that are in no bundle.
    std::vector<cv1::Channel> loose;
    for (const cv1::Channel& channel : *catalog.channels()) {
        if (channel.bundle_id().empty() && loose.size() < 2)
            loose.push_back(channel);
    }
    ASSERT_EQ(loose.size(), 2u);
    auto assigned = track(showAssignSheet(window.get(), &catalog, bundle, loose));
    click("assign-go");
    ASSERT_TRUE(waitUntil([&] { return assigned->has_value(); }, e2eWaitMs));
    EXPECT_EQ(**assigned, std::optional<bool>(true));

    // What the server holds, read afresh by another client.
    auto olivia = client("olivia");
    const std::vector<cv1::Bundle> bundles = await(olivia->listBundles(), e2eWaitMs);
    const auto stored = std::find_if(bundles.begin(), bundles.end(),
                                     [](const cv1::Bundle& b) { return b.id() == "e2e-sports"; });
    ASSERT_NE(stored, bundles.end());
    EXPECT_EQ(stored->label(), "E2E Sports");
    EXPECT_EQ(stored->lcn_start(), start);
    EXPECT_EQ(stored->lcn_end(), start + 9);
    for (int i = 0; i < 2; ++i) {
        const cv1::Channel fresh = await(olivia->getChannel(QString::fromStdString(loose[size_t(i)].id())), e2eWaitMs);
        EXPECT_EQ(fresh.bundle_id(), "e2e-sports");
        EXPECT_EQ(fresh.lcn(), start + i);
    }

    // Another console renames the bundle; saving the sheet opened before
    // shows the conflict and closes it without saving.
    const cv1::Bundle before = *catalog.bundleById("e2e-sports");
    auto editing = track(showBundleSheet(window.get(), &catalog, RightsSource::of(controller), before));
    cv1::Bundle renamed = *stored;
    renamed.set_label("Renamed by Olivia");
    await(olivia->updateBundle(renamed, renamed.version()), e2eWaitMs);
    type("bundle-label", "Mine");
    click("bundle-save");
    VelmoraDialogPanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (panel = topDialog(navigator())) != nullptr; }, e2eWaitMs));
    EXPECT_EQ(dialogText(panel, "dialog-title"), "Changed by someone else");
    EXPECT_TRUE(dialogText(panel, "dialog-message").startsWith("This bundle was changed by someone else"));
    pressDialogButton(panel, "Keep editing");
    ASSERT_TRUE(waitUntil([&] { return editing->has_value(); }, e2eWaitMs));
    EXPECT_EQ(**editing, std::optional<bool>(false));
    const std::vector<cv1::Bundle> after = await(olivia->listBundles(), e2eWaitMs);
    for (const cv1::Bundle& b : after) {
        if (b.id() == "e2e-sports") {
            EXPECT_EQ(b.label(), "Renamed by Olivia");
        }
    }
    await(olivia->close());
}

} // namespace
} // namespace quillane::test
