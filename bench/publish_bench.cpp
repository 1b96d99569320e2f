// The publish screen on the largest publishing data, with the real widgets
// in a 1440 × 900 window:
//
// - the diff of 20,000 changed channels (three fields each) to its first
//   frame, when the Diff tab is chosen and when a new diff arrives while it
//   is shown;
// - the worst frame while that diff is scrolled end to end, a page at a time,
//   beside as many frames of one unchanging page; QUILLANE_FRAME_TRACE=<file>
//   writes every frame of the last run (its parts, processor time and page
//   faults) as CSV;
// - the same scroll over 300 changes whose values are 30 characters long,
//   and 200,000;
// - opening a group of 5,000 findings on the Validate tab, to its frame,
//   beside the same rows built as one widget each.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLANE_DEV_CA=ON
//   ninja -C build-release publish_bench
//   build-release/bench/publish_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
//
// A frame is the window rendered into an image. The first frames may take a
// few 60 Hz frames; every frame after them must stay under 16.7 ms.

#include "WidgetBenchMain.h"
#include "console/state/PublishStore.h"
#include "console/ui/publish/FindingListing.h"
#include "console/ui/publish/PublishScreen.h"
#include "kit/Icon.h"
#include "kit/List.h"
#include "kit/Toggles.h"
#include "kit/Theme.h"
#include "support/FakeConsoleApi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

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

// Channel `i` changed, its name from `before` to `after`.
cv1::ObjectChange* addChangedChannel(cv1::DiffResponse& diff, int i, const std::string& before,
                                     const std::string& after)
{
    auto* change = diff.add_changes();
    change->set_object_type("channel");
    change->set_object_id(numbered("ch-", i));
    change->set_kind(cv1::CHANGE_KIND_CHANGED);
    auto* name = change->add_fields();
    name->set_field("name");
    name->set_before(before);
    name->set_after(after);
    return change;
}

