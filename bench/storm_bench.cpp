// A storm of change events against a catalogue of 20,000 channels (about
// 1.3 KB each on the wire) in 500 bundles, measured from outside with the
// console's own Workspace, stores and watcher:
//  - reloads per object type during and after 10,000 change events spread
//    over one second across every object type, next to the number of
//    gathering windows;
//  - the worst lateness of a 1 ms timer on the event loop during the storm
//    and after it, until the reloads have settled;
//  - the main-thread cost of applying one channel list alone;
//  - the resident set size (RSS) of a bare process holding the server's
//    data, after the first load and after 5 and 20 more channel-list reloads.
//
// Two clients: the fake client, answering with the encoded catalogue decoded
// on a worker thread (as gRPC decodes on its own threads), and the real
// GrpcConsoleApi against the TLS test server on 127.0.0.1, which runs in a
// child process ("grpc"; the console's server is another machine) or, to
// see what sharing the process with it costs, in this one ("grpc-inprocess").
//
//   storm_bench [--client fake|grpc|grpc-inprocess|both] [--runs 5]
//
// Each run is a process of its own (RSS is per process); the summary gives
// the median of the runs. Run from a Release build.

#include "console/api/GrpcConsoleApi.h"
#include "console/state/Workspace.h"
#include "rpc/RpcMethods.h"

#include "support/FakeConsoleApi.h"
#include "support/TestConsoleServer.h"
#include "support/TestPki.h"

#include "BenchCatalogue.h"
#include "PeerProcesses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>
#include <vector>

using namespace quillane;
using namespace std::chrono_literals;

namespace {

using bench::bundleCount;
constexpr int packageCount = 200;
constexpr int stormEvents = 10000;
constexpr int stormMs = 1000;
constexpr int fewReloads = 5;
constexpr int extraReloads = 20;
const QStringList objectTypes = {"channel", "bundle", "package", "export", "export_request", "user"};
const QStringList listOperations = {"listChannels", "listBundles", "listPackages", "listExports",
                                    "listExportRequests", "listUsers", "listAudit"};

// --- the catalogue ----------------------------------------------------------------

// What the server answers, encoded once.
struct ServerData {
    std::string channels, bundles, packages, exports, requests, audit, users, validation;
    size_t wireBytes = 0; // of the channel list

    ServerData()
    {
        channels = bench::channelListBytes();
        wireBytes = channels.size();

        cv1::ListBundlesResponse bundleList;
        for (int k = 0; k < bundleCount; ++k) {
            cv1::Bundle* b = bundleList.add_bundles();
            b->set_id("b-" + std::to_string(k));
            b->set_version(3);
            b->set_label("Bundle " + std::to_string(k));
            b->set_kind(cv1::BundleKind(1 + k % 3));
            b->set_lcn_start(100 * (k + 1));
            b->set_lcn_end(100 * (k + 1) + 99);
            b->set_price_centavos(12900 + k);
            b->set_channel_count(40);
            b->set_updated_by("ana");
        }
        bundles = bundleList.SerializeAsString();

        cv1::ListPackagesResponse packageList;
        for (int k = 0; k < packageCount; ++k) {
            cv1::PackageTemplate* p = packageList.add_packages();
            p->set_id("p-" + std::to_string(k));
            p->set_label("Package " + std::to_string(k));
            for (int j = 0; j < 5; ++j)
                p->add_bundle_ids("b-" + std::to_string((k * 5 + j) % bundleCount));
        }
        packages = packageList.SerializeAsString();

        cv1::ListExportsResponse exportList;
        for (int k = 0; k < 50; ++k)
            exportList.add_exports()->set_id("exp-" + std::to_string(k));
        exports = exportList.SerializeAsString();
        cv1::ListExportRequestsResponse requestList;
        requestList.add_requests()->set_id("req-1");
        requests = requestList.SerializeAsString();
        cv1::ListAuditResponse auditList;
        for (int k = 0; k < 100; ++k)
            auditList.add_entries()->set_seq(k + 1);
        audit = auditList.SerializeAsString();
        cv1::ListUsersResponse userList;
        for (int k = 0; k < 30; ++k)
            userList.add_users()->set_username("user-" + std::to_string(k));
        users = userList.SerializeAsString();
        validation = cv1::ValidateResponse().SerializeAsString();
    }

