// Cost of the console client over loopback TLS, next to a bare gRPC client
// (blocking stub) on the same server:
//  - 2,000 sequential listBundles calls: mean and p99 latency per call; the
//    console's (and the reference clients' below) awaited one after another
//    in one event loop, as the application calls, each until the awaiting
//    coroutine has the reply;
//  - one listChannels of 20,000 realistic channels, from the request to the
//    decoded list on the main thread;
//  - both again side by side, in alternating rounds, with the ratio of the
//    medians (the figure to quote on a shared, noisy machine); the bare
//    client then runs in a process of its own (console_api_bare_client), as
//    a reference client elsewhere would: in this process, the console's
//    threads would poll for it too and slow it down (measured as well);
//  - for reference, side by side with the bare client in the same way: the
//    library's callback API with the console's hand-over to the main thread
//    but without its call layer, reading the reply as a unary call and as a
//    stream whose messages are counted (as the console must, to fail a
//    second reply at once); and the console's own call for one reply
//    without the client's coroutines above it;
//  - the console's client side by side with that unary call, whose ratio
//    is the figure for a client that never waits on the main thread: with
//    the unary call in a process of its own (the bare client's program),
//    and in this process, where the library's callback threads and the
//    console's call thread poll for each other's calls.
// The side-by-side cases run twice: with the server in this process, where
// it shares the library's callback threads with the clients, and with the
// same server in a process of its own (console_api_server, started from the
// build tree for the run), as a server on another machine would be.
// Every client also reports the processor time and the context switches of
// its process per call: each hand-over between threads costs both.
// Run from a Release build: console_api_bench

#include "AwaitedCalls.h"
#include "BareClient.h"
#include "CallTimings.h"
#include "ConsoleApiReplies.h"
#include "PeerProcesses.h"

#include "console/api/GrpcConsoleApi.h"
#include "rpc/RpcCall.h"
#include "rpc/RpcMethods.h"

#include "support/TestConsoleServer.h"
#include "support/TestPki.h"

#include "velmora/console/v1/services.grpc.pb.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <grpcpp/client_context.h>
#include <grpcpp/impl/rpc_method.h>
#include <grpcpp/support/client_callback.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quillane;
using bench::addUsage;
using bench::bareChannel;
using bench::catalogueChannels;
using bench::Clock;
using bench::Ended;
using bench::prepareCall;
using bench::run;
using bench::since;
using bench::timeAwaited;
using bench::timeCalls;
using bench::Timings;
using bench::warmUp;

constexpr int sequentialCalls = 2000;

// The server in this process.
struct Bench {
    test::TestConsoleServer server;
    size_t catalogueBytes = bench::scriptReplies(server);
};

Bench& inProcess()
{
    static Bench instance;
    return instance;
}

// The same server in a process of its own, started on first use and
// stopped by main().
std::optional<bench::ServerProcess>& separateProcess()
{
    static std::optional<bench::ServerProcess> instance;
    return instance;
}

enum class Server { inProcess, separateProcess };

Endpoint endpointOf(Server server)
{
    if (server == Server::inProcess)
        return inProcess().server.endpoint();
    auto& process = separateProcess();
    if (!process)
        process.emplace(QStringLiteral(CONSOLE_API_SERVER_EXE), test::TestConsoleServer::tlsName);
    return process->endpoint();
}

// Percentiles of one client's calls and its costs per call, as counters
// named `prefix`mean_us etc.
double report(benchmark::State& state, Timings timings, const std::string& prefix = "")
{
    std::vector<double>& micros = timings.micros;
    std::sort(micros.begin(), micros.end());
    const double calls = double(micros.size());
    const double mean = std::accumulate(micros.begin(), micros.end(), 0.0) / calls;
    const double p50 = micros[micros.size() / 2];
    state.counters[prefix + "mean_us"] = mean;
    state.counters[prefix + "p50_us"] = p50;
    state.counters[prefix + "p99_us"] = micros[size_t(calls * 0.99)];
    state.counters[prefix + "calls"] = calls;
    state.counters[prefix + "cpu_us"] = timings.cpuMicros / calls;
    state.counters[prefix + "switches"] = timings.switches / calls;
    return p50;
}

