// The bundles board on 20,000 channels in 500 bundles, in a shown window
// with the real widgets (offscreen platform), from an event to the frame
// that shows it:
//
// - opening: the screen made on a loaded store, to its first frame;
// - a change: a quiet reload in which one channel changed, from the store's
//   notification to the next frame;
// - a drag: a few hundred synthetic drag moves over the board, each move to
//   the next frame (the insertion line moves along the cards, the border
//   moves from column to column).
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLANE_DEV_CA=ON
//     -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
//   cmake --build build-release -j2 --target board_bench
//   build-release/bench/board_bench
//
// Each runs without and with an assistive tool attached ("tool:1"):
// accessibility active, and the interface of every accessibility event
// read as a screen reader reads it (name, role, state, rectangle, children).
//
// Each runs five times and reports the median: wall time (the manual time)
// and, as "ui cpu", the CPU time of the event loop's thread alone, which a
// loaded machine does not inflate. Goals: opening and a change within a few
// 60 Hz frames (16.7 ms each), a drag move well under one.
//
// Catalogue: bundle k of 500 owns 100 numbers from 100 × (k + 1) and holds
// 38 of the first 19,000 channels (numbered in its range); the last 1,000
// channels have no bundle, every second one numbered from 60,000.

#include "ToolAttached.h"
#include "WidgetBenchMain.h"
#include "BenchCatalogue.h"

#include "console/state/CatalogStore.h"
#include "console/ui/bundles/BoardColumn.h"
#include "console/ui/bundles/BundlesScreen.h"
#include "core/Async.h"
#include "kit/DropSlot.h"
#include "kit/ScrollArea.h"
#include "kit/Theme.h"
#include "support/FakeConsoleApi.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

using namespace quillane;
using quillane::test::FakeCall;
using quillane::test::FakeConsoleApi;

namespace {

constexpr int perBundle = 38;
constexpr int bundled = bench::bundleCount * perBundle;

struct Catalogue {
    cv1::ListChannelsResponse channels;
    cv1::ListChannelsResponse changed; // one channel renamed and renumbered
    cv1::ListBundlesResponse bundles;
};

const Catalogue& catalogue()
{
    static const Catalogue made = [] {
        Catalogue c;
        for (int k = 0; k < bench::bundleCount; ++k) {
            cv1::Bundle* b = c.bundles.add_bundles();
            b->set_id("b-" + std::to_string(k));
            b->set_label("Bundle " + std::to_string(k));
            b->set_version(1);
            b->set_kind(cv1::BundleKind(1 + k % 3));
            b->set_lcn_start(100 * (k + 1));
            b->set_lcn_end(100 * (k + 1) + 99);
            b->set_price_centavos(k % 4 ? 12900 + k : 0);
            b->set_channel_count(perBundle);
        }
        for (int i = 0; i < bench::channelCount; ++i) {
            cv1::Channel channel = bench::makeChannel(i);
            if (i < bundled) {
                channel.set_bundle_id("b-" + std::to_string(i / perBundle));
                channel.set_lcn(100 * (i / perBundle + 1) + i % perBundle);
            } else if (i % 2 == 0) {
                channel.set_lcn(60000 + i);
            }
            *c.channels.add_channels() = std::move(channel);
        }
        c.changed = c.channels;
        cv1::Channel* one = c.changed.mutable_channels(5);
        one->mutable_profile()->set_display_name("Renamed channel");
        one->set_lcn(one->lcn() + 50);
        one->set_version(one->version() + 1);
        return c;
    }();
    return made;
}

// A store on a fake that answers at once; `changedList` picks which of the
// two channel lists the next reload gets.
struct LoadedStore {
    FakeConsoleApi api;
    CatalogStore store{api};
    bool changedList = false;

    LoadedStore()
    {
        api.setResponder([this](FakeCall& call) {
            if (call.operation() == "listChannels")
                call.reply(changedList ? catalogue().changed : catalogue().channels);
            else if (call.operation() == "listBundles")
                call.reply(catalogue().bundles);
            else
                call.reply();
        });
        test::await(store.reloadAll(), 60000);
    }
};

// A shown window of 1440 × 900 with the theme.
struct Window {
    VelmoraTheme scope;

    Window()
    {
        scope.resize(1440, 900);
        scope.show();
        frame();
    }