    // The encoded reply of a list operation; null for any other.
    const std::string* replyOf(const QString& operation) const
    {
        static const std::map<QString, std::string ServerData::*> byOperation = {
            {"listChannels", &ServerData::channels}, {"listBundles", &ServerData::bundles},
            {"listPackages", &ServerData::packages}, {"listExports", &ServerData::exports},
            {"listExportRequests", &ServerData::requests}, {"listAudit", &ServerData::audit},
            {"listUsers", &ServerData::users}, {"validate", &ServerData::validation}};
        const auto it = byOperation.find(operation);
        return it == byOperation.end() ? nullptr : &(this->*(it->second));
    }
};

size_t residentBytes()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return read == 2 ? resident * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

// Gives what the process has freed back to the system now, with either
// allocator: glibc's trim, or a purge of every jemalloc arena (which would
// otherwise keep it for its decay time).
void returnFreedMemory()
{
    malloc_trim(0);
    using Mallctl = int (*)(const char*, void*, size_t*, void*, size_t);
    if (auto mallctl = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl")))
        mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0); // 4096: every arena
}

// --- measuring the event loop -------------------------------------------------------

// A 1 ms timer; its lateness is how long the event loop was kept from it.
class LatenessProbe {
public:
    LatenessProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_worst = std::max(m_worst, double(now - m_last) / 1e6 - 1.0);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    // The worst lateness since the last reset, in milliseconds.
    double worst() const { return m_worst; }
    void reset() { m_worst = 0; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    double m_worst = 0;
};

// Qt timers, counting the gathering windows (every wait the workspace starts).
class CountingTimers : public TimerSource {
public:
    std::unique_ptr<OneShot> start(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        if (delay == 200ms)
            ++windows;
        return TimerSource::qt().start(delay, std::move(action));
    }
    int windows = 0;
};

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

template <class Condition>
bool spinUntil(Condition condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// --- the two clients ----------------------------------------------------------------

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::unique_ptr<ConsoleClient> client() = 0;
    // Sends one event on the open change stream.
    virtual void push(const cv1::ChangeEvent& event) = 0;
    virtual bool streamOpen() = 0;
    // List calls made so far, by operation.
    virtual std::map<QString, int> listCalls() = 0;
    // List calls not yet answered.
    virtual int outstanding() = 0;
    // Main-thread time spent handing over the last channel list (fake only).
    virtual std::optional<double> lastChannelHandOverMs() { return std::nullopt; }
    // The longest hand-over of any reply so far (fake only).
    virtual std::optional<double> worstHandOverMs() { return std::nullopt; }
};

// Answers list calls with the encoded data, decoded on a worker thread and
// handed to the main thread, as the real client does.
class FakeBackend : public Backend {
public:
    explicit FakeBackend(const ServerData& data)
        : m_data(data)
    {
        m_pool.setMaxThreadCount(4);
        m_fake->setResponder([this](test::FakeCall& call) { answer(call); });
    }
    ~FakeBackend() override { m_pool.waitForDone(); }

    std::unique_ptr<ConsoleClient> client() override { return m_fake->share(); }
    void push(const cv1::ChangeEvent& event) override { m_fake->watches().back()->push(event); }
    bool streamOpen() override { return !m_fake->watches().empty() && m_fake->watches().back()->isOpen(); }
    std::map<QString, int> listCalls() override { return m_calls; }
    int outstanding() override { return m_outstanding; }
    std::optional<double> lastChannelHandOverMs() override { return m_handOverMs; }
    std::optional<double> worstHandOverMs() override { return m_worstHandOverMs; }

private:
    void answer(test::FakeCall& call)
    {
        const QString operation = call.operation();
        const std::string* bytes = m_data.replyOf(operation);
        if (!bytes) {
            call.reply();
            return;
        }
        if (operation != "validate")
            ++m_calls[operation];
        std::shared_ptr<test::FakeCall> held;
        for (const auto& c : m_fake->calls()) {
            if (c.get() == &call)
                held = c;
        }
        ++m_outstanding;
        m_pool.start([this, held, bytes, operation] {
            std::function<void(test::FakeCall&)> deliver = decode(operation, *bytes);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, held, deliver, operation] {
                    --m_outstanding;
                    QElapsedTimer t;
                    t.start();
                    deliver(*held);
                    const double ms = double(t.nsecsElapsed()) / 1e6;
                    if (operation == "listChannels")
                        m_handOverMs = ms;
                    m_worstHandOverMs = std::max(m_worstHandOverMs, ms);
                },
                Qt::QueuedConnection);
        });
    }