// The console client, connected before the first timed call.
struct ConsoleClient {
    GrpcConsoleApi api;

    explicit ConsoleClient(const Endpoint& endpoint) : api(test::TestPki::shared().caPem(), endpoint, [] {})
    {
        api.setToken("bench-token");
        run(api.listBundles());
    }
    ~ConsoleClient() { run(api.close()); }

    // As the application calls: one after another, awaited by a coroutine
    // in the one event loop, each timed until the coroutine has the reply.
    void timeListBundles(int calls, Timings& timings)
    {
        addUsage(timings, [&] {
            run([&]() -> QCoro::Task<> {
                for (int i = 0; i < calls; ++i) {
                    const auto start = Clock::now();
                    benchmark::DoNotOptimize(co_await api.listBundles());
                    timings.micros.push_back(since(start));
                }
            }());
        });
    }
    void listChannels()
    {
        if (run(api.listChannels(cv1::ListChannelsRequest())).channels_size() != catalogueChannels)
            std::abort();
    }
};

// The channel of the reference clients: the bare client's.
std::shared_ptr<grpc::Channel> referenceChannel(const Endpoint& endpoint)
{
    return bareChannel(endpoint, test::TestPki::shared().caPem());
}

// The reply read as a stream whose messages are counted: completions for
// the headers and the message, then for the end of the stream and the
// status. Holds itself until the library is done with it.
class CountedReader final : public grpc::ClientReadReactor<grpc::ByteBuffer> {
public:
    static void start(grpc::Channel& channel, Ended ended)
    {
        auto reader = std::shared_ptr<CountedReader>(new CountedReader(std::move(ended)));
        reader->m_self = reader;
        prepareCall(reader->m_context);
        reader->m_request = rpc::encode(cv1::ListBundlesRequest());
        grpc::internal::ClientCallbackReaderFactory<grpc::ByteBuffer>::Create(
            &channel,
            grpc::internal::RpcMethod(rpc::console::listBundles.path, grpc::internal::RpcMethod::SERVER_STREAMING),
            &reader->m_context, &reader->m_request, reader.get());
        reader->StartRead(&reader->m_incoming);
        reader->StartCall();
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
        // The library does not touch the reader after this.
        auto self = std::move(m_self);
        m_ended->post(true);
    }

private:
    explicit CountedReader(Ended ended) : m_ended(std::move(ended)) {}

    Ended m_ended;
    std::shared_ptr<CountedReader> m_self;
    grpc::ClientContext m_context;
    grpc::ByteBuffer m_request;
    grpc::ByteBuffer m_incoming;
    cv1::ListBundlesResponse m_reply;
    int m_messages = 0;
};

class CountedStreamCallbackClient {
public:
    explicit CountedStreamCallbackClient(const Endpoint& endpoint) : m_channel(referenceChannel(endpoint))
    {
        warmUp(*this);
    }

    void start(const Ended& ended) { CountedReader::start(*m_channel, ended); }

private:
    std::shared_ptr<grpc::Channel> m_channel;
};

// The console's call for one reply (its counted reads, the decoding and the end
// on the main thread) without the client's coroutines above it.
class OneReplyCallClient {
public:
    explicit OneReplyCallClient(const Endpoint& endpoint) : m_channel(referenceChannel(endpoint)) { warmUp(*this); }

    void start(const Ended& ended)
    {
        rpc::CallOptions options;
        options.timeout = std::chrono::seconds(20);
        options.metadata.emplace_back("authorization", "Bearer bench-token");
        auto reply = std::make_shared<cv1::ListBundlesResponse>();
        rpc::StreamHandlers handlers;
        handlers.onMessage = [reply](grpc::ByteBuffer& bytes) {
            return rpc::decodeInto(bytes, *reply) ? grpc::Status::OK : rpc::unreadableReply();
        };
        handlers.onDone = [ended](grpc::Status status, int messages) -> std::function<void()> {
            if (!status.ok() || messages != 1)
                std::abort();
            // Runs on the main thread already.
            return [ended] { ended->deliver(true); };
        };
        std::vector<grpc::ByteBuffer> requests;
        requests.push_back(rpc::encode(cv1::ListBundlesRequest()));
        rpc::startStream(m_channel, rpc::console::listBundles.path, std::move(requests), options, std::move(handlers));
    }

private:
    std::shared_ptr<grpc::Channel> m_channel;
};

