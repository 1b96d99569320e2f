// Publishing through the console's real window against the development
// server: an owner whose change alters what subscribers can watch requests
// the export and may not approve it; an engineer who made no edit approves
// it and gets the export and its pull command; a change that alters no
// access is then exported directly.

#include "e2e/WindowEndToEnd.h"

#include "console/state/PublishStore.h"
#include "console/ui/publish/ExportTab.h"
#include "console/ui/publish/PublishScreen.h"
#include "console/ui/widgets/WorkspaceScope.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Text.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"
#include "wire/Text.h"

#include <QAction>
#include <QTest>

namespace quillane::test {
namespace {

class PublishEndToEnd : public WindowEndToEndTest {
protected:
    // Mends, as a catalogue editor would, every channel the development
    // server's catalogue holds with an error, so that only warnings stand
    // between the change and its export.
    void fixErrorsAs(const std::string& user)
    {
        auto api = client(user);
        const cv1::ValidateResponse checked = await(api->validate());
        for (const cv1::Finding& finding : checked.findings()) {
            if (finding.severity() != cv1::SEVERITY_ERROR)
                continue;
            cv1::Channel channel = await(api->getChannel(qs(finding.object_id())));
            cv1::ChannelProfile profile = channel.profile();
            if (profile.genre().empty())
                profile.set_genre("urn:tva:metadata:cs:ContentCS:2010:1");
            if (profile.description_short().en().empty())
                profile.mutable_description_short()->set_en("News around the clock.");
            await(api->updateChannelProfile(qs(channel.id()), channel.version(), profile));
        }
        ASSERT_EQ(await(api->validate()).error_count(), 0);
    }

    // A package takes in a bundle it did not hold: its subscribers gain
    // channels.
    void widenAPackageAs(const std::string& user)
    {
        auto api = client(user);
        const std::vector<cv1::PackageTemplate> packages = await(api->listPackages());
        const std::vector<cv1::Bundle> bundles = await(api->listBundles());
        ASSERT_FALSE(packages.empty());
        cv1::PackageTemplate package = packages.front();
        const auto held = [&](const cv1::Bundle& b) {
            return std::find(package.bundle_ids().begin(), package.bundle_ids().end(), b.id())
                   != package.bundle_ids().end();
        };
        const auto extra = std::find_if_not(bundles.begin(), bundles.end(), held);
        ASSERT_NE(extra, bundles.end());
        package.add_bundle_ids(extra->id());
        const qint64 version = package.version();
        await(api->updatePackage(package, version));
    }

    void renameAChannelAs(const std::string& user)
    {
        auto api = client(user);
        cv1::ListChannelsRequest all;
        const cv1::ListChannelsResponse channels = await(api->listChannels(all));
        ASSERT_GT(channels.channels_size(), 0);
        cv1::Channel channel = channels.channels(0);
        cv1::ChannelProfile profile = channel.profile();
        profile.set_display_name(profile.display_name() + " Plus");
        await(api->updateChannelProfile(qs(channel.id()), channel.version(), profile));
    }

    PublishStore& store() const { return WorkspaceScope::of(app)->publish(); }

    // Goes to Publish, waits for the first validation and opens Export.
    void openExportTab()
    {
        goTo("publish");
        ASSERT_TRUE(waitFor([&] { return store().validation() && store().busy() == 0; }));
        auto* tabs = find<VelmoraSegmented<PublishScreen::Tab>>("publish-tabs");
        ASSERT_NE(tabs, nullptr);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->segmentRect(2).center());
        ASSERT_TRUE(waitFor([&] { return find<ExportTab>("export-tab") != nullptr; }));
    }

    // Ticks every warning that needs it with the section's own button.
    void acknowledgeAll()
    {
        if (store().ackWarnings().empty())
            return;
        auto* all = find<VelmoraButton>("ack-all");
        ASSERT_NE(all, nullptr);
        ASSERT_EQ(all->label(), "Acknowledge all");
        click(all);
        ASSERT_TRUE(waitFor([&] { return store().allAcknowledged(); }));
    }

    // The open request `user` made, or none.
    std::optional<cv1::PendingExport> openRequestOf(const std::string& user) const
    {
        for (const cv1::PendingExport& request : *store().requests()) {
            if (request.requested_by() == user && request.state() == cv1::EXPORT_REQUEST_STATE_PENDING)
                return request;
        }
        return std::nullopt;
    }

    template <class W = QWidget>
    W* named(const QString& name) const
    {
        return find<W>(name.toLatin1().constData());
    }