    // Decodes here; the returned step moves the reply into the call.
    template <class M>
    static std::function<void(test::FakeCall&)> decodeAs(const std::string& bytes)
    {
        auto reply = std::make_shared<M>();
        reply->ParseFromString(bytes);
        return [reply](test::FakeCall& call) { call.reply(std::move(*reply)); };
    }

    static std::function<void(test::FakeCall&)> decode(const QString& operation, const std::string& bytes)
    {
        if (operation == "listChannels")
            return decodeAs<cv1::ListChannelsResponse>(bytes);
        if (operation == "listBundles")
            return decodeAs<cv1::ListBundlesResponse>(bytes);
        if (operation == "listPackages")
            return decodeAs<cv1::ListPackagesResponse>(bytes);
        if (operation == "listExports")
            return decodeAs<cv1::ListExportsResponse>(bytes);
        if (operation == "listExportRequests")
            return decodeAs<cv1::ListExportRequestsResponse>(bytes);
        if (operation == "listAudit")
            return decodeAs<cv1::ListAuditResponse>(bytes);
        if (operation == "listUsers")
            return decodeAs<cv1::ListUsersResponse>(bytes);
        return decodeAs<cv1::ValidateResponse>(bytes);
    }

    const ServerData& m_data;
    std::shared_ptr<test::FakeConsoleApi> m_fake = std::make_shared<test::FakeConsoleApi>();
    QThreadPool m_pool;
    std::map<QString, int> m_calls;
    int m_outstanding = 0;
    std::optional<double> m_handOverMs;
    double m_worstHandOverMs = 0;
};

// Scripts the server's answers: the list calls and the watch, whose events
// the benchmark pushes on `stream`. `arrived` is told the operation of every
// list call ("watch" for the watch) on the server's threads; `arrived` and
// the reply are shared, not copied, while the server's call record is locked.
void scriptServer(test::TestGrpcServer& server, const ServerData& data, std::shared_ptr<test::ServerStream> stream,
                  std::function<void(const QString&)> arrived)
{
    namespace methods = rpc::console;
    auto notify = std::make_shared<const std::function<void(const QString&)>>(std::move(arrived));
    const auto serve = [&](const char* path, const QString& operation, test::ScriptedReply scripted) {
        auto reply = std::make_shared<const test::ScriptedReply>(std::move(scripted));
        server.handle(path, [reply, notify, operation](const test::RecordedCall&) {
            (*notify)(operation);
            return *reply;
        });
    };
    const std::pair<const char*, const char*> answered[] = {
        {"listChannels", methods::listChannels.path},
        {"listBundles", methods::listBundles.path},
        {"listPackages", methods::listPackages.path},
        {"listExports", methods::listExports.path},
        {"listExportRequests", methods::listExportRequests.path},
        {"listUsers", methods::listUsers.path},
        {"listAudit", methods::listAudit.path},
        {"validate", methods::validate.path}};
    for (const auto& [operation, path] : answered)
        serve(path, operation, test::ScriptedReply::withRaw(*data.replyOf(operation)));
    serve(methods::watch.path, "watch", test::ScriptedReply::streaming(std::move(stream)));
}

// The real client against the test server in this process: the server's
// threads share the process (its allocator, its page faults) with the console.
class InProcessGrpcBackend : public Backend {
public:
    explicit InProcessGrpcBackend(const ServerData& data)
    {
        for (const QString& operation : listOperations)
            m_counts[operation] = std::make_unique<std::atomic<int>>(0);
        scriptServer(m_server, data, m_stream, [this](const QString& operation) {
            const auto it = m_counts.find(operation);
            if (it != m_counts.end())
                ++*it->second;
        });
    }

