// The streamed operations: logo upload, asset read and the change stream.

#include "ConsoleApiFixture.h"

#include "rpc/RpcCall.h"

#include <thread>

namespace quillane {
namespace {

using test::await;
using test::failureOf;
using test::ScriptedReply;
using test::ServerStream;
using namespace std::chrono_literals;
namespace methods = rpc::console;

class Streams : public test::ConsoleApiFixture {};

// The bytes are deterministic and depend on the index. The i/251 term keeps the pattern from
// simply repeating every 256 bytes, so a slice joined at the wrong offset changes the result.
QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// The first request holds the header, and the data follows in slices of at most 65,536 bytes.
// Empty data sends the header alone. For example 200,000 bytes is 3 × 65,536 = 196,608 plus a last
// slice of 3,392.
TEST_F(Streams, UploadSendsTheHeaderThenSlicesOfAtMost64KiB)
{
    struct Case {
        qsizetype size;
        std::vector<size_t> chunks;
    };
    const Case cases[] = {
        {0, {}},
        {1, {1}},
        {65'536, {65'536}},
        {65'537, {65'536, 1}},
        {200'000, {65'536, 65'536, 65'536, 3'392}},
    };
    cv1::UploadLogoResponse uploaded;
    uploaded.set_asset_id("asset-9");
    uploaded.set_size_bytes(42);
    // One scripted reply serves every case, since the reply doesn't depend on the data.
    server.reply(methods::uploadLogo.path, ScriptedReply::with(uploaded));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        server.clearCalls();
        cv1::UploadLogoHeader header;
        header.set_channel_id("c1");
        header.set_mime_type("image/png");
        header.set_expected_channel_version(3);
        const QByteArray bytes = patterned(c.size);
        const cv1::UploadLogoResponse reply = await(api->uploadLogo(header, bytes));
        EXPECT_EQ(reply.asset_id(), "asset-9");
        EXPECT_EQ(reply.size_bytes(), 42);

        const test::RecordedCall call = server.calls().at(0);
        // There is one request more than the number of slices, because of the header.
        ASSERT_EQ(call.requests.size(), c.chunks.size() + 1);
        const auto first = call.request<cv1::UploadLogoRequest>(0);
        ASSERT_EQ(first.content_case(), cv1::UploadLogoRequest::kHeader);
        EXPECT_EQ(first.header().channel_id(), "c1");
        EXPECT_EQ(first.header().mime_type(), "image/png");
        EXPECT_EQ(first.header().expected_channel_version(), 3);
        std::string joined;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            const auto part = call.request<cv1::UploadLogoRequest>(i + 1);
            ASSERT_EQ(part.content_case(), cv1::UploadLogoRequest::kChunk);
            EXPECT_EQ(part.chunk().size(), c.chunks[i]);
            joined += part.chunk();
        }
        // The slices, joined in order, must give back exactly the bytes that were uploaded.
        EXPECT_EQ(QByteArray::fromStdString(joined), bytes);
    }
}

cv1::GetAssetResponse chunk(const std::string& bytes)
{
    cv1::GetAssetResponse part;
    part.set_chunk(bytes);
    return part;
}

// info builds an info part, which carries the size and MIME type but no data.
cv1::GetAssetResponse info(int64_t size)
{
    cv1::GetAssetResponse part;
    part.mutable_info()->set_size_bytes(size);
    part.mutable_info()->set_mime_type("image/png");
    return part;
}

