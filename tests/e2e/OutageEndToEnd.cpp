// A server outage through the console's window: while the development
// server is out of reach the console says so; once it is back, the next thing
// the person does reaches it, with the product's reconnect back-off in place.
// The servers keep their state (sessions, data): a relay in front of each
// port is what goes down.

#include "console/state/AuditStore.h"
#include "console/ui/ConsoleMenuBar.h"
#include "console/ui/admin/AuditScreen.h"
#include "e2e/WindowEndToEnd.h"
#include "kit/Button.h"
#include "kit/TextField.h"
#include "rpc/RpcMethods.h"
#include "support/TcpRelay.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

namespace quillane::test {
namespace {

// Long enough for the back-off of a connection whose attempts fail to pass
// 2.5 s: the product's first delays are 1 s and 1.6 s.
constexpr int outageMs = 3500;

class OutageEndToEnd : public WindowEndToEndTest {
protected:
    OutageEndToEnd()
    {
        adjustStartup = [this](StartupSettings& settings) {
            settings.session.endpoint = consoleRelay.endpoint(settings.session.endpoint);
            settings.identityEndpoint = identityRelay.endpoint(settings.identityEndpoint);
        };
    }

    // Lets the outage run on (the console keeps trying meanwhile).
    static void wait(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
    }

    size_t servedAuditLoads() { return hooks().calls(rpc::console::listAudit.path).size(); }

    TcpRelay consoleRelay{server().consolePort()};
    TcpRelay identityRelay{server().identityPort()};
};

TEST_F(OutageEndToEnd, AfterTheConsoleServerIsBackTheNextRefreshReachesIt)
{
    openWindow();
    signInThroughTheScreen("olivia");
    goTo("audit");
    ASSERT_TRUE(waitFor([&] { return find<AuditScreen>("screen-audit") != nullptr; }));
    AuditStore& audit = app->session()->workspace()->audit();
    ASSERT_TRUE(waitFor([&] { return servedAuditLoads() >= 1 && !audit.loading(); }));
    ASSERT_FALSE(audit.error());

    consoleRelay.stop();
    click(find("audit-refresh"));
    ASSERT_TRUE(waitFor([&] { return audit.error().has_value(); }));
    EXPECT_EQ(audit.error()->code(), 14);
    wait(outageMs);

    const size_t loadsBefore = servedAuditLoads();
    consoleRelay.start();
    click(find("audit-refresh"));
    ASSERT_TRUE(waitFor([&] { return !audit.loading(); }));
    EXPECT_FALSE(audit.error()) << audit.error()->message().toStdString();
    EXPECT_GT(servedAuditLoads(), loadsBefore);
    EXPECT_TRUE(app->session()->signedIn());
}

// A sign-in right after the identity service is back is answered by it, and
// not by the console's own sign-in as if the service were still away.
TEST_F(OutageEndToEnd, AfterTheIdentityServiceIsBackTheNextSignInReachesIt)
{
    openWindow();
    identityRelay.stop();
    type(login()->userField(), "ivan");
    type(login()->passwordField(), QString::fromStdString(passwordOf("ivan")));
    click(login()->submitButton());
    ASSERT_TRUE(waitFor([&] { return !login()->isBusy() && login()->error().has_value(); }));
    EXPECT_TRUE(hooks().calls(rpc::identity::login.path).empty());
    wait(outageMs);

    identityRelay.start();
    click(login()->submitButton());
    ASSERT_TRUE(waitFor(RootPage::shell)) << login()->error().value_or("").toStdString();
    EXPECT_TRUE(app->session()->viaIdentity());
    EXPECT_EQ(hooks().calls(rpc::identity::login.path).size(), 1u);
}

} // namespace
} // namespace quillane::test