    void signOut()
    {
        auto* action = window->findChild<QAction*>("menu-sign-out");
        ASSERT_NE(action, nullptr);
        action->trigger();
        ASSERT_TRUE(waitFor(RootPage::signIn));
    }
};

TEST_F(PublishEndToEnd, AnOwnerRequestsAnEngineerApprovesAndAPlainChangeExportsDirectly)
{
    fixErrorsAs("carlo");
    widenAPackageAs("olivia");
    openWindow();

    // Olivia, an owner, changed what subscribers can watch: she requests.
    signInThroughTheScreen("olivia");
    openExportTab();
    ASSERT_TRUE(waitFor([&] { return named("needs-second-person") && named("request-go"); }));
    EXPECT_EQ(named("export-go"), nullptr);
    acknowledgeAll();
    type(named<VelmoraTextField>("export-note"), "Sports joins the family package");
    // The tab rebuilds on each notification: find the button afresh.
    ASSERT_TRUE(waitFor([&] {
        auto* request = named<VelmoraButton>("request-go");
        return request && request->isEnabled();
    }));
    click(named<VelmoraButton>("request-go"));
    ASSERT_TRUE(waitFor([&] { return openRequestOf("olivia").has_value() && store().busy() == 0; }));
    const cv1::PendingExport mine = *openRequestOf("olivia");
    const QString id = qs(mine.id());
    EXPECT_EQ(mine.note(), "Sports joins the family package");
    EXPECT_FALSE(mine.access_changes().empty());
    for (const char* author : {"olivia", "carlo"})
        EXPECT_NE(std::find(mine.excluded_approvers().begin(), mine.excluded_approvers().end(), author),
                  mine.excluded_approvers().end())
            << author;

    // She may not approve her own request; the names of who may are shown.
    ASSERT_TRUE(waitFor([&] { return named("approve-" + id) != nullptr; }));
    EXPECT_EQ(named<VelmoraBanner>("approve-why-" + id)->config().text,
              "You requested this export: a second person must approve it.");
    EXPECT_FALSE(named<VelmoraButton>("approve-" + id)->isEnabled());
    EXPECT_NE(named("cancel-" + id), nullptr);
    ASSERT_TRUE(waitFor([&] {
        auto* line = named<VelmoraLabel>("who-approves-" + id);
        return line && line->text().startsWith("Can approve: ");
    }));
    EXPECT_TRUE(named<VelmoraLabel>("who-approves-" + id)->text().contains("enzo"));
    EXPECT_FALSE(named<VelmoraLabel>("who-approves-" + id)->text().contains("olivia"));

    // Enzo, an engineer who made none of these edits, approves it.
    signOut();
    signInThroughTheScreen("enzo");
    openExportTab();
    ASSERT_TRUE(waitFor([&] {
        auto* approve = named<VelmoraButton>("approve-" + id);
        return approve && approve->isEnabled();
    }));
    EXPECT_EQ(named("approve-why-" + id), nullptr);
    click(named<VelmoraButton>("approve-" + id));
    ASSERT_TRUE(waitFor([&] { return named("export-id") && store().busy() == 0; }));
    const QString exported = named<QLabel>("export-id")->text();
    EXPECT_TRUE(exported.startsWith("exp-")) << exported.toStdString();
    EXPECT_EQ(named<QLabel>("export-command")->text(), "deploy.sh console-pull " + exported);
    ASSERT_TRUE(waitFor([&] {
        auto* state = named<VelmoraBadge>("request-state-" + id);
        return state && state->config().text == "Approved";
    }));
    EXPECT_EQ(named<QLabel>("request-decision-" + id)->text(), "Approved by enzo (export " + exported + ")");

    // A later rename alters no access: Enzo exports it directly.
    renameAChannelAs("carlo");
    auto* validate = named<VelmoraButton>("publish-validate");
    ASSERT_TRUE(waitFor([&] { return validate->isEnabled(); }));
    click(validate);
    ASSERT_TRUE(waitFor([&] {
        return store().busy() == 0 && store().diff() && !store().diff()->changes().empty()
               && named("export-go") != nullptr;
    }));
    EXPECT_EQ(named("needs-second-person"), nullptr);
    acknowledgeAll();
    ASSERT_TRUE(waitFor([&] {
        auto* go = named<VelmoraButton>("export-go");
        return go && go->isEnabled();
    }));
    click(named<VelmoraButton>("export-go"));
    ASSERT_TRUE(waitFor([&] {
        auto* shown = named<QLabel>("export-id");
        return shown && shown->text() != exported && store().busy() == 0;
    }));
    const QString direct = named<QLabel>("export-id")->text();
    EXPECT_EQ(qs(store().exports()->front().id()), direct) << "newest first";
    EXPECT_EQ(qs(store().exports()->front().created_by()), "enzo");
}

} // namespace
} // namespace quillane::test
