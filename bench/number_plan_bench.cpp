// Number plan on a large catalogue: the range check that runs on every
// keystroke of the range row, and the renumber plan of a large bundle.
//
// Catalogue: n channels in 500 bundles, at three sizes to show how the times
// grow. Bundle 0 ("Big", 1 to 999) holds 400 channels at every second number
// from 2; bundles 1 to 499 have 18 numbers each from 1000 up and share the
// other channels round-robin (those past the 18th of a bundle have no
// number). No two channels share a number, so every check runs all its
// passes.

#include "console/state/RangeCheck.h"
#include "console/state/RenumberPlan.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace quillane;

namespace {

constexpr int bundleCount = 500;
constexpr int bigBundleSize = 400;
constexpr int smallRange = 18;

struct Catalogue {
    std::vector<cv1::Bundle> bundles;
    std::shared_ptr<const std::vector<cv1::Channel>> channels;
};

std::string numbered(std::string prefix, int index)
{
    prefix += std::to_string(index);
    return prefix;
}

cv1::Bundle makeBundle(int index, int start, int end)
{
    cv1::Bundle b;
    b.set_id(numbered("b", index));
    b.set_label(index == 0 ? std::string("Big") : numbered("Bundle ", index));
    b.set_lcn_start(start);
    b.set_lcn_end(end);
    return b;
}

cv1::Channel makeChannel(int index, const std::string& bundleId, int lcn)
{
    cv1::Channel c;
    c.set_id(numbered("c", index));
    c.set_bundle_id(bundleId);
    c.set_lcn(lcn);
    c.mutable_profile()->set_display_name(numbered("Channel ", index));
    return c;
}

Catalogue makeCatalogue(int channelCount)
{
    Catalogue catalogue;
    catalogue.bundles.push_back(makeBundle(0, 1, 999));
    for (int i = 1; i < bundleCount; ++i) {
        const int start = 1000 + (i - 1) * smallRange;
        catalogue.bundles.push_back(makeBundle(i, start, start + smallRange - 1));
    }
    std::vector<int> used(bundleCount, 0);
    auto channels = std::make_shared<std::vector<cv1::Channel>>();
    channels->reserve(channelCount);
    for (int i = 0; i < channelCount; ++i) {
        if (i < bigBundleSize) {
            channels->push_back(makeChannel(i, "b0", 2 + 2 * i));
            continue;
        }
        const int b = 1 + (i - bigBundleSize) % (bundleCount - 1);
        const int slot = used[b]++;
        const int lcn = slot < smallRange ? int(catalogue.bundles[b].lcn_start()) + slot : 0;
        channels->push_back(makeChannel(i, catalogue.bundles[b].id(), lcn));
    }
    catalogue.channels = std::move(channels);
    return catalogue;
}

const Catalogue& catalogueOf(int channelCount)
{
    static std::map<int, Catalogue> made;
    auto it = made.find(channelCount);
    if (it == made.end())
        it = made.emplace(channelCount, makeCatalogue(channelCount)).first;
    return it->second;
}

// Moving the big bundle's range up by 100 with its channels: every channel is
// checked for the new range and for collisions, and the check accepts.
void BM_CheckRange(benchmark::State& state)
{
    const Catalogue& catalogue = catalogueOf(int(state.range(0)));
    const cv1::Bundle& big = catalogue.bundles.front();
    for (auto _ : state) {
        RangeCheck check = checkBundleRange(big, catalogue.bundles, *catalogue.channels, 101, 999, true);
        if (check.problem() != RangeProblem::none)
            state.SkipWithError("the check refused the range");
        benchmark::DoNotOptimize(check);
    }
}

void BM_BuildPlan(benchmark::State& state)
{
    const Catalogue& catalogue = catalogueOf(int(state.range(0)));
    for (auto _ : state) {
        RenumberPlan plan(catalogue.channels, catalogue.bundles.front());
        benchmark::DoNotOptimize(plan.channels().data());
    }
}

// Numbering the 400 channels from 1 without gaps changes every number.
void BM_Compact(benchmark::State& state)
{
    const Catalogue& catalogue = catalogueOf(int(state.range(0)));
    const RenumberPlan plan(catalogue.channels, catalogue.bundles.front());
    for (auto _ : state) {
        QList<LcnChange> changes = plan.compact();
        if (changes.size() != bigBundleSize)
            state.SkipWithError("compact changed an unexpected number of channels");
        benchmark::DoNotOptimize(changes);
    }
}

} // namespace

BENCHMARK(BM_CheckRange)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildPlan)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Compact)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
