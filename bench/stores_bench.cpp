// Catalogue store costs on a large catalogue: 20,000 channels, 500 bundles
// and 200 package templates, against a fake API that answers at once.
//
//   ninja -C <release build> stores_bench && <release build>/bench/stores_bench
//
// The channel list's filter runs on every new search text, so it has to
// stay well under one 60 Hz frame (16.7 ms). No operation may copy the whole catalogue for
// each channel it changes.

#include "console/state/CatalogStore.h"
#include "support/FakeConsoleApi.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <string>

using namespace quillane;
using quillane::test::FakeCall;
using quillane::test::FakeConsoleApi;

namespace {

constexpr int channelCount = 20000;
constexpr int bundleCount = 500;
constexpr int packageCount = 200;

// Bundle 0 ("Big") owns 1000-2999 and holds every number but 2998; bundles
// 1 to 498 share 3000-8985 in ranges of 12, each full; bundle 499 is open
// from 9000. The remaining channels are in no bundle and have no number.
struct Catalogue {
    cv1::ListChannelsResponse channels;
    cv1::ListBundlesResponse bundles;
    cv1::ListPackagesResponse packages;
};

cv1::Channel makeChannel(int i)
{
    cv1::Channel c;
    c.set_id("ch-" + std::to_string(i));
    c.set_version(1);
    auto* profile = c.mutable_profile();
    profile->set_display_name("Channel " + std::to_string(i) + (i % 7 == 0 ? " News" : " Entertainment"));
    profile->set_short_name("c" + std::to_string(i));
    profile->mutable_description_short()->set_en("A channel of the line-up, number " + std::to_string(i));
    profile->mutable_description_short()->set_tl("Isang channel, bilang " + std::to_string(i));
    profile->mutable_description_short()->set_ceb("Usa ka channel, numero " + std::to_string(i));
    profile->set_genre(i % 3 ? "general" : "news");
    profile->add_languages("en");
    profile->add_languages("tl");
    profile->set_carriage_class(cv1::CarriageClass(1 + i % 3));
    profile->mutable_content_cost()->set_licensor("Licensor " + std::to_string(i % 40));
    profile->mutable_territory()->add_include_psgc("1300000000");
    c.mutable_technical()->set_encoder_host("enc-" + std::to_string(i % 60) + ".example");
    return c;
}

const Catalogue& catalogue()
{
    static const Catalogue built = [] {
        Catalogue c;
        auto addBundle = [&](int index, int start, int end) {
            cv1::Bundle* b = c.bundles.add_bundles();
            b->set_id("b-" + std::to_string(index));
            b->set_label(index == 0 ? "Big" : "Bundle " + std::to_string(index));
            b->set_version(1);
            b->set_lcn_start(start);
            b->set_lcn_end(end);
        };
        addBundle(0, 1000, 2999);
        for (int i = 1; i < bundleCount - 1; ++i)
            addBundle(i, 3000 + (i - 1) * 12, 3000 + (i - 1) * 12 + 11);
        addBundle(bundleCount - 1, 9000, 0);

        int next = 0;
        for (int lcn = 1000; lcn <= 2999; ++lcn) {
            if (lcn == 2998)
                continue;
            cv1::Channel ch = makeChannel(next++);
            ch.set_bundle_id("b-0");
            ch.set_lcn(lcn);
            *c.channels.add_channels() = std::move(ch);
        }
        for (int i = 1; i < bundleCount - 1; ++i) {
            for (int k = 0; k < 12; ++k) {
                cv1::Channel ch = makeChannel(next++);
                ch.set_bundle_id("b-" + std::to_string(i));
                ch.set_lcn(3000 + (i - 1) * 12 + k);
                *c.channels.add_channels() = std::move(ch);
            }
        }
        for (int lcn = 9000; lcn < 9400; lcn += 2) { // every other number of the open bundle
            cv1::Channel ch = makeChannel(next++);
            ch.set_bundle_id("b-" + std::to_string(bundleCount - 1));
            ch.set_lcn(lcn);
            *c.channels.add_channels() = std::move(ch);
        }
        while (next < channelCount)
            *c.channels.add_channels() = makeChannel(next++);

        for (int i = 0; i < packageCount; ++i) {
            cv1::PackageTemplate* p = c.packages.add_packages();
            p->set_id("p-" + std::to_string(i));
            p->set_label("Package " + std::to_string(i));
            for (int k = 0; k < 5; ++k)
                p->add_bundle_ids("b-" + std::to_string((i * 5 + k) % bundleCount));
        }
        return c;
    }();
    return built;
}

// Answers every catalogue call at once, as a server on the same machine
// would, so that only the store's own work is left to measure.
void answerAtOnce(FakeConsoleApi& api)
{
    api.setResponder([](FakeCall& call) {
        const QString& op = call.operation();
        if (op == "listChannels") {
            call.reply(catalogue().channels);
        } else if (op == "listBundles") {
            call.reply(catalogue().bundles);
        } else if (op == "listPackages") {
            call.reply(catalogue().packages);
        } else if (op == "assignChannel") {
            const auto& request = call.requestAs<cv1::AssignChannelRequest>();
            cv1::Channel assigned = makeChannel(0);
            assigned.set_id(request.channel_id());
            assigned.set_bundle_id(request.bundle_id());
            assigned.set_lcn(request.lcn());
            assigned.set_version(request.expected_version() + 1);
            call.reply(std::move(assigned));
        } else if (op == "getChannel") {
            cv1::Channel fetched = makeChannel(1);
            fetched.set_id(call.requestAs<cv1::GetChannelRequest>().id());
            call.reply(std::move(fetched));
        } else {
            call.reply();
        }
    });
}

struct LoadedStore {
    FakeConsoleApi api;
    CatalogStore store{api};

