// The two bundle views that redo their work on every catalogue notification,
// on 20,000 channels in 500 bundles, with the real widgets:
//
// - the range row, which evaluates its fields, runs the range check and
//   counts the bundle's numbers on every rebuild (keystroke or store
//   notification);
// - the renumber sheet, which plans compact() for its bundle on every store
//   notification.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLANE_DEV_CA=ON
//   ninja -C build-release bundle_sheets_bench
//   QT_QPA_PLATFORM=offscreen build-release/bench/bundle_sheets_bench --benchmark_repetitions=5
//
// Each must stay well under one 60 Hz frame (16.7 ms).
//
// Catalogue: bundles 0 to 498 own 17 numbers each from 1 (1-17, 18-34, ...,
// up to 8483) and hold 39 channels each, the first 17 numbered; bundle 499
// ("Big") is open from 9000 and holds the other 539 channels at every second
// number from 9001, so that numbering it in order changes every one of them.

#include "WidgetBenchMain.h"
#include "console/state/CatalogStore.h"
#include "console/ui/bundles/BundleRangeRow.h"
#include "console/ui/bundles/RenumberActions.h"
#include "core/Async.h"
#include "kit/Navigator.h"
#include "kit/Sheet.h"
#include "kit/Text.h"
#include "kit/Theme.h"
#include "support/FakeConsoleApi.h"
#include "support/Wait.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace quillane;
using quillane::test::FakeCall;
using quillane::test::FakeConsoleApi;

namespace {

constexpr int channelCount = 20000;
constexpr int bundleCount = 500;
constexpr int smallRange = 17;
constexpr int perSmallBundle = 39;

// "b12": built by appending, which GCC 12 does not misread at -O3.
std::string numbered(std::string prefix, int number)
{
    prefix += std::to_string(number);
    return prefix;
}

cv1::Bundle makeBundle(int index)
{
    cv1::Bundle b;
    b.set_id(numbered("b", index));
    b.set_version(1);
    if (index == bundleCount - 1) {
        b.set_label("Big");
        b.set_lcn_start(9000);
        b.set_lcn_end(0);
    } else {
        b.set_label(numbered("Bundle ", index));
        b.set_lcn_start(1 + index * smallRange);
        b.set_lcn_end(index * smallRange + smallRange);
    }
    return b;
}

struct Catalogue {
    cv1::ListChannelsResponse channels;
    cv1::ListBundlesResponse bundles;
};

const Catalogue& catalogue()
{
    static const Catalogue made = [] {
        Catalogue c;
        for (int i = 0; i < bundleCount; ++i)
            *c.bundles.add_bundles() = makeBundle(i);
        const int small = (bundleCount - 1) * perSmallBundle;
        for (int i = 0; i < channelCount; ++i) {
            cv1::Channel* channel = c.channels.add_channels();
            channel->set_id(numbered("ch-", i));
            channel->set_version(1);
            channel->mutable_profile()->set_display_name(numbered("Channel ", i));
            if (i < small) {
                const int bundle = i / perSmallBundle;
                const int slot = i % perSmallBundle;
                channel->set_bundle_id(numbered("b", bundle));
                channel->set_lcn(slot < smallRange ? 1 + bundle * smallRange + slot : 0);
            } else {
                channel->set_bundle_id(numbered("b", bundleCount - 1));
                channel->set_lcn(9001 + 2 * (i - small));
            }
        }
        return c;
    }();
    return made;
}

// A store loaded with the catalogue, on a fake that answers at once.
struct LoadedStore {
    FakeConsoleApi api;
    CatalogStore store{api};

    LoadedStore()
    {
        api.setResponder([](FakeCall& call) {
            if (call.operation() == "listChannels")
                call.reply(catalogue().channels);
            else if (call.operation() == "listBundles")
                call.reply(catalogue().bundles);
            else
                call.reply();
        });
        test::await(store.reloadAll(), 60000);
    }
};

// Notifies the store's views once (setFilters always notifies).
void notify(CatalogStore& store)
{
    store.setFilters({.unbundledOnly = false});
}

// The range row of a small bundle while its start is being changed with the
// channels moving along: the check accepts after all its passes.
void BM_RangeRowRebuild(benchmark::State& state)
{
    LoadedStore loaded;
    const cv1::Bundle bundle = *loaded.store.bundleById("b10");
    VelmoraTheme scope;
    auto* row = new BundleRangeRow(&loaded.store, {.bundle = bundle, .canEdit = true}, &scope);
    // 171-187 to 8600-8616: clear of every range and number.
    row->findChild<VelmoraTextField*>("range-start-b10")->config().controller->setText("8600");
    notify(loaded.store);
    if (!row->preview().text.startsWith("17 channels move")) {
        state.SkipWithError(row->preview().text.toStdString().c_str());
        return;
    }
    for (auto _ : state)
        notify(loaded.store);
}

// The renumber sheet of the open bundle: every notification plans compact()
// for its 539 channels, all of which change.
void BM_RenumberSheetRebuild(benchmark::State& state)
{
    LoadedStore loaded;
    const cv1::Bundle big = *loaded.store.bundleById("b499");
    VelmoraTheme scope;
    auto* navigator = new VelmoraNavigator;
    navigator->setHome(new QWidget);
    scope.setChild(navigator);
    scope.resize(900, 700);
    VelmoraRoute::setTransitionOverride(0);
    detach(showRenumberInOrder(navigator->home(), &loaded.store, big));
    auto* count = navigator->findChild<VelmoraLabel*>("renumber-count");
    if (!count || count->text() != "539 channels will change number") {
        state.SkipWithError(count ? count->text().toStdString().c_str() : "no sheet");
        return;
    }
    for (auto _ : state)
        notify(loaded.store);
    navigator->top()->close();
}

} // namespace

BENCHMARK(BM_RangeRowRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenumberSheetRebuild)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return quillane::bench::runWidgetBenchmarks(argc, argv);
}