// The bare client in this process.
struct BareHere : bench::BareClient {
    explicit BareHere(const Endpoint& endpoint) : BareClient(endpoint, test::TestPki::shared().caPem()) {}
};

// The bare client in a process of its own.
struct BareElsewhere : bench::BareClientProcess {
    explicit BareElsewhere(const Endpoint& endpoint)
        : BareClientProcess(QStringLiteral(CONSOLE_API_BARE_CLIENT_EXE), endpoint)
    {
    }
};

// The library's callback unary call, awaited as the console's calls are, in
// this process: the library's callback threads then poll for the console's
// calls too, and the console's thread for its calls.
struct UnaryCallbackHere : bench::UnaryCallbackClient {
    explicit UnaryCallbackHere(const Endpoint& endpoint) : UnaryCallbackClient(referenceChannel(endpoint)) {}
};

// The same in a process of its own (the bare client's program), with no
// thread of the console's beside it.
struct UnaryCallbackElsewhere : BareElsewhere {
    using BareElsewhere::BareElsewhere;
};

// `calls` calls of one client, one after another, added to `timings`.
template <class Client>
void timeListBundles(Client& client, int calls, Timings& timings)
{
    if constexpr (requires { client.start(Ended()); })
        timeAwaited(client, calls, timings);
    else
        timeCalls(calls, [&] { client.listBundles(); }, timings);
}

void timeListBundles(ConsoleClient& client, int calls, Timings& timings)
{
    client.timeListBundles(calls, timings);
}

void timeListBundles(BareElsewhere& client, int calls, Timings& timings)
{
    client.time("listBundles", calls, timings);
}

void timeListBundles(UnaryCallbackElsewhere& client, int calls, Timings& timings)
{
    client.time("listBundlesAwaited", calls, timings);
}

template <class Client>
void timeListChannels(Client& client, int calls, Timings& timings)
{
    timeCalls(calls, [&] { client.listChannels(); }, timings);
}

void timeListChannels(BareElsewhere& client, int calls, Timings& timings)
{
    client.time("listChannels", calls, timings);
}

constexpr auto listBundlesRound = [](auto& client, int calls, Timings& timings) {
    timeListBundles(client, calls, timings);
};

constexpr auto listChannelsRound = [](auto& client, int calls, Timings& timings) {
    timeListChannels(client, calls, timings);
};

void ConsoleListBundles(benchmark::State& state)
{
    ConsoleClient client(endpointOf(Server::inProcess));
    Timings timings;
    for (auto _ : state)
        client.timeListBundles(sequentialCalls, timings);
    report(state, std::move(timings));
}

void BareListBundles(benchmark::State& state)
{
    BareHere client(endpointOf(Server::inProcess));
    Timings timings;
    for (auto _ : state)
        timeListBundles(client, sequentialCalls, timings);
    report(state, std::move(timings));
}

void ConsoleListChannels20k(benchmark::State& state)
{
    ConsoleClient client(endpointOf(Server::inProcess));
    Timings timings;
    for (auto _ : state)
        timeListChannels(client, 1, timings);
    report(state, std::move(timings));
    state.counters["reply_MB"] = double(inProcess().catalogueBytes) / 1e6;
}

void BareListChannels20k(benchmark::State& state)
{
    BareHere client(endpointOf(Server::inProcess));
    Timings timings;
    for (auto _ : state)
        timeListChannels(client, 1, timings);
    report(state, std::move(timings));
}