// getAsset joins the chunk bytes in the order they arrive and skips info parts wherever they
// appear. Empty chunks add nothing. With no chunks the result is an empty QByteArray.
TEST_F(Streams, GetAssetJoinsTheChunksInOrder)
{
    // The length 7 is given explicitly because the literal contains a NUL, so the test also checks
    // that data isn't cut at a zero byte.
    const std::string binary("\x89PNG\0\r\n", 7);
    const auto infoPart = info(99);
    const auto a = chunk(binary);
    const auto empty = chunk("");
    const auto b = chunk("tail");
    struct Case {
        const char* name;
        std::vector<const google::protobuf::MessageLite*> parts;
        QByteArray expected;
    };
    const Case cases[] = {
        {"info, then chunks", {&infoPart, &a, &empty, &b}, QByteArray::fromStdString(binary + "tail")},
        {"chunks around info", {&a, &infoPart, &b}, QByteArray::fromStdString(binary + "tail")},
        {"info only", {&infoPart}, QByteArray()},
        {"nothing", {}, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearCalls();
        server.reply(methods::getAsset.path, ScriptedReply::withMessages(c.parts));
        EXPECT_EQ(await(api->getAsset("asset-1")), c.expected);
        EXPECT_EQ(server.calls().at(0).request<cv1::GetAssetRequest>().asset_id(), "asset-1");
    }

    // A failure after some chunks fails the whole read.
    ScriptedReply broken = ScriptedReply::withMessages({&a, &b});
    // The failing status comes after two good chunks. The read fails with it, and the partial
    // bytes are not returned.
    broken.status = grpc::Status(grpc::StatusCode::DATA_LOSS, "disk error");
    server.reply(methods::getAsset.path, broken);
    const ApiError error = failureOf(api->getAsset("asset-1"));
    EXPECT_EQ(error.code(), grpc::StatusCode::DATA_LOSS);
    EXPECT_EQ(error.message(), "disk error");
}

// An asset may hold up to its limit; a server that sends more, or never
// stops, fails the read at once instead of growing it without end.
TEST_F(Streams, AnAssetPastItsLimitFailsAtOnce)
{
    // The asset is sent in 1 MiB pieces. The test expects exactly maxAssetBytes back, so an asset
    // of exactly the limit must succeed.
    constexpr qsizetype piece = 1024 * 1024;
    const auto megabyte = chunk(std::string(size_t(piece), 'x'));
    const std::vector<const google::protobuf::MessageLite*> whole(size_t(GrpcConsoleApi::maxAssetBytes / piece),
                                                                  &megabyte);
    server.reply(methods::getAsset.path, ScriptedReply::withMessages(whole));
    // The 20,000 gives the large transfer extra time.
    EXPECT_EQ(await(api->getAsset("asset-1"), 20000).size(), GrpcConsoleApi::maxAssetBytes);

    auto stream = std::make_shared<ServerStream>();
    server.reply(methods::getAsset.path, ScriptedReply::streaming(stream));
    // With i <= whole.size(), one piece more than the limit allows is pushed. The client must fail
    // with assetTooLargeText and cancel the stream instead of buffering it.
    for (size_t i = 0; i <= whole.size(); ++i)
        stream->push(megabyte);
    const ApiError error = failureOf(api->getAsset("asset-1"), 20000);
    EXPECT_EQ(error.code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(error.message(), GrpcConsoleApi::assetTooLargeText);
    EXPECT_TRUE(stream->waitUntilCancelled());
}

// --- the change stream ---------------------------------------------------------------------

cv1::ChangeEvent event(const std::string& id, qint64 version)
{
    cv1::ChangeEvent e;
    e.set_kind(cv1::CHANGE_EVENT_KIND_UPDATED);
    e.set_object_type("channel");
    e.set_object_id(id);
    e.set_version(version);
    return e;
}

// events records the object id of each delivered event. ends records each end, where nullopt means
// a clean finish.
struct WatchLog {
    std::vector<std::string> events;
    std::vector<std::optional<ApiError>> ends;

    // The handlers capture this, so the log must outlive the subscription. Each test declares the
    // log first so it is destroyed last.
    WatchHandlers handlers()
    {
        return {[this](const cv1::ChangeEvent& e) { events.push_back(e.object_id()); },
                [this](std::optional<ApiError> end) { ends.push_back(end); }};
    }
};

TEST_F(Streams, WatchDeliversEventsInOrderUntilTheServerEnds)
{
    auto stream = std::make_shared<ServerStream>();
    server.reply(methods::watch.path, ScriptedReply::streaming(stream));
    WatchLog log;
    auto subscription = api->watch(log.handlers());
    ASSERT_TRUE(stream->waitUntilOpen());
    // A watch opened with empty handlers' request asks for no particular object types.
    EXPECT_EQ(server.calls().at(0).request<cv1::WatchRequest>().object_types_size(), 0);
    for (int i = 1; i <= 5; ++i)
        stream->push(event("c" + std::to_string(i), i));
    ASSERT_TRUE(test::waitUntil([&] { return log.events.size() == 5; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5"}));
    EXPECT_TRUE(log.ends.empty());

    stream->finish();
    ASSERT_TRUE(test::waitUntil([&] { return !log.ends.empty(); }));
    // The pause gives a duplicate end time to appear before the count is checked.
    test::pumpEvents(30);
    ASSERT_EQ(log.ends.size(), 1u);
    EXPECT_FALSE(log.ends[0].has_value()) << "a clean end carries no failure";
}

// Each way a watch can fail ends it with exactly one ApiError, and events pushed after the end are
// not delivered. An UNAVAILABLE status with an empty message gets the "Cannot reach the server
// (UNAVAILABLE)." text. Even UNAUTHENTICATED on a watch with a token leaves expired at 0.
TEST_F(Streams, WatchFailuresAreApiErrorsAndNeverEndTheSessionByThemselves)
{
    struct Case {
        const char* name;
        std::function<void(ServerStream&)> end;
        grpc::StatusCode code;
        const char* message;
    };
    const Case cases[] = {
        {"refused token",
         [](ServerStream& s) { s.finish(grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "Session ended")); },
         grpc::StatusCode::UNAUTHENTICATED, "Session ended"},
        {"server going away", [](ServerStream& s) { s.finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "")); },
         grpc::StatusCode::UNAVAILABLE, "Cannot reach the server (UNAVAILABLE)."},
        {"unreadable event", [](ServerStream& s) { s.pushRaw("\xff\xff\xff"); }, grpc::StatusCode::INTERNAL,
         rpc::unreadableReplyText},
    };
    api->setToken("tok");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = std::make_shared<ServerStream>();
        server.reply(methods::watch.path, ScriptedReply::streaming(stream));
        WatchLog log;
        auto subscription = api->watch(log.handlers());
        ASSERT_TRUE(stream->waitUntilOpen());
        stream->push(event("before", 1));
        c.end(*stream);
        ASSERT_TRUE(test::waitUntil([&] { return !log.ends.empty(); }));
        // This event is pushed after the end to show that nothing more is delivered.
        stream->push(event("after", 2));
        test::pumpEvents(50);
        EXPECT_EQ(log.events, std::vector<std::string>{"before"});
        ASSERT_EQ(log.ends.size(), 1u);
        ASSERT_TRUE(log.ends[0].has_value());
        EXPECT_EQ(log.ends[0]->code(), c.code);
        EXPECT_EQ(log.ends[0]->message(), c.message);
    }
    EXPECT_EQ(expired, 0);
}

TEST_F(Streams, ACancelledWatchDeliversNothingMoreNotEvenQueuedEvents)
{
    // The test is run twice: once with cancel() and once by destroying the subscription.
    for (const bool byDestruction : {false, true}) {
        SCOPED_TRACE(byDestruction ? "destroyed" : "cancelled");
        auto stream = std::make_shared<ServerStream>();
        server.reply(methods::watch.path, ScriptedReply::streaming(stream));
        WatchLog log;
        auto subscription = api->watch(log.handlers());
        ASSERT_TRUE(stream->waitUntilOpen());
        stream->push(event("seen", 1));
        ASSERT_TRUE(test::waitUntil([&] { return log.events.size() == 1; }));

        // Events that reach the client while the main thread is busy are
        // queued for it; cancelling first must drop them.
        for (int i = 0; i < 3; ++i)
            stream->push(event("queued", i));
        // Sleeping instead of pumping events lets the three events reach the client while the main
        // thread doesn't process them, so they sit queued.
        std::this_thread::sleep_for(200ms);
        if (byDestruction)
            subscription.reset();
        else
            subscription->cancel();
        // Finishing after the cancel must not report an end either.
        stream->finish();
        test::pumpEvents(100);
        EXPECT_EQ(log.events, std::vector<std::string>{"seen"});
        EXPECT_TRUE(log.ends.empty());
    }
}

// cancel() reaches the server, a second cancel() changes nothing, and the end handler is not
// called.
TEST_F(Streams, CancellingReachesTheServer)
{
    auto stream = std::make_shared<ServerStream>();
    server.reply(methods::watch.path, ScriptedReply::streaming(stream));
    WatchLog log;
    auto subscription = api->watch(log.handlers());
    ASSERT_TRUE(stream->waitUntilOpen());
    subscription->cancel();
    subscription->cancel(); // twice is harmless
    EXPECT_TRUE(stream->waitUntilCancelled());
    test::pumpEvents(30);
    EXPECT_TRUE(log.ends.empty());
}

} // namespace
} // namespace quillane