cv1::DiffResponse bigDiff(const std::string& tag)
{
    cv1::DiffResponse diff;
    diff.set_diff_hash(tag);
    for (int i = 0; i < changeCount; ++i) {
        auto* change = addChangedChannel(diff, i, numbered("Channel ", i), numbered("Channel ", i) + " HD");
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

// `changes` changed channels whose name changes from one value of
// `length` characters to another: the scroll beside the same diff with
// short values tells what a value's length adds to a frame.
cv1::DiffResponse valueDiff(int changes, size_t length)
{
    std::string before;
    while (before.size() < length)
        before += "News and sports around the clock, ";
    before.resize(length);
    std::string after = before;
    after.back() = '!';
    cv1::DiffResponse diff;
    for (int i = 0; i < changes; ++i)
        addChangedChannel(diff, i, before, after);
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

// One frame of the scroll and where its time went: moving the scroll bar,
// the events it posts (the window's own repaint among them) and rendering.
struct FrameTrace {
    int index = 0;
    int value = 0;
    double scroll = 0, events = 0, render = 0; // ms
    // What this thread ran of it: far less than the total is a frame that
    // waited for the processor, not one that worked longer.
    double cpu = 0; // ms
    long faults = 0; // page faults (minor and major) taken in it
    double total() const { return scroll + events + render; }
};

long threadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double threadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Every frame as CSV into the file named by QUILLANE_FRAME_TRACE, when set.
void writeTrace(const std::vector<FrameTrace>& frames)
{
    const QString path = qEnvironmentVariable("QUILLANE_FRAME_TRACE");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    out << "frame,value,scroll_ms,events_ms,render_ms,total_ms,cpu_ms,faults\n";
    for (const FrameTrace& f : frames)
        out << f.index << ',' << f.value << ',' << f.scroll << ',' << f.events << ',' << f.render << ','
            << f.total() << ',' << f.cpu << ',' << f.faults << '\n';
}

// One frame at scroll position `value`.
FrameTrace traceFrame(Bench& bench, QScrollBar* bar, int value, int index)
{
    FrameTrace frame{.index = index, .value = value};
    const double cpuBefore = threadCpuMillis();
    const long faultsBefore = threadFaults();
    QElapsedTimer timer;
    timer.start();
    bar->setValue(value);
    frame.scroll = millis(timer);
    timer.restart();
    QCoreApplication::sendPostedEvents();
    frame.events = millis(timer);
    timer.restart();
    bench.window.render(&bench.image);
    frame.render = millis(timer);
    frame.cpu = threadCpuMillis() - cpuBefore;
    frame.faults = threadFaults() - faultsBefore;
    return frame;
}

bool slower(const FrameTrace& a, const FrameTrace& b)
{
    return a.total() < b.total();
}

// The worst frame is the time; the typical and the 99th-percentile frame
// tell a slow frame from a busy machine, and where the worst one lies and
// what it ran tell a cost of our own from a wait for the processor.
void reportFrames(benchmark::State& state, const std::vector<FrameTrace>& frames)
{
    writeTrace(frames);
    const FrameTrace& worst = *std::max_element(frames.begin(), frames.end(), slower);
    state.counters["worst_frame"] = worst.index;
    state.counters["worst_render_ms"] = worst.render;
    state.counters["worst_cpu_ms"] = worst.cpu;
    state.counters["worst_faults"] = double(worst.faults);
    std::vector<double> totals;
    std::vector<double> cpu;
    for (const FrameTrace& f : frames) {
        totals.push_back(f.total());
        cpu.push_back(f.cpu);
    }
    std::sort(totals.begin(), totals.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["frames"] = double(totals.size());
    state.counters["median_ms"] = totals[totals.size() / 2];
    state.counters["p99_ms"] = totals[totals.size() * 99 / 100];
    state.counters["median_cpu_ms"] = cpu[cpu.size() / 2];
    state.counters["max_cpu_ms"] = cpu.back();
}

// As many frames as a page-by-page scroll has, frame `i` at `position(i)`.
void runDiffFrames(benchmark::State& state, const std::function<int(QScrollBar*, int)>& position,
                   const cv1::DiffResponse& diff = bigDiff("a"))
{
    Bench bench(bigGroup(), diff);
    bench.choose(PublishScreen::Tab::diff);
    bench.frame();
    QScrollBar* bar = bench.diffScrollBar();
    const int count = bar->maximum() / bar->pageStep() + 1;
    std::vector<FrameTrace> frames;
    for (auto _ : state) {
        frames.clear();
        for (int i = 0; i < count; ++i)
            frames.push_back(traceFrame(bench, bar, position(bar, i), i));
        bar->setValue(0);
        state.SetIterationTime(std::max_element(frames.begin(), frames.end(), slower)->total() / 1e3);
    }
    reportFrames(state, frames);
}

void BM_DiffScrollWorstFrame(benchmark::State& state)
{
    runDiffFrames(state, [](QScrollBar* bar, int i) { return i * bar->pageStep(); });
}
BENCHMARK(BM_DiffScrollWorstFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The yardstick for the scroll, in the same run: as many frames of one page
// in the middle of the diff, where nothing new comes into view. Its worst
// frame is what the machine adds to a frame that never changes.
void BM_DiffSamePageWorstFrame(benchmark::State& state)
{
    runDiffFrames(state, [](QScrollBar* bar, int) { return bar->maximum() / 2; });
}
BENCHMARK(BM_DiffSamePageWorstFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The scroll of 300 changes whose values are 30 characters long, then
// 200,000: the frames should match.
void BM_DiffScrollValuesOfLength(benchmark::State& state)
{
    runDiffFrames(state, [](QScrollBar* bar, int i) { return i * bar->pageStep(); },
                  valueDiff(300, size_t(state.range(0))));
}
BENCHMARK(BM_DiffScrollValuesOfLength)
    ->Arg(30)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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

// The yardstick for the figure above, in the same run: the same 300 rows
// as one kit row widget each (title and subtitle labels, a chevron icon),
// the way the tab listed an open group before its rows were painted.
void BM_OpenGroupOf5000AsRowWidgets(benchmark::State& state)
{
    Bench bench(bigGroup(), bigDiff("a"));
    bench.choose(PublishScreen::Tab::validate);
    bench.frame();
    const std::vector<FindingRow> rows = findingRows(bench.store.groups().front());
    auto* box = bench.screen->findChild<QWidget*>("group-missing-logo")->parentWidget();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QList<QWidget*> widgets;
        for (const FindingRow& row : rows) {
            auto* widget = new VelmoraRow({.title = row.title, .subtitle = row.subtitle, .onTap = [] {}});
            widget->setObjectName(row.identifier);
            widget->setTrailing(new VelmoraIcon({.icon = VelmoraGlyph::chevronRight,
                                                 .size = 12,
                                                 .role = VelmoraRole::textTertiary}));
            widgets.append(widget);
        }
        auto* column = new VelmoraSeparatedColumn(12);
        column->setChildren(widgets);
        box->layout()->addWidget(column);
        bench.frame();
        state.SetIterationTime(millis(timer) / 1e3);
        state.PauseTiming();
        delete column;
        bench.frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenGroupOf5000AsRowWidgets)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return quillane::bench::runWidgetBenchmarks(argc, argv, [] { quillane::VelmoraTheme::installStyle(); });
}