    LoadedStore()
    {
        answerAtOnce(api);
        auto loading = store.reloadAll();
        if (!store.loaded() || store.channels()->size() != size_t(channelCount))
            qFatal("the catalogue did not load");
        api.forgetFinished();
    }
};

LoadedStore& loaded()
{
    static LoadedStore instance;
    return instance;
}

// The filter pass itself, as the store runs it when its answers for the
// list hold nothing these filters narrow: the store keeps its last answers,
// so timing filtered() again with the same filters would time a cached read.
size_t filterPass(benchmark::State& state, const ChannelFilters& filters)
{
    const std::vector<cv1::Channel>& list = *loaded().store.channels();
    const ChannelSearchIndex index(list); // made once per list by the store
    size_t shown = 0;
    for (auto _ : state) {
        std::vector<quint32> positions = matchingPositions(list, index, filters);
        shown = positions.size();
        benchmark::DoNotOptimize(positions.data());
    }
    return shown;
}

void BM_FilteredSearch(benchmark::State& state, const char* text)
{
    ChannelFilters filters;
    filters.text = QString::fromUtf8(text);
    state.counters["rows"] = double(filterPass(state, filters));
}
BENCHMARK_CAPTURE(BM_FilteredSearch, no_text, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FilteredSearch, news, "  NEWS ")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FilteredSearch, one_id, "ch-19999")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FilteredSearch, no_match, "zzzz")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FilteredSearch, non_ascii, "ñ")->Unit(benchmark::kMicrosecond);

void BM_FilteredByCarriageAndBundle(benchmark::State& state)
{
    ChannelFilters filters;
    filters.carriage = cv1::CARRIAGE_CLASS_PAY;
    filters.bundle = QStringLiteral("b-0");
    state.counters["rows"] = double(filterPass(state, filters));
}
BENCHMARK(BM_FilteredByCarriageAndBundle)->Unit(benchmark::kMicrosecond);