    std::unique_ptr<ConsoleClient> client() override { return consoleClient(m_server.endpoint()); }
    void push(const cv1::ChangeEvent& event) override { m_stream->push(event); }
    bool streamOpen() override { return m_stream->waitUntilOpen(0); }
    std::map<QString, int> listCalls() override
    {
        std::map<QString, int> counts;
        for (const auto& [operation, count] : m_counts)
            counts[operation] = count->load();
        return counts;
    }
    int outstanding() override { return 0; }

    static std::unique_ptr<ConsoleClient> consoleClient(const Endpoint& endpoint)
    {
        auto api = std::make_unique<GrpcConsoleApi>(test::TestPki::shared().caPem(), endpoint, [] {});
        api->setToken("bench-token");
        return api;
    }

private:
    test::TestConsoleServer m_server;
    std::shared_ptr<test::ServerStream> m_stream = std::make_shared<test::ServerStream>();
    std::map<QString, std::unique_ptr<std::atomic<int>>> m_counts;
};

// The real client against the test server in a child process (serve()), as
// the console's server is another machine: only the console runs here.
class ChildGrpcBackend : public Backend {
public:
    ChildGrpcBackend()
        : m_server(QCoreApplication::applicationFilePath(), test::TestConsoleServer::tlsName, {"--serve"})
    {
        m_server.onLine([this](const QByteArray& line) {
            if (!line.startsWith("call "))
                return;
            const QString operation = QString::fromUtf8(line.mid(5));
            if (operation == "watch")
                m_open = true;
            else if (listOperations.contains(operation))
                ++m_calls[operation];
        });
    }

    std::unique_ptr<ConsoleClient> client() override
    {
        return InProcessGrpcBackend::consoleClient(m_server.endpoint());
    }
    void push(const cv1::ChangeEvent& event) override
    {
        m_server.send("event " + QByteArray::fromStdString(event.SerializeAsString()).toBase64());
    }
    bool streamOpen() override { return m_open; }
    std::map<QString, int> listCalls() override { return m_calls; }
    int outstanding() override { return 0; }

private:
    bench::ServerProcess m_server;
    bool m_open = false;
    std::map<QString, int> m_calls;
};

// storm_bench --serve CERTIFICATE KEY: the test server of the real client in
// a process of its own. Prints "storm_server ready <port>", then "call
// <operation>" as each call arrives; sends every "event <base64>" line of its
// input on the watch; ends when its input ends.
int serve(const QStringList& args)
{
    const auto readAll = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const test::PemPair certificate{readAll(args.value(2)), readAll(args.value(3))};
    if (certificate.certificatePem.isEmpty() || certificate.privateKeyPem.isEmpty()) {
        std::fprintf(stderr, "storm_bench --serve: cannot read the certificate or its key\n");
        return 2;
    }
    const ServerData data;
    auto stream = std::make_shared<test::ServerStream>();
    test::TestConsoleServer server(certificate);
    std::mutex output;
    scriptServer(server, data, stream, [&output](const QString& operation) {
        std::lock_guard lock(output);
        std::printf("call %s\n", qPrintable(operation));
        std::fflush(stdout);
    });
    {
        std::lock_guard lock(output);
        std::printf("storm_server ready %d\n", server.port());
        std::fflush(stdout);
    }
    for (std::string line; std::getline(std::cin, line);) {
        if (line.rfind("event ", 0) == 0)
            stream->pushRaw(QByteArray::fromBase64(QByteArray::fromStdString(line.substr(6))).toStdString());
    }
    server.shutdown();
    return 0;
}

// --- one run ------------------------------------------------------------------------

struct RunResult {
    std::map<QString, int> reloads; // during and after the storm
    int windows = 0;
    double stormLatenessMs = 0;
    double afterLatenessMs = 0;
    double aloneLatenessMs = 0;
    double aloneHandOverMs = -1; // fake only
    double worstHandOverMs = -1; // fake only: any reply, from the first load to the end of the storm
    double bareMiB = 0, firstLoadMiB = 0, afterFewReloadsMiB = 0, afterReloadsMiB = 0, wireMiB = 0;
};

void sendChange(Backend& backend, const QString& type, int n)
{
    cv1::ChangeEvent event;
    event.set_kind(cv1::CHANGE_EVENT_KIND_UPDATED);
    event.set_object_type(type.toStdString());
    event.set_object_id("obj-" + std::to_string(n));
    backend.push(event);
}