// Two clients in alternating rounds, so that the load of a shared machine
// falls on both alike; ratio_p50 is the first client's median (the
// console's unless another is named) over the bare one's. The bare client
// runs in a process of its own unless another place is named. `timeRound`
// times a number of calls of one client.
template <class Client = ConsoleClient, class Bare = BareElsewhere, class Round>
void sideBySide(benchmark::State& state, Server server, int rounds, int callsPerRound, Round timeRound,
                const std::string& barePrefix = "bare_")
{
    const Endpoint endpoint = endpointOf(server);
    Client console(endpoint);
    Bare bare(endpoint);
    Timings consoleTimings;
    Timings bareTimings;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            timeRound(console, callsPerRound, consoleTimings);
            timeRound(bare, callsPerRound, bareTimings);
        }
    }
    const double consoleP50 = report(state, std::move(consoleTimings), "console_");
    const double bareP50 = report(state, std::move(bareTimings), barePrefix);
    state.counters["ratio_p50"] = consoleP50 / bareP50;
}

void ListBundlesSideBySide(benchmark::State& state, Server server)
{
    sideBySide(state, server, 20, sequentialCalls / 20, listBundlesRound);
}

// The bare client in this process instead, as this benchmark measured it
// before: the console's threads then poll for it too and slow it down,
// which flatters the ratio.
void ListBundlesBareHereSideBySide(benchmark::State& state, Server server)
{
    sideBySide<ConsoleClient, BareHere>(state, server, 20, sequentialCalls / 20, listBundlesRound);
}

void UnaryCallbackSideBySide(benchmark::State& state, Server server)
{
    sideBySide<UnaryCallbackHere>(state, server, 20, sequentialCalls / 20, listBundlesRound);
}

void CountedStreamCallbackSideBySide(benchmark::State& state, Server server)
{
    sideBySide<CountedStreamCallbackClient>(state, server, 20, sequentialCalls / 20, listBundlesRound);
}

// The console's small call over the floor of a client that never waits on
// the main thread: the library's unary call with the same hand-over, each
// client alone in its process, as an application runs.
void ConsoleOverUnaryCallbackSideBySide(benchmark::State& state, Server server)
{
    sideBySide<ConsoleClient, UnaryCallbackElsewhere>(state, server, 20, sequentialCalls / 20, listBundlesRound,
                                                      "unary_");
}

// The same with the unary call in this process, where each client's threads
// also poll for the other's calls.
void ConsoleOverUnaryCallbackHereSideBySide(benchmark::State& state, Server server)
{
    sideBySide<ConsoleClient, UnaryCallbackHere>(state, server, 20, sequentialCalls / 20, listBundlesRound,
                                                 "unary_");
}

void OneReplyCallSideBySide(benchmark::State& state, Server server)
{
    sideBySide<OneReplyCallClient>(state, server, 20, sequentialCalls / 20, listBundlesRound);
}

void ListChannels20kSideBySide(benchmark::State& state, Server server)
{
    sideBySide(state, server, 10, 1, listChannelsRound);
}

// Every case with the server in a process of its own runs first: the server
// in this process, once made, lives until the end, and its callback threads
// then poll for the clients' calls too.
#define SIDE_BY_SIDE(name, label, server) \
    BENCHMARK_CAPTURE(name, label, Server::server)->Iterations(1)->Unit(benchmark::kMillisecond)
#define ALL_SIDE_BY_SIDE(label, server)                                                                            \
    SIDE_BY_SIDE(ListBundlesSideBySide, label, server);                                                             \
    SIDE_BY_SIDE(ListBundlesBareHereSideBySide, label, server);                                                     \
    SIDE_BY_SIDE(ListChannels20kSideBySide, label, server);                                                         \
    SIDE_BY_SIDE(UnaryCallbackSideBySide, label, server);                                                           \
    SIDE_BY_SIDE(CountedStreamCallbackSideBySide, label, server);                                                   \
    SIDE_BY_SIDE(OneReplyCallSideBySide, label, server);                                                            \
    SIDE_BY_SIDE(ConsoleOverUnaryCallbackSideBySide, label, server);                                                \
    SIDE_BY_SIDE(ConsoleOverUnaryCallbackHereSideBySide, label, server)

ALL_SIDE_BY_SIDE(separate_process, separateProcess);
BENCHMARK(ConsoleListBundles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BareListBundles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ConsoleListChannels20k)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BareListChannels20k)->Iterations(10)->Unit(benchmark::kMillisecond);
ALL_SIDE_BY_SIDE(in_process, inProcess);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    separateProcess().reset();
    return 0;
}
