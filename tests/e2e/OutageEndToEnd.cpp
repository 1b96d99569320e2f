// A server outage through the console's window: while the development
// server is out of reach the console says so; once it is back, the next thing
// the person does reaches it, with the product's reconnect back-off in place,
// and the change feed is live again right after it. The servers keep their
// state (sessions, data): a relay in front of each port is what goes down.

#include "console/state/AuditStore.h"
#include "console/state/Timers.h"
#include "console/state/Workspace.h"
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

#include <algorithm>
#include <chrono>
#include <vector>

namespace quillane::test {
namespace {

// Long enough for the back-off of a connection whose attempts fail to pass
// 2.5 s: the product's first delays are 1 s and 1.6 s.
constexpr int outageMs = 3500;

// The change feed's reconnect delays run this many times faster than the
// product's (1, 2, 4, 8, 15 and 30 s), and an outage on the feed's clock
// takes as many times less.
constexpr int feedTimeScale = 10;

WatchController::Delays feedDelays()
{
    WatchController::Delays delays = WatchController::defaultDelays();
    for (auto& delay : delays)
        delay /= feedTimeScale;
    return delays;
}

// Qt timers that keep the delay of every wait started, to see which
// reconnect wait the feed is in. Main thread only; it outlives every
// workspace that uses it.
class RecordedTimers final : public TimerSource {
public:
    static RecordedTimers& shared()
    {
        static RecordedTimers timers;
        return timers;
    }

    std::unique_ptr<OneShot> start(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        m_delays.push_back(delay);
        return TimerSource::qt().start(delay, std::move(action));
    }

    void clear() { m_delays.clear(); }
    long started(std::chrono::milliseconds delay) const { return std::count(m_delays.begin(), m_delays.end(), delay); }

private:
    std::vector<std::chrono::milliseconds> m_delays;
};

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

// After thirty seconds without the server (on the feed's clock), the feed
// waits thirty more before it tries again; the first call that succeeds once
// the server is back ends that wait, and the feed is live within a second.
TEST_F(OutageEndToEnd, AfterAThirtySecondOutageTheFeedIsLiveRightAfterTheFirstSuccessfulCall)
{
    RecordedTimers& timers = RecordedTimers::shared();
    timers.clear();
    adjustStartup = [throughRelays = adjustStartup](StartupSettings& settings) {
        throughRelays(settings);
        settings.session.workspace.reconnectDelays = feedDelays();
        settings.session.workspace.timers = &RecordedTimers::shared();
    };
    openWindow();
    signInThroughTheScreen("olivia");
    goTo("audit");
    ASSERT_TRUE(waitFor([&] { return find<AuditScreen>("screen-audit") != nullptr; }));
    Workspace& workspace = *app->session()->workspace();
    AuditStore& audit = workspace.audit();
    ASSERT_TRUE(waitFor([&] { return workspace.status() == WatchStatus::live && servedAuditLoads() >= 1; }));

    consoleRelay.stop();
    // Refused at 1, 3, 7, 15 and 30 s into the outage, the feed then waits
    // another 30 s.
    const std::chrono::milliseconds longest = feedDelays().back();
    ASSERT_TRUE(waitFor([&] { return timers.started(longest) == 1; }));
    ASSERT_EQ(workspace.status(), WatchStatus::reconnecting);

    consoleRelay.start();
    const size_t loadsBefore = servedAuditLoads();
    click(find("audit-refresh"));
    ASSERT_TRUE(waitFor([&] { return servedAuditLoads() > loadsBefore && !audit.loading(); }));
    ASSERT_FALSE(audit.error()) << audit.error()->message().toStdString();
    EXPECT_TRUE(waitUntil([&] { return workspace.status() == WatchStatus::live; }, 1000))
        << "the feed is live within 1 s of the first successful call";
    EXPECT_EQ(timers.started(longest), 1);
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