    // Runs what the event loop has queued, the repaint among it: one frame.
    static void frame()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

BundlesScreen* openScreen(LoadedStore& loaded, Window& window)
{
    auto* screen = new BundlesScreen(&loaded.store, RightsSource::fixed(Permissions{cv1::ROLE_CATALOGUE}), nullptr,
                                     nullptr);
    window.scope.setChild(screen);
    Window::frame();
    return screen;
}

// Wall time and the CPU time of this (the event loop's) thread.
class Stopwatch {
public:
    void start()
    {
        m_wall.start();
        m_cpu = threadCpu();
    }
    double wall() const { return double(m_wall.nsecsElapsed()) / 1e9; }
    double cpu() const { return threadCpu() - m_cpu; }

private:
    static double threadCpu()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

    QElapsedTimer m_wall;
    double m_cpu = 0;
};

// Records one timed stretch: wall time as the iteration's time, the
// thread's CPU time summed into the "ui cpu" counter (per iteration, ms).
void record(benchmark::State& state, const Stopwatch& watch, double& cpu)
{
    state.SetIterationTime(watch.wall());
    cpu += watch.cpu();
}

void reportCpu(benchmark::State& state, double cpu, const bench::ToolAttached& tool)
{
    state.counters["ui cpu ms"] = cpu * 1000 / double(state.iterations());
    state.counters["tool events"] = tool.events() / double(state.iterations());
}

// Making the screen on the loaded store, to its first frame.
void BM_OpenToFirstFrame(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    LoadedStore loaded;
    Window window;
    double cpu = 0;
    for (auto _ : state) {
        Stopwatch watch;
        watch.start();
        BundlesScreen* screen = openScreen(loaded, window);
        record(state, watch, cpu);
        state.counters["columns made"] = screen->madeColumns();
        window.scope.setChild(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Window::frame();
    }
    reportCpu(state, cpu, tool);
}

// A quiet reload with one channel changed: from the store's notification
// to the next frame.
void BM_ChangeToNextFrame(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    LoadedStore loaded;
    Window window;
    Stopwatch watch;
    // Connected before the screen, so it runs first.
    QObject::connect(&loaded.store, &Observable::changed, [&watch] { watch.start(); });
    BundlesScreen* screen = openScreen(loaded, window);
    double cpu = 0;
    for (auto _ : state) {
        loaded.changedList = !loaded.changedList;
        test::await(loaded.store.reloadAll({.quiet = true}), 60000);
        Window::frame();
        record(state, watch, cpu);
    }
    state.counters["columns made"] = screen->madeColumns();
    reportCpu(state, cpu, tool);
}

// Drag moves over the first columns in view: down the cards of a bundle
// (the insertion line moves), then on to the next column (the border
// moves). Each move, to the next frame.
void BM_DragMove(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    LoadedStore loaded;
    Window window;
    BundlesScreen* screen = openScreen(loaded, window);
    QWindow* handle = window.scope.windowHandle();
    // A card of the first bundle: its own column shows the line, the others
    // take it as a drop.
    const std::unique_ptr<QMimeData> mime(VelmoraDragCodec<QStringList>::encode({"ch-0"}));
    QList<QPoint> path;
    for (const QString& bundle : {QStringLiteral("b-0"), QStringLiteral("b-1"), QStringLiteral("b-2")}) {
        BoardColumn* column = screen->column(bundle);
        for (const QString& id : column->cardIds()) {
            const QRect card = column->cardRect(id);
            if (!column->cardScroll()->viewport()->rect().contains(
                    column->cardScroll()->viewport()->mapFrom(column, card.center())))
                break;
            for (const int y : {card.top() + 8, card.bottom() - 8})
                path.append(column->mapTo(&window.scope, QPoint(card.center().x(), y)));
        }
    }
    QDragEnterEvent enter(path.front(), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(handle, &enter);
    Window::frame();
    qsizetype step = 0;
    double cpu = 0;
    for (auto _ : state) {
        Stopwatch watch;
        watch.start();
        QDragMoveEvent move(path[step++ % path.size()], Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(handle, &move);
        Window::frame();
        record(state, watch, cpu);
    }
    state.counters["path"] = double(path.size());
    reportCpu(state, cpu, tool);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(handle, &leave);
}

} // namespace

BENCHMARK(BM_OpenToFirstFrame)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeToNextFrame)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Iterations(10)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragMove)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Iterations(300)->Repetitions(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return quillane::bench::runWidgetBenchmarks(argc, argv, [] { quillane::VelmoraTheme::installStyle(); });
}
