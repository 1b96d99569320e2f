// Cost of the console client over loopback TLS, next to a bare gRPC client
// (blocking stub) on the same server:
//  - 2,000 sequential listBundles calls: mean and p99 latency per call;
//  - one listChannels of 20,000 realistic channels, from the request to the
//    decoded list on the main thread;
//  - both again side by side, in alternating rounds, with the ratio of the
//    medians (the figure to quote on a shared, noisy machine);
//  - for reference, side by side with the bare client in the same way: the
//    library's callback API with the console's hand-over to the main thread
//    but without its call layer, reading the reply as a unary call and as a
//    stream whose messages are counted (as the console must, to fail a
//    second reply at once).
// Run from a Release build: console_api_bench

#include "console/api/GrpcConsoleApi.h"
#include "rpc/Connections.h"
#include "rpc/RpcCall.h"
#include "rpc/RpcMethods.h"

#include "support/TestConsoleServer.h"
#include "support/TestPki.h"

#include "velmora/console/v1/services.grpc.pb.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/impl/rpc_method.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/client_callback.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quillane;
using Clock = std::chrono::steady_clock;

constexpr int sequentialCalls = 2000;
constexpr int catalogueChannels = 20000;

// Runs `task` on the event loop until it finishes.
template <class T>
T run(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            value = co_await std::move(t);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner(std::move(task));
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

void run(QCoro::Task<> task)
{
    run([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

cv1::ListBundlesResponse bundles()
{
    cv1::ListBundlesResponse reply;
    for (int i = 0; i < 12; ++i) {
        cv1::Bundle* b = reply.add_bundles();
        b->set_id("bundle-" + std::to_string(i));
        b->set_version(3 + i);
        b->set_label("Bundle " + std::to_string(i));
        b->set_kind(cv1::BundleKind(1 + i % 3));
        b->set_lcn_start(100 * (i + 1));
        b->set_lcn_end(100 * (i + 1) + 99);
        b->set_price_centavos(12900 + i);
        b->set_channel_count(40);
        b->mutable_updated_at()->set_seconds(1'700'000'000 + i);
        b->set_updated_by("ana");
    }
    return reply;
}

cv1::ListChannelsResponse catalogue()
{
    cv1::ListChannelsResponse reply;
    for (int i = 0; i < catalogueChannels; ++i) {
        const std::string n = std::to_string(i);
        cv1::Channel* c = reply.add_channels();
        c->set_id("ch-" + n);
        c->set_version(1 + i % 17);
        c->set_bundle_id("bundle-" + std::to_string(i % 12));
        c->set_lcn(100 + i);
        c->set_updated_by("catalogue.editor");
        c->mutable_updated_at()->set_seconds(1'700'000'000 + i);
        cv1::ChannelProfile* p = c->mutable_profile();
        p->set_display_name("Channel " + n + " HD");
        p->set_short_name("CH" + n);
        p->mutable_description_short()->set_en("News and current affairs around the clock.");
        p->mutable_description_short()->set_tl("Balita at kasalukuyang pangyayari buong araw.");
        p->mutable_description_long()->set_en(
            "A general entertainment channel with news, drama, films and live events from the region.");
        p->set_genre("News");
        p->add_languages("en");
        p->add_languages("tl");
        p->set_content_rating("PG");
        p->set_carriage_class(cv1::CarriageClass(1 + i % 3));
        p->mutable_content_cost()->set_licensor("Licensor " + std::to_string(i % 50));
        p->mutable_content_cost()->set_contract_ref("CR-2024-" + n);
        p->mutable_content_cost()->set_start_date("2024-01-01");
        p->mutable_content_cost()->set_end_date("2026-12-31");
        p->mutable_content_cost()->set_amount_centavos(250000);
        p->mutable_territory()->add_include_psgc("1380600000");
        p->mutable_rights()->set_dvr(true);
        p->mutable_rights()->set_catch_up(i % 2 == 0);
        p->set_epg_source_id("epg-" + n);
        cv1::ChannelTechnical* t = c->mutable_technical();
        t->set_kind("linear");
        t->set_source_group("sg-" + std::to_string(i % 8));
        t->set_encoder_host("enc-" + std::to_string(i % 20) + ".headend.local");
        t->set_row_index(i);
        t->set_tsi(1000 + i);
        for (int v = 0; v < 2; ++v) {
            cv1::Logo* logo = c->add_logos();
            logo->set_variant(cv1::LogoVariant(1 + v));
            logo->set_asset_id("asset-" + n + "-" + std::to_string(v));
            logo->set_mime_type("image/png");
            logo->set_size_bytes(24000);
        }
    }
    reply.set_total(catalogueChannels);
    return reply;
}

struct Bench {
    test::TestConsoleServer server;
    size_t catalogueBytes = 0;

    Bench()
    {
        server.reply(rpc::console::listBundles.path, test::ScriptedReply::with(bundles()));
        const cv1::ListChannelsResponse all = catalogue();
        catalogueBytes = all.ByteSizeLong();
        server.reply(rpc::console::listChannels.path, test::ScriptedReply::with(all));
    }

    // The same channel a bare client would use: same trust and options,
    // without the console's call layer.
    std::shared_ptr<grpc::Channel> bareChannel() const
    {
        grpc::SslCredentialsOptions tls;
        tls.pem_root_certs = test::TestPki::shared().caPem().toStdString();
        return grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(server.port()), grpc::SslCredentials(tls),
                                         connectionArguments(server.endpoint(), QString()));
    }
};

Bench& bench()
{
    static Bench instance;
    return instance;
}

// Percentiles of one client's calls, as counters named `prefix`mean_us etc.
double report(benchmark::State& state, std::vector<double> micros, const std::string& prefix = "")
{
    std::sort(micros.begin(), micros.end());
    const double mean = std::accumulate(micros.begin(), micros.end(), 0.0) / double(micros.size());
    const double p50 = micros[micros.size() / 2];
    state.counters[prefix + "mean_us"] = mean;
    state.counters[prefix + "p50_us"] = p50;
    state.counters[prefix + "p99_us"] = micros[size_t(double(micros.size()) * 0.99)];
    state.counters[prefix + "calls"] = double(micros.size());
    return p50;
}

double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The console client, connected before the first timed call.
struct ConsoleClient {
    GrpcConsoleApi api{test::TestPki::shared().caPem(), bench().server.endpoint(), [] {}};

    ConsoleClient()
    {
        api.setToken("bench-token");
        run(api.listBundles());
    }
    ~ConsoleClient() { run(api.close()); }

    void listBundles() { benchmark::DoNotOptimize(run(api.listBundles())); }
    void listChannels()
    {
        if (run(api.listChannels(cv1::ListChannelsRequest())).channels_size() != catalogueChannels)
            std::abort();
    }
};

// The bare client: a blocking stub, the same deadline and metadata.
struct BareClient {
    std::unique_ptr<cv1::CatalogService::Stub> stub = cv1::CatalogService::NewStub(bench().bareChannel());

    BareClient() { listBundles(); }

    void prepare(grpc::ClientContext& context)
    {
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        context.AddMetadata("authorization", "Bearer bench-token");
    }
    void listBundles()
    {
        grpc::ClientContext context;
        prepare(context);
        cv1::ListBundlesResponse reply;
        if (!stub->ListBundles(&context, cv1::ListBundlesRequest(), &reply).ok())
            std::abort();
        benchmark::DoNotOptimize(reply);
    }
    void listChannels()
    {
        grpc::ClientContext context;
        prepare(context);
        cv1::ListChannelsResponse reply;
        if (!stub->ListChannels(&context, cv1::ListChannelsRequest(), &reply).ok()
            || reply.channels_size() != catalogueChannels)
            std::abort();
    }
};

// A call of the library's callback API whose end is handed to the main
// thread by a queued invocation and awaited in an event loop, as the
// console's calls are.
template <class StartCall>
void callbackCall(StartCall start)
{
    QEventLoop loop;
    bool done = false;
    start([&] {
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                done = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    if (!done)
        loop.exec();
}

// The reply read as a unary call: one completion, when the status arrives.
struct UnaryCallbackClient {
    std::unique_ptr<cv1::CatalogService::Stub> stub = cv1::CatalogService::NewStub(bench().bareChannel());

    UnaryCallbackClient() { listBundles(); }

    void listBundles()
    {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        context.AddMetadata("authorization", "Bearer bench-token");
        cv1::ListBundlesRequest request;
        cv1::ListBundlesResponse reply;
        callbackCall([&](std::function<void()> ended) {
            stub->async()->ListBundles(&context, &request, &reply, [ended](grpc::Status) { ended(); });
        });
    }
};

// The reply read as a stream whose messages are counted: completions for
// the headers and the message, then for the end of the stream and the
// status.
class CountedReader final : public grpc::ClientReadReactor<grpc::ByteBuffer> {
public:
    explicit CountedReader(std::function<void()> ended) : m_ended(std::move(ended)) {}

    void start(grpc::Channel& channel)
    {
        m_context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        m_context.AddMetadata("authorization", "Bearer bench-token");
        m_request = rpc::encode(cv1::ListBundlesRequest());
        grpc::internal::ClientCallbackReaderFactory<grpc::ByteBuffer>::Create(
            &channel,
            grpc::internal::RpcMethod(rpc::console::listBundles.path, grpc::internal::RpcMethod::SERVER_STREAMING),
            &m_context, &m_request, this);
        StartRead(&m_incoming);
        StartCall();
    }

    void OnReadDone(bool ok) override
    {
        if (!ok)
            return;
        if (++m_messages == 1 && !rpc::decodeInto(m_incoming, m_reply))
            std::abort();
        m_incoming.Clear();
        StartRead(&m_incoming);
    }
    void OnDone(const grpc::Status& status) override
    {
        if (!status.ok() || m_messages != 1)
            std::abort();
        // A copy: the main thread may destroy this reader once it is told.
        auto ended = m_ended;
        ended();
    }

private:
    std::function<void()> m_ended;
    grpc::ClientContext m_context;
    grpc::ByteBuffer m_request;
    grpc::ByteBuffer m_incoming;
    cv1::ListBundlesResponse m_reply;
    int m_messages = 0;
};

struct CountedStreamCallbackClient {
    std::shared_ptr<grpc::Channel> channel = bench().bareChannel();

    CountedStreamCallbackClient() { listBundles(); }

    void listBundles()
    {
        std::optional<CountedReader> reader;
        callbackCall([&](std::function<void()> ended) { reader.emplace(std::move(ended)).start(*channel); });
    }
};

// Times `calls` runs of `once`, appended to `micros`.
template <class F>
void timeCalls(int calls, F once, std::vector<double>& micros)
{
    for (int i = 0; i < calls; ++i) {
        const auto start = Clock::now();
        once();
        micros.push_back(since(start));
    }
}

void ConsoleListBundles(benchmark::State& state)
{
    ConsoleClient client;
    std::vector<double> micros;
    for (auto _ : state)
        timeCalls(sequentialCalls, [&] { client.listBundles(); }, micros);
    report(state, micros);
}

void BareListBundles(benchmark::State& state)
{
    BareClient client;
    std::vector<double> micros;
    for (auto _ : state)
        timeCalls(sequentialCalls, [&] { client.listBundles(); }, micros);
    report(state, micros);
}

void ConsoleListChannels20k(benchmark::State& state)
{
    ConsoleClient client;
    std::vector<double> micros;
    for (auto _ : state)
        timeCalls(1, [&] { client.listChannels(); }, micros);
    report(state, micros);
    state.counters["reply_MB"] = double(bench().catalogueBytes) / 1e6;
}

void BareListChannels20k(benchmark::State& state)
{
    BareClient client;
    std::vector<double> micros;
    for (auto _ : state)
        timeCalls(1, [&] { client.listChannels(); }, micros);
    report(state, micros);
}

// Two clients in alternating rounds, so that the load of a shared machine
// falls on both alike; ratio_p50 is the first client's median (the
// console's unless another is named) over the bare one's.
template <class Client = ConsoleClient, class Call>
void sideBySide(benchmark::State& state, int rounds, int callsPerRound, Call call)
{
    Client console;
    BareClient bare;
    std::vector<double> consoleMicros;
    std::vector<double> bareMicros;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            timeCalls(callsPerRound, [&] { call(console); }, consoleMicros);
            timeCalls(callsPerRound, [&] { call(bare); }, bareMicros);
        }
    }
    const double consoleP50 = report(state, std::move(consoleMicros), "console_");
    const double bareP50 = report(state, std::move(bareMicros), "bare_");
    state.counters["ratio_p50"] = consoleP50 / bareP50;
}

void ListBundlesSideBySide(benchmark::State& state)
{
    sideBySide(state, 20, sequentialCalls / 20, [](auto& client) { client.listBundles(); });
}

void UnaryCallbackSideBySide(benchmark::State& state)
{
    sideBySide<UnaryCallbackClient>(state, 20, sequentialCalls / 20, [](auto& client) { client.listBundles(); });
}

void CountedStreamCallbackSideBySide(benchmark::State& state)
{
    sideBySide<CountedStreamCallbackClient>(state, 20, sequentialCalls / 20,
                                            [](auto& client) { client.listBundles(); });
}

void ListChannels20kSideBySide(benchmark::State& state)
{
    sideBySide(state, 10, 1, [](auto& client) { client.listChannels(); });
}

BENCHMARK(ConsoleListBundles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BareListBundles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ConsoleListChannels20k)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BareListChannels20k)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(ListBundlesSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ListChannels20kSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(UnaryCallbackSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CountedStreamCallbackSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