QCoro::Task<> reloadChannelsTimes(CatalogStore& catalog, int times)
{
    for (int i = 0; i < times; ++i)
        co_await catalog.reloadObjectType("channel");
}

RunResult runOnce(const QString& clientKind)
{
    constexpr double mib = 1024.0 * 1024.0;
    RunResult result;
    ServerData data;
    std::unique_ptr<Backend> backend;
    if (clientKind == "grpc")
        backend = std::make_unique<ChildGrpcBackend>();
    else if (clientKind == "grpc-inprocess")
        backend = std::make_unique<InProcessGrpcBackend>(data);
    else
        backend = std::make_unique<FakeBackend>(data);
    result.wireMiB = double(data.wireBytes) / mib;
    // What building the server's data left behind is not the client's.
    returnFreedMemory();
    spin(200);
    result.bareMiB = double(residentBytes()) / mib;

    CountingTimers timers;
    WorkspaceOptions options;
    options.timers = &timers;
    auto workspace = std::make_unique<Workspace>(backend->client(), options);
    CatalogStore& catalog = workspace->catalog();
    // Every list the workspace reloads is open on some screen.
    bool prepared = false;
    [](Workspace& w, bool& done) -> QCoro::Task<> {
        co_await w.publish().validate();
        co_await w.publish().loadRequests();
        co_await w.publish().loadExports();
        co_await w.audit().reload();
        co_await w.users().reload();
        done = true;
    }(*workspace, prepared);
    workspace->start();
    spinUntil([&] { return prepared && backend->streamOpen(); }, 10000);

    cv1::ChangeEvent ready;
    ready.set_kind(cv1::CHANGE_EVENT_KIND_READY);
    backend->push(ready);
    spinUntil([&] { return catalog.loaded(); }, 20000);
    spin(2000);
    result.firstLoadMiB = double(residentBytes()) / mib;
    const std::map<QString, int> before = backend->listCalls();

    // The storm: ten events every millisecond for a second, over every type.
    LatenessProbe probe;
    int sent = 0;
    QTimer storm;
    storm.setTimerType(Qt::PreciseTimer);
    storm.setInterval(1);
    QElapsedTimer stormClock;
    QObject::connect(&storm, &QTimer::timeout, [&] {
        const qint64 due = std::min<qint64>(stormEvents, (stormClock.elapsed() + 1) * stormEvents / stormMs);
        while (sent < due) {
            sendChange(*backend, objectTypes[sent % objectTypes.size()], sent);
            ++sent;
        }
        if (sent >= stormEvents)
            storm.stop();
    });
    stormClock.start();
    storm.start();
    spinUntil([&] { return sent >= stormEvents; }, 10000);
    result.stormLatenessMs = probe.worst();
    probe.reset();
    // After the storm: until the calls have stopped for a while.
    std::map<QString, int> seen = backend->listCalls();
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer limit;
    limit.start();
    while (quiet.elapsed() < 1500 && limit.elapsed() < 60000) {
        spin(100);
        const std::map<QString, int> now = backend->listCalls();
        if (now != seen || backend->outstanding() > 0) {
            seen = now;
            quiet.restart();
        }
    }
    result.afterLatenessMs = probe.worst();
    if (auto worst = backend->worstHandOverMs())
        result.worstHandOverMs = *worst;
    result.windows = timers.windows;
    for (const auto& [operation, count] : seen)
        result.reloads[operation] = count - (before.count(operation) ? before.at(operation) : 0);

    // One channel list alone.
    probe.reset();
    bool alone = false;
    [](CatalogStore& c, bool& done) -> QCoro::Task<> {
        co_await c.reloadObjectType("channel");
        done = true;
    }(catalog, alone);
    spinUntil([&] { return alone; }, 20000);
    spin(100);
    result.aloneLatenessMs = probe.worst();
    if (auto handOver = backend->lastChannelHandOverMs())
        result.aloneHandOverMs = *handOver;

    // Five more reloads, one after the other, then fifteen more. Freed lists
    // go back to the system once reloads have stopped for a second.
    const auto reload = [&](int times) {
        bool reloaded = false;
        [](CatalogStore& c, int n, bool& done) -> QCoro::Task<> {
            co_await reloadChannelsTimes(c, n);
            done = true;
        }(catalog, times, reloaded);
        spinUntil([&] { return reloaded; }, 120000);
        spin(2000);
        return double(residentBytes()) / mib;
    };
    result.afterFewReloadsMiB = reload(fewReloads);
    result.afterReloadsMiB = reload(extraReloads - fewReloads);

    bool disposed = false;
    [](Workspace& w, bool& done) -> QCoro::Task<> {
        co_await w.dispose();
        done = true;
    }(*workspace, disposed);
    spinUntil([&] { return disposed; }, 10000);
    workspace.reset();
    spin(100);
    return result;
}