// A read of the list with filters unchanged: the store's kept answer.
void BM_FilteredReadAgain(benchmark::State& state)
{
    CatalogStore& store = loaded().store;
    store.setFilters({.text = QStringLiteral("  NEWS ")});
    for (auto _ : state)
        benchmark::DoNotOptimize(store.filtered().size());
    store.setFilters({.text = QString()});
}
BENCHMARK(BM_FilteredReadAgain)->Unit(benchmark::kMicrosecond);

void BM_NextFreeLcnInA2000NumberBundle(benchmark::State& state)
{
    CatalogStore& store = loaded().store;
    const cv1::Bundle big = *store.bundleById("b-0");
    std::optional<qint64> found;
    for (auto _ : state) {
        found = store.nextFreeLcn(big);
        benchmark::DoNotOptimize(found);
    }
    if (found != 2998)
        state.SkipWithError("wrong free number");
}
BENCHMARK(BM_NextFreeLcnInA2000NumberBundle)->Unit(benchmark::kMicrosecond);

// The 500 channels in no bundle that go into the open bundle.
std::vector<cv1::Channel> movingChannels()
{
    const auto& all = *loaded().store.channels();
    return {all.end() - 500, all.end()};
}

void BM_AssignManyPlanning500(benchmark::State& state)
{
    CatalogStore& store = loaded().store;
    const std::vector<cv1::Channel> moving = movingChannels();
    const cv1::Bundle open = *store.bundleById("b-" + QString::number(bundleCount - 1));
    for (auto _ : state) {
        AssignmentPlan plan = planAssignments(*store.channels(), moving, open, std::nullopt);
        benchmark::DoNotOptimize(plan.numbers.data());
    }
}
BENCHMARK(BM_AssignManyPlanning500)->Unit(benchmark::kMicrosecond);

// The whole operation: 500 assignments, each followed by a reload of the 500
// bundles, every answer arriving at once.
void BM_AssignMany500(benchmark::State& state)
{
    LoadedStore& s = loaded();
    const std::vector<cv1::Channel> moving = movingChannels();
    const cv1::Bundle open = *s.store.bundleById("b-" + QString::number(bundleCount - 1));
    for (auto _ : state) {
        auto running = s.store.assignMany(moving, open);
        state.PauseTiming();
        if (s.api.count("assignChannel") != 500)
            state.SkipWithError("not every channel was assigned");
        s.api.forgetFinished();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AssignMany500)->Unit(benchmark::kMillisecond);

// Putting one changed channel in place, with nobody else holding the list
// (it is edited where it is) and while a reader holds it (copied once).
void BM_PutOneChannel(benchmark::State& state)
{
    LoadedStore& s = loaded();
    const bool readerHoldsList = state.range(0) != 0;
    const cv1::Channel some = (*s.store.channels())[12345];
    for (auto _ : state) {
        ChannelList held = readerHoldsList ? s.store.channels() : nullptr;
        auto refreshing = s.store.reloadChannel(qs(some.id()));
        state.PauseTiming();
        held.reset();
        s.api.forgetFinished();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PutOneChannel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReloadAllWithSnapshotReplacement(benchmark::State& state)
{
    FakeConsoleApi api;
    CatalogStore store(api);
    // The replies are copied outside the measured time; the store then moves
    // the messages into its new lists and drops the old ones.
    api.setResponder([&state](FakeCall& call) {
        state.PauseTiming();
        if (call.operation() == "listChannels")
            call.reply(cv1::ListChannelsResponse(catalogue().channels));
        else if (call.operation() == "listBundles")
            call.reply(cv1::ListBundlesResponse(catalogue().bundles));
        else
            call.reply(cv1::ListPackagesResponse(catalogue().packages));
        state.ResumeTiming();
    });
    for (auto _ : state) {
        auto loading = store.reloadAll({.quiet = true});
        state.PauseTiming();
        api.forgetFinished();
        state.ResumeTiming();
    }
    if (store.channels()->size() != size_t(channelCount))
        state.SkipWithError("not loaded");
}
BENCHMARK(BM_ReloadAllWithSnapshotReplacement)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
