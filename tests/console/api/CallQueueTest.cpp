// Every call completes on one thread of the call queue: calls that wait must
// not hold up the others, and the thread ends with the last call or
// connection that holds it.

#include "ConsoleApiFixture.h"

#include "rpc/CallQueue.h"
#include "rpc/Connections.h"
#include "rpc/RpcCall.h"

#include <vector>

namespace quillane {
namespace {

using test::await;
using test::ScriptedReply;
using test::ServerStream;
using namespace std::chrono_literals;
namespace methods = rpc::console;

class CallQueueSharing : public test::ConsoleApiFixture {};

TEST_F(CallQueueSharing, CallsThatWaitDoNotHoldUpTheOthers)
{
    // A change stream and a call whose reply the server holds back, while
    // many calls at once come and go on the same thread.
    auto held = std::make_shared<ServerStream>();
    server.reply(methods::whoAmI.path, ScriptedReply::streaming(held));
    auto changes = std::make_shared<ServerStream>();
    server.reply(methods::watch.path, ScriptedReply::streaming(changes));
    auto subscription = api->watch({});
    auto waiting = api->whoAmI();
    ASSERT_TRUE(held->waitUntilOpen());
    ASSERT_TRUE(changes->waitUntilOpen());

    cv1::ListBundlesResponse listed;
    listed.add_bundles()->set_id("b1");
    server.reply(methods::listBundles.path, ScriptedReply::with(listed));
    std::vector<QCoro::Task<std::vector<cv1::Bundle>>> calls;
    for (int i = 0; i < 20; ++i)
        calls.push_back(api->listBundles());
    for (auto& call : calls)
        EXPECT_EQ(await(std::move(call)).at(0).id(), "b1");

    cv1::WhoAmIResponse me;
    me.mutable_user()->set_username("ana");
    held->push(me);
    held->finish();
    EXPECT_EQ(await(std::move(waiting)).username(), "ana");
}

TEST(CallQueueLifetime, EndsWithItsLastCallAndTheNextCallStartsAnother)
{
    // No client here: only the calls themselves hold the queue.
    test::TestConsoleServer server;
    server.reply(methods::listBundles.path, ScriptedReply::with(cv1::ListBundlesResponse()));
    auto channel = createConsoleChannel(server.endpoint(), test::TestPki::shared().caPem());
    rpc::CallOptions options;
    options.timeout = 5s;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto call = rpc::call(channel, methods::listBundles, cv1::ListBundlesRequest(), options);
        const std::weak_ptr<rpc::CallQueue> running = rpc::CallQueue::shared();
        EXPECT_FALSE(running.expired()) << "a running call holds the queue";
        EXPECT_TRUE(await(std::move(call)).status.ok());
        EXPECT_TRUE(test::waitUntil([&] { return running.expired(); }));
    }
}

} // namespace
} // namespace quillane
