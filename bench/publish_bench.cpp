// The publish screen on the largest publishing data, with the real widgets
// in a 1440 × 900 window:
//
// - the diff of 20,000 changed channels (three fields each) to its first
//   frame, when the Diff tab is chosen and when a new diff arrives while it
//   is shown;
// - the worst frame while that diff is scrolled end to end, a page at a time;
// - opening a group of 5,000 findings on the Validate tab, to its frame.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   ninja -C build-release publish_bench
//   build-release/bench/publish_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
//
// A frame is the window rendered into an image. The first frames may take a
// few 60 Hz frames; every frame after them must stay under 16.7 ms.

#include "WidgetBenchMain.h"
#include "console/state/PublishStore.h"
#include "console/ui/publish/PublishViews.h"
#include "kit/Toggles.h"
#include "kit/Theme.h"
#include "support/FakeConsoleApi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>
#include <string>

using namespace quillane;
using quillane::test::FakeConsoleApi;

namespace {

constexpr int changeCount = 20000;
constexpr int findingCount = 5000;

// "c12": built by appending, which GCC 12 does not misread at -O3.
std::string numbered(std::string prefix, int number)
{
    prefix += std::to_string(number);
    return prefix;
}

cv1::DiffResponse bigDiff(const std::string& tag)
{
    cv1::DiffResponse diff;
    diff.set_diff_hash(tag);
    for (int i = 0; i < changeCount; ++i) {
        auto* change = diff.add_changes();
        change->set_object_type("channel");
        change->set_object_id(numbered("ch-", i));
        change->set_kind(cv1::CHANGE_KIND_CHANGED);
        auto* name = change->add_fields();
        name->set_field("name");
        name->set_before(numbered("Channel ", i));
        name->set_after(numbered("Channel ", i) + " HD");
        auto* lcn = change->add_fields();
        lcn->set_field("lcn");
        lcn->set_before(std::to_string(1000 + i));
        lcn->set_after(std::to_string(3000 + i));
        auto* status = change->add_fields();
        status->set_field("status");
        status->set_before("draft");
        status->set_after("live");
    }
    return diff;
}

cv1::ValidateResponse bigGroup()
{
    cv1::ValidateResponse v;
    v.set_ok(true);
    v.set_warning_count(findingCount);
    for (int i = 0; i < findingCount; ++i) {
        auto* f = v.add_findings();
        f->set_severity(cv1::SEVERITY_WARNING);
        f->set_code("missing-logo");
        f->set_object_type("channel");
        f->set_object_id(numbered("ch-", i));
        f->set_message(numbered("Channel ", i) + " has no logo");
    }
    return v;
}

// The screen in its window, on a store that holds `validation` and `diff`.
struct Bench {
    FakeConsoleApi api;
    PublishStore store{api};
    VelmoraTheme window;
    PublishScreen* screen = nullptr;
    QImage image{1440, 900, QImage::Format_ARGB32_Premultiplied};
    // Started by each notification of the store, before the screen hears it.
    QElapsedTimer notified;

    Bench(const cv1::ValidateResponse& validation, const cv1::DiffResponse& diff)
    {
        QObject::connect(&store, &Observable::changed, &store, [this] { notified.start(); });
        auto loading = store.refreshAll();
        api.next("validate").reply(validation);
        api.next("diff").reply(diff);
        api.next("listExports").reply();
        api.next("listExportRequests").reply();
        screen = new PublishScreen(nullptr, &store, nullptr, nullptr);
        window.setChild(screen);
        window.resize(image.size());
        window.show();
        frame();
    }

    void choose(PublishScreen::Tab tab)
    {
        screen->findChild<VelmoraSegmented<PublishScreen::Tab>*>("publish-tabs")->config().onChanged(tab);
    }

    // Lays out what is pending and renders the window.
    void frame()
    {
        QCoreApplication::sendPostedEvents();
        window.render(&image);
    }

    QScrollBar* diffScrollBar() const
    {
        return screen->tabView()->findChild<QScrollArea*>()->verticalScrollBar();
    }
};

double millis(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_DiffTabToFirstFrame(benchmark::State& state)
{
    Bench bench(bigGroup(), bigDiff("a"));
    for (auto _ : state) {
        bench.choose(PublishScreen::Tab::validate);
        bench.frame();
        QElapsedTimer timer;
        timer.start();
        bench.choose(PublishScreen::Tab::diff);
        bench.frame();
        state.SetIterationTime(millis(timer) / 1e3);
    }
}
BENCHMARK(BM_DiffTabToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NewDiffToFrame(benchmark::State& state)
{
    Bench bench(bigGroup(), bigDiff("a"));
    bench.choose(PublishScreen::Tab::diff);
    bench.frame();
    const cv1::DiffResponse next[] = {bigDiff("b"), bigDiff("c")};
    int round = 0;
    for (auto _ : state) {
        // Timed from the store's notification of the new diff (the fake's
        // copy of the reply is not the screen's work) to the frame.
        auto loading = bench.store.loadDiff();
        bench.api.next("diff").reply(next[round++ % 2]); // notifies, the tab refreshes
        bench.frame();
        state.SetIterationTime(millis(bench.notified) / 1e3);
    }
}
BENCHMARK(BM_NewDiffToFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DiffScrollWorstFrame(benchmark::State& state)
{
    Bench bench(bigGroup(), bigDiff("a"));
    bench.choose(PublishScreen::Tab::diff);
    bench.frame();
    QScrollBar* bar = bench.diffScrollBar();
    std::vector<double> frames;
    for (auto _ : state) {
        frames.clear();
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(value);
            bench.frame();
            frames.push_back(millis(timer));
        }
        bar->setValue(0);
        std::sort(frames.begin(), frames.end());
        state.SetIterationTime(frames.back() / 1e3);
    }
    // The worst frame is the time; the typical and the 99th-percentile
    // frame tell a slow frame from a busy machine.
    state.counters["frames"] = double(frames.size());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[frames.size() * 99 / 100];
}
BENCHMARK(BM_DiffScrollWorstFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenGroupOf5000(benchmark::State& state)
{
    Bench bench(bigGroup(), bigDiff("a"));
    bench.choose(PublishScreen::Tab::validate);
    bench.frame();
    for (auto _ : state) {
        QWidget* header = bench.screen->findChild<QWidget*>("group-missing-logo");
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(header, Qt::LeftButton);
        bench.frame();
        state.SetIterationTime(millis(timer) / 1e3);
        state.PauseTiming();
        // Closed again for the next round.
        QTest::mouseClick(bench.screen->findChild<QWidget*>("group-missing-logo"), Qt::LeftButton);
        bench.frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenGroupOf5000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return quillane::bench::runWidgetBenchmarks(argc, argv, [] { quillane::VelmoraTheme::installStyle(); });
}