void printResult(const RunResult& r)
{
    std::printf("RESULT windows=%d storm_late_ms=%.2f after_late_ms=%.2f alone_late_ms=%.2f alone_handover_ms=%.2f "
                "worst_handover_ms=%.2f bare_mib=%.1f first_mib=%.1f after5_mib=%.1f after20_mib=%.1f wire_mib=%.1f",
                r.windows, r.stormLatenessMs, r.afterLatenessMs, r.aloneLatenessMs, r.aloneHandOverMs, r.worstHandOverMs, r.bareMiB,
                r.firstLoadMiB, r.afterFewReloadsMiB, r.afterReloadsMiB, r.wireMiB);
    for (const QString& operation : listOperations)
        std::printf(" %s=%d", qPrintable(operation), r.reloads.count(operation) ? r.reloads.at(operation) : 0);
    std::printf("\n");
    std::fflush(stdout);
}

// --- the runs and their medians -------------------------------------------------

std::map<std::string, double> parseResult(const QString& line)
{
    std::map<std::string, double> values;
    for (const QString& field : line.split(' ', Qt::SkipEmptyParts).mid(1)) {
        const auto parts = field.split('=');
        if (parts.size() == 2)
            values[parts[0].toStdString()] = parts[1].toDouble();
    }
    return values;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void summarise(const QString& client, const std::vector<std::map<std::string, double>>& runs)
{
    std::printf("\n== %s client: medians of %zu runs ==\n", qPrintable(client), runs.size());
    std::vector<std::string> keys;
    for (const auto& [key, value] : runs.front())
        keys.push_back(key);
    for (const std::string& key : keys) {
        std::vector<double> values;
        for (const auto& run : runs)
            values.push_back(run.count(key) ? run.at(key) : 0);
        std::printf("  %-22s %8.2f   (runs:", key.c_str(), median(values));
        for (double v : values)
            std::printf(" %.2f", v);
        std::printf(")\n");
    }
    const double bare = median([&] {
        std::vector<double> v;
        for (const auto& run : runs)
            v.push_back(run.at("bare_mib"));
        return v;
    }());
    const auto pick = [&](const char* key) {
        std::vector<double> v;
        for (const auto& run : runs)
            v.push_back(run.at(key));
        return median(v);
    };
    std::printf("  loaded RSS / (bare + 3 x wire) = %.2f;  RSS after 5 and after 20 reloads / after first load = "
                "%.2f, %.2f\n",
                pick("first_mib") / (bare + 3 * pick("wire_mib")), pick("after5_mib") / pick("first_mib"),
                pick("after20_mib") / pick("first_mib"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.value(1) == "--serve")
        return serve(args);
    QString client = "both";
    int runs = 5;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--client")
            client = args[i + 1];
        else if (args[i] == "--runs")
            runs = args[i + 1].toInt();
    }
    if (args.contains("--one")) {
        printResult(runOnce(client));
        return 0;
    }
    const QStringList clients = client == "both" ? QStringList{"fake", "grpc"} : QStringList{client};
    for (const QString& kind : clients) {
        std::vector<std::map<std::string, double>> results;
        for (int run = 0; run < runs; ++run) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(app.applicationFilePath(), {"--one", "--client", kind});
            child.waitForFinished(-1);
            const QString output = QString::fromUtf8(child.readAllStandardOutput());
            for (const QString& line : output.split('\n')) {
                if (line.startsWith("RESULT")) {
                    std::printf("%s run %d: %s\n", qPrintable(kind), run + 1, qPrintable(line.mid(7)));
                    results.push_back(parseResult(line));
                }
            }
        }
        if (!results.empty())
            summarise(kind, results);
    }
    return 0;
}
