// The session rules of the console client: the bearer token, expiry,
// deadlines, replies that cannot be used, and closing.

#include "ConsoleApiFixture.h"

#include "rpc/RpcCall.h"

#include "rpc/Connections.h"

#include <grpcpp/client_context.h>

#include "velmora/console/v1/services.grpc.pb.h"

#include <QElapsedTimer>

#include <future>

namespace quillane {
namespace {

using test::await;
using test::failureOf;
using test::RecordedCall;
using test::ScriptedReply;
using namespace std::chrono_literals;
namespace methods = rpc::console;

// One call of each kind of procedure, with a reply the server is told to give.
struct CallKind {
    // name is shown by SCOPED_TRACE. path is the method that the scripted reply is attached to.
    const char* name;
    const char* path;
    // run starts the call and drops its result, so calls with different reply types fit one
    // vector.
    std::function<QCoro::Task<>(GrpcConsoleApi&)> run;
};

// ignoring wraps a task of any result type as QCoro::Task<>. A failure still propagates through
// the co_await, so callers can catch ApiError.
template <class T>
QCoro::Task<> ignoring(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Each session rule is checked on one call of each shape: unary, server-streaming and
// client-streaming. watch returns a subscription, so it is tested on its own.
std::vector<CallKind> callKinds()
{
    return {
        {"unary", methods::whoAmI.path, [](GrpcConsoleApi& api) { return ignoring(api.whoAmI()); }},
        {"server stream", methods::getAsset.path, [](GrpcConsoleApi& api) { return ignoring(api.getAsset("a1")); }},
        {"client stream", methods::uploadLogo.path,
         [](GrpcConsoleApi& api) { return ignoring(api.uploadLogo(cv1::UploadLogoHeader(), QByteArray(10, 'x'))); }},
    };
}

class Session : public test::ConsoleApiFixture {};

TEST_F(Session, BearerTokenOnlyAfterItIsSet)
{
    server.reply(methods::whoAmI.path, ScriptedReply::with(cv1::WhoAmIResponse()));
    await(api->whoAmI());
    // A count of 0 means no authorization header was sent at all, not an empty one.
    EXPECT_EQ(server.calls().at(0).count("authorization"), 0);

    api->setToken("tok-1");
    EXPECT_EQ(api->token(), "tok-1");
    for (const CallKind& kind : callKinds()) {
        SCOPED_TRACE(kind.name);
        // Calls are cleared each time, so index 0 is always the call just made.
        server.clearCalls();
        server.reply(kind.path, ScriptedReply::with(cv1::WhoAmIResponse()));
        try {
            await(kind.run(*api));
        } catch (const ApiError&) {
        }
        ASSERT_EQ(server.calls().size(), 1u);
        EXPECT_EQ(server.calls()[0].count("authorization"), 1);
        EXPECT_EQ(server.calls()[0].value("authorization"), "Bearer tok-1");
    }

    server.clearCalls();
    auto stream = std::make_shared<test::ServerStream>();
    server.reply(methods::watch.path, ScriptedReply::streaming(stream));
    // The subscription must stay alive until the assertions, or the stream may be cancelled before
    // the server records the call.
    auto subscription = api->watch({});
    ASSERT_TRUE(stream->waitUntilOpen());
    EXPECT_EQ(server.calls().at(0).value("authorization"), "Bearer tok-1");
}

// An empty token, or one with a control character or a non-ASCII character, is stored as no token.
// token() then reads empty and no authorization header goes out.
TEST_F(Session, UnusableTokensCountAsNone)
{
    const QString tokens[] = {"", "tok\nen", QString::fromUtf8("t\xc3\xb6ken"), "tab\there",
                              QString("del") + QChar(0x7f)};
    // The server refuses every call with UNAUTHENTICATED, so expiry would be reported here if the
    // client thought it had a token.
    server.reply(methods::whoAmI.path, ScriptedReply::failing(grpc::StatusCode::UNAUTHENTICATED, "who?"));
    for (const QString& token : tokens) {
        server.clearCalls();
        api->setToken(token);
        EXPECT_EQ(api->token(), QString());
        EXPECT_EQ(failureOf(api->whoAmI()).code(), grpc::StatusCode::UNAUTHENTICATED);
        EXPECT_EQ(server.calls().at(0).count("authorization"), 0);
    }
    // expired counts calls of the fixture's expiry callback.
    EXPECT_EQ(expired, 0) << "a client without a usable token never reports expiry";
}

// token says whether setToken is called first. expired is the number of expiry callbacks expected.
struct ExpiryCase {
    const char* name;
    bool token;
    const char* path;
    grpc::StatusCode code;
    std::function<QCoro::Task<>(GrpcConsoleApi&)> run;
    int expired;
};

// Expiry is reported only for UNAUTHENTICATED (16), only when a token is set, and never for login.
// PERMISSION_DENIED (7) never counts. The same rule holds for the unary, server-streaming and
// client-streaming calls.
TEST_F(Session, OnlyARefusedTokenOutsideSignInEndsTheSession)
{
    auto whoAmI = [](GrpcConsoleApi& api) { return ignoring(api.whoAmI()); };
    auto login = [](GrpcConsoleApi& api) { return ignoring(api.login("ana", "pw", "")); };
    auto getAsset = [](GrpcConsoleApi& api) { return ignoring(api.getAsset("a")); };
    auto upload = [](GrpcConsoleApi& api) { return ignoring(api.uploadLogo(cv1::UploadLogoHeader(), "x")); };
    const ExpiryCase cases[] = {
        {"16 with a token", true, methods::whoAmI.path, grpc::StatusCode::UNAUTHENTICATED, whoAmI, 1},
        {"16 without a token", false, methods::whoAmI.path, grpc::StatusCode::UNAUTHENTICATED, whoAmI, 0},
        {"16 on sign-in", true, methods::login.path, grpc::StatusCode::UNAUTHENTICATED, login, 0},
        {"7 with a token", true, methods::whoAmI.path, grpc::StatusCode::PERMISSION_DENIED, whoAmI, 0},
        {"16 on an asset read", true, methods::getAsset.path, grpc::StatusCode::UNAUTHENTICATED, getAsset, 1},
        {"16 on an upload", true, methods::uploadLogo.path, grpc::StatusCode::UNAUTHENTICATED, upload, 1},
    };
    for (const ExpiryCase& c : cases) {
        SCOPED_TRACE(c.name);
        expired = 0;
        // Each case gets a new client, so the token from one case can't leak into the next.
        // expired is reset first.
        api = makeApi();
        if (c.token)
            api->setToken("tok");
        server.reply(c.path, ScriptedReply::failing(c.code, "refused"));
        const ApiError error = failureOf(c.run(*api));
        // The ApiError carries the server's status code and message unchanged.
        EXPECT_EQ(error.code(), int(c.code));
        EXPECT_EQ(error.message(), "refused");
        EXPECT_EQ(expired, c.expired);
    }

    // Once per failing call, and before the caller sees the failure.
    expired = 0;
    // Two failing calls must report expiry twice, once each. expiredWhenSeen is read inside the
    // catch, so its value proves the callback ran before the caller saw the failure: the second
    // call sees 2.
    api = makeApi();
    api->setToken("tok");
    server.reply(methods::whoAmI.path, ScriptedReply::failing(grpc::StatusCode::UNAUTHENTICATED));
    int expiredWhenSeen = -1;
    auto caller = [&]() -> QCoro::Task<> {
        try {
            co_await api->whoAmI();
        } catch (const ApiError&) {
            expiredWhenSeen = expired;
        }
    };
    await(caller());
    await(caller());
    EXPECT_EQ(expired, 2);
    EXPECT_EQ(expiredWhenSeen, 2);
}

// The expiry callback may destroy the client in the middle of a call. The failing call must still
// deliver its error to the caller.
TEST_F(Session, TheClientMayBeDisposedOfWhenTheSessionExpires)
{
    server.reply(methods::whoAmI.path, ScriptedReply::failing(grpc::StatusCode::UNAUTHENTICATED, "gone"));
    std::unique_ptr<GrpcConsoleApi> client;
    // The callback captures the unique_ptr by reference and resets it, which is the situation this
    // test checks.
    client = std::make_unique<GrpcConsoleApi>(test::TestPki::shared().caPem(), server.endpoint(),
                                              [&client] { client.reset(); });
    client->setToken("tok");
    EXPECT_EQ(failureOf(client->whoAmI()).message(), "gone");
    EXPECT_EQ(client, nullptr);
}

// The login replies carry an empty token, a token with CR/LF that would add a header line, and a
// non-ASCII token. Each one fails the sign-in with unusableTokenText.
TEST_F(Session, SignInNeedsAUsableToken)
{
    const std::string replies[] = {"", "tok\r\nx-injected: 1", "t\xc3\xb6ken"};
    for (const std::string& token : replies) {
        cv1::LoginResponse reply;
        reply.set_token(token);
        server.reply(methods::login.path, ScriptedReply::with(reply));
        const ApiError error = failureOf(api->login("ana", "pw", ""));
        EXPECT_NE(error.code(), grpc::StatusCode::UNAUTHENTICATED);
        EXPECT_NE(error.code(), grpc::StatusCode::OK);
        EXPECT_EQ(error.message(), GrpcConsoleApi::unusableTokenText);
    }
    EXPECT_EQ(expired, 0);
}

TEST_F(Session, DeadlinesGiveStatusFour)
{
    GrpcConsoleApi::Options options;
    // The timeouts are short against the server's 3 s delay. An elapsed time under 2000 ms shows
    // the client gave up on its own deadline instead of waiting for the reply.
    options.callTimeout = 100ms;
    options.assetTimeout = 150ms;
    api = makeApi(options);
    for (const CallKind& kind : callKinds()) {
        SCOPED_TRACE(kind.name);
        server.reply(kind.path, ScriptedReply::with(cv1::WhoAmIResponse()).after(3s));
        QElapsedTimer timer;
        timer.start();
        const ApiError error = failureOf(kind.run(*api));
        EXPECT_EQ(error.code(), grpc::StatusCode::DEADLINE_EXCEEDED);
        EXPECT_LT(timer.elapsed(), 2000);
    }
    // The change stream has no deadline.
    auto stream = std::make_shared<test::ServerStream>();
    server.reply(methods::watch.path, ScriptedReply::streaming(stream));
    // The outer optional is set once the end handler runs, and the inner one holds its error.
    // Still unset after 400 ms, longer than both timeouts, means the watch had no deadline.
    std::optional<std::optional<ApiError>> end;
    auto subscription = api->watch({{}, [&](std::optional<ApiError> e) { end = e; }});
    ASSERT_TRUE(stream->waitUntilOpen());
    test::pumpEvents(400);
    EXPECT_FALSE(end.has_value());
}

// --- replies that cannot be used -------------------------------------------------------

struct BadReplyCase {
    const char* name;
    const char* path;
    // reply is what the server sends. code and message are the ApiError that the call must fail
    // with.
    ScriptedReply reply;
    std::function<QCoro::Task<>(GrpcConsoleApi&)> run;
    grpc::StatusCode code;
    const char* message;
};

// A reply the client can't decode fails with INTERNAL and unreadableReplyText. An OK status with
// no message, or a second message on a call that expects one, fails with UNIMPLEMENTED and
// noReplyText or manyRepliesText.
TEST_F(Session, MissingOrUnreadableRepliesAreFailures)
{
    // These raw bytes can't be parsed as the expected reply message.
    const std::string notAMessage = "\xff\xff\xff\xff";
    cv1::UploadLogoResponse uploaded;
    uploaded.set_asset_id("a1");
    // twoReplies is a valid message sent twice, so only the number of messages is wrong.
    cv1::ListBundlesResponse twoReplies;
    twoReplies.add_bundles()->set_id("b1");
    auto listBundles = [](GrpcConsoleApi& api) { return ignoring(api.listBundles()); };
    auto upload = [](GrpcConsoleApi& api) { return ignoring(api.uploadLogo(cv1::UploadLogoHeader(), "png")); };
    auto asset = [](GrpcConsoleApi& api) { return ignoring(api.getAsset("a1")); };
    const BadReplyCase cases[] = {
        {"unary: bytes that are not the reply", methods::listBundles.path, ScriptedReply::withRaw(notAMessage),
         listBundles, grpc::StatusCode::INTERNAL, rpc::unreadableReplyText},
        {"unary: invalid UTF-8 in a text field", methods::whoAmI.path,
         ScriptedReply::withRaw(std::string("\x0a\x03\x0a\x01\xff", 5)),
         [](GrpcConsoleApi& api) { return ignoring(api.whoAmI()); }, grpc::StatusCode::INTERNAL,
         rpc::unreadableReplyText},
        {"unary: OK without a reply", methods::listBundles.path, ScriptedReply(), listBundles,
         grpc::StatusCode::UNIMPLEMENTED, rpc::noReplyText},
        {"unary: two replies", methods::listBundles.path, ScriptedReply::withMessages({&twoReplies, &twoReplies}),
         listBundles, grpc::StatusCode::UNIMPLEMENTED, rpc::manyRepliesText},
        {"upload: OK without a reply", methods::uploadLogo.path, ScriptedReply(), upload,
         grpc::StatusCode::UNIMPLEMENTED, rpc::noReplyText},
        {"upload: two replies", methods::uploadLogo.path, ScriptedReply::withMessages({&uploaded, &uploaded}), upload,
         grpc::StatusCode::UNIMPLEMENTED, rpc::manyRepliesText},
        {"upload: unreadable reply", methods::uploadLogo.path, ScriptedReply::withRaw(notAMessage), upload,
         grpc::StatusCode::INTERNAL, rpc::unreadableReplyText},
        {"asset: unreadable chunk", methods::getAsset.path, ScriptedReply::withRaw(notAMessage), asset,
         grpc::StatusCode::INTERNAL, rpc::unreadableReplyText},
    };
    for (const BadReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply(c.path, c.reply);
        const ApiError error = failureOf(c.run(*api));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
    }
}

// A reply the server follows with a failing status is no success: the call
// fails with that status, and the reply decoded before the status came is
// dropped, for a call with one request and for one with many.
TEST_F(Session, AReplyFollowedByAFailingStatusFailsTheCall)
{
    cv1::ListBundlesResponse listed;
    listed.add_bundles()->set_id("b1");
    cv1::UploadLogoResponse uploaded;
    uploaded.set_asset_id("a1");
    // The call goes through rpc::call directly instead of GrpcConsoleApi, so the raw grpc::Status
    // and the decoded reply of the outcome can both be checked.
    auto channel = createConsoleChannel(server.endpoint(), test::TestPki::shared().caPem());
    rpc::CallOptions options;
    // A 5 s timeout turns a hang into a failure instead of blocking the test.
    options.timeout = 5s;
    const struct {
        const char* name;
        const char* path;
        const google::protobuf::MessageLite* reply;
        std::function<grpc::Status()> run;
    } cases[] = {
        {"one request", methods::listBundles.path, &listed,
         [&] {
             auto outcome = await(rpc::call(channel, methods::listBundles, cv1::ListBundlesRequest(), options));
             // The server sent a bundle "b1", but the outcome's reply is empty because the failing
             // status discards it.
             EXPECT_EQ(outcome.reply.bundles_size(), 0);
             return outcome.status;
         }},
        {"many requests", methods::uploadLogo.path, &uploaded,
         [&] {
             // Three empty requests; their content is irrelevant.
             const std::vector<cv1::UploadLogoRequest> parts(3);
             auto outcome = await(rpc::call(channel, methods::uploadLogo, parts, options));
             EXPECT_EQ(outcome.reply.asset_id(), "");
             return outcome.status;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReply reply = ScriptedReply::with(*c.reply);
        // The status is sent after the message and replaces the default OK.
        reply.status = grpc::Status(grpc::StatusCode::DATA_LOSS, "disk error");
        server.reply(c.path, reply);
        const grpc::Status status = c.run();
        EXPECT_EQ(status.error_code(), grpc::StatusCode::DATA_LOSS);
        EXPECT_EQ(status.error_message(), "disk error");
    }
}

// The second message fails the call at once: neither the server's end of
// the call nor the deadline is waited for, and the call is cancelled.
TEST_F(Session, ASecondReplyFailsAUnaryCallAtOnce)
{
    cv1::UploadLogoResponse uploaded;
    uploaded.set_asset_id("a1");
    const struct {
        const char* name;
        const char* path;
        const google::protobuf::MessageLite* reply;
        std::function<QCoro::Task<>(GrpcConsoleApi&)> run;
    } cases[] = {
        {"unary", methods::listBundles.path, &cv1::ListBundlesResponse::default_instance(),
         [](GrpcConsoleApi& api) { return ignoring(api.listBundles()); }},
        {"upload", methods::uploadLogo.path, &uploaded,
         [](GrpcConsoleApi& api) { return ignoring(api.uploadLogo(cv1::UploadLogoHeader(), "png")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = std::make_shared<test::ServerStream>();
        server.reply(c.path, ScriptedReply::streaming(stream));
        // Two messages are queued and no end status is ever sent, so only the second message can
        // end the call.
        stream->push(*c.reply);
        stream->push(*c.reply);
        QElapsedTimer timer;
        timer.start();
        const ApiError error = failureOf(c.run(*api));
        EXPECT_EQ(error.code(), grpc::StatusCode::UNIMPLEMENTED);
        EXPECT_EQ(error.message(), rpc::manyRepliesText);
        // An elapsed time under 2 s shows the client didn't wait for a deadline or for the server
        // to finish.
        EXPECT_LT(timer.elapsed(), 2000);
        // The client cancels the call, so the server's side of it is closed too.
        EXPECT_TRUE(stream->waitUntilCancelled());
    }
}

// Why the client decodes replies itself: the library's callback API reports
// such a reply as a success.
TEST_F(Session, TheLibraryAloneTakesAnUnreadableReplyForSuccess)
{
    server.reply(methods::listBundles.path, ScriptedReply::withRaw("\xff\xff\xff\xff"));
    auto channel = createConsoleChannel(server.endpoint(), test::TestPki::shared().caPem());
    auto stub = cv1::CatalogService::NewStub(channel);
    grpc::ClientContext context;
    cv1::ListBundlesRequest request;
    cv1::ListBundlesResponse reply;
    std::promise<grpc::Status> done;
    // Calling the library's generated callback API directly bypasses the client's own decoding.
    // The promise moves the status from the library's thread to this one.
    stub->async()->ListBundles(&context, &request, &reply, [&](grpc::Status status) { done.set_value(status); });
    auto result = done.get_future();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    // The status is OK even though the reply bytes couldn't be parsed.
    EXPECT_TRUE(result.get().ok());
}

// --- closing ------------------------------------------------------------------------------

TEST_F(Session, ACallOnAClosedClientFailsAtOnceAndNeverEndsASession)
{
    api->setToken("tok");
    await(api->close());
    for (const CallKind& kind : callKinds()) {
        SCOPED_TRACE(kind.name);
        const ApiError error = failureOf(kind.run(*api), 200);
        EXPECT_EQ(error.code(), grpc::StatusCode::UNAVAILABLE);
        EXPECT_EQ(error.message(), QString("Cannot reach the server (%1).").arg(GrpcConsoleApi::closedText));
    }
    std::optional<ApiError> end;
    auto subscription = api->watch({{}, [&](std::optional<ApiError> e) { end = e; }});
    // The end handler must run even though no stream ever opened.
    ASSERT_TRUE(test::waitUntil([&] { return end.has_value(); }));
    EXPECT_EQ(end->code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_TRUE(server.calls().empty());
    EXPECT_EQ(expired, 0);
}

// close waits for calls already running: the delayed listBundles completes and whoAmI gets its
// UNAUTHENTICATED. That refusal doesn't report expiry because the client is closing. The change
// stream is cancelled at the server, and its end handler isn't called.
TEST_F(Session, CloseLetsRunningCallsFinishAndCancelsTheChangeStream)
{
    api->setToken("tok");
    server.reply(methods::listBundles.path, ScriptedReply::with(cv1::ListBundlesResponse()).after(200ms));
    server.reply(methods::whoAmI.path, ScriptedReply::failing(grpc::StatusCode::UNAUTHENTICATED).after(200ms));
    auto stream = std::make_shared<test::ServerStream>();
    server.reply(methods::watch.path, ScriptedReply::streaming(stream));
    int ends = 0;
    auto subscription = api->watch({{}, [&](std::optional<ApiError>) { ++ends; }});
    ASSERT_TRUE(stream->waitUntilOpen());

    bool listed = false;
    std::optional<int> whoAmICode;
    auto list = [&]() -> QCoro::Task<> {
        co_await api->listBundles();
        listed = true;
    };
    auto ask = [&]() -> QCoro::Task<> {
        try {
            co_await api->whoAmI();
        } catch (const ApiError& error) {
            whoAmICode = error.code();
        }
    };
    auto listing = list();
    auto asking = ask();
    // Waiting until whoAmI has reached the server ensures both calls are in flight when close
    // begins.
    ASSERT_TRUE(server.waitForCalls(methods::whoAmI.path, 1));
    await(api->close());
    EXPECT_TRUE(listed) << "close completes after the calls in flight";
    EXPECT_EQ(whoAmICode, grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(expired, 0) << "a closed client does not end the session";
    EXPECT_TRUE(stream->waitUntilCancelled());
    // The pause gives a late end callback time to show up in ends.
    test::pumpEvents(50);
    EXPECT_EQ(ends, 0);
}

// The success listener hears of every call that succeeds, before its caller
// resumes, and of nothing else: not of failures, nor of stream events.
TEST_F(Session, OnlySucceededCallsReachTheSuccessListener)
{
    int succeeded = 0;
    // The listener only counts, so every check below compares the count.
    api->setOnCallSucceeded([&] { ++succeeded; });
    server.reply(methods::listBundles.path, ScriptedReply::with(cv1::ListBundlesResponse()));
    server.reply(methods::getChannel.path, ScriptedReply::failing(grpc::StatusCode::NOT_FOUND, "no such channel"));
    auto stream = std::make_shared<test::ServerStream>();
    server.reply(methods::watch.path, ScriptedReply::streaming(stream));

    // The count is read right after the coroutine resumes. A value of 1 proves the listener ran
    // before the caller continued.
    int succeededWhenSeen = -1;
    auto list = [&]() -> QCoro::Task<> {
        co_await api->listBundles();
        succeededWhenSeen = succeeded;
    };
    await(list());
    EXPECT_EQ(succeededWhenSeen, 1);

    // A failed call (NOT_FOUND) and a delivered stream event must leave the count at 1.
    failureOf(api->getChannel("ch-9"));
    int events = 0;
    auto subscription = api->watch({[&](const cv1::ChangeEvent&) { ++events; }, {}});
    ASSERT_TRUE(stream->waitUntilOpen());
    stream->push(cv1::ChangeEvent());
    ASSERT_TRUE(test::waitUntil([&] { return events == 1; }));
    EXPECT_EQ(succeeded, 1);
}

// A call in progress keeps working after its client is destroyed. The delayed reply arrives after
// api.reset(), and awaiting the task still finishes without throwing.
TEST_F(Session, ACallOutlivesItsClient)
{
    server.reply(methods::listBundles.path, ScriptedReply::with(cv1::ListBundlesResponse()).after(100ms));
    auto running = api->listBundles();
    api.reset();
    EXPECT_NO_THROW(await(std::move(running)));
}

} // namespace
} // namespace quillane
