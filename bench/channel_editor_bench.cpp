// The channel editor with 20,000 channels loaded, with the real widgets in a
// window of the console's size:
//
// - BM_OpenEditor: the channels screen makes one editor per channel id, so
//   moving to another channel builds a new editor, drops the old one and
//   lays out and paints the frame;
// - BM_Keystroke/<field>: one key typed into a field (every other iteration
//   a Backspace, so the text stays short), with the draft's signature and
//   problems, the editor's refresh and the repaint that follows;
// - BM_StoreNotification: a change of the catalogue store, which refreshes
//   the open editor.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLANE_DEV_CA=ON
//   ninja -C build-release channel_editor_bench
//   QT_QPA_PLATFORM=offscreen build-release/bench/channel_editor_bench
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Opening must fit in a frame or two and a keystroke well under one 60 Hz
// frame (16.7 ms). A keystroke never fetches a logo preview again: each
// benchmark stops with an error when one does.

#include "WidgetBenchMain.h"
#include "BenchCatalogue.h"
#include "console/state/AppCommands.h"
#include "console/state/CatalogStore.h"
#include "console/ui/channels/ChannelEditor.h"
#include "core/Async.h"
#include "kit/Navigator.h"
#include "kit/TextField.h"
#include "kit/Theme.h"
#include "support/FakeConsoleApi.h"
#include "support/Wait.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillane;
using quillane::test::FakeCall;
using quillane::test::FakeConsoleApi;

namespace {

const cv1::ListChannelsResponse& channelList()
{
    static const cv1::ListChannelsResponse list = [] {
        cv1::ListChannelsResponse parsed;
        parsed.ParseFromString(bench::channelListBytes());
        return parsed;
    }();
    return list;
}

const cv1::ListBundlesResponse& bundleList()
{
    static const cv1::ListBundlesResponse list = [] {
        cv1::ListBundlesResponse made;
        for (int k = 0; k < bench::bundleCount; ++k) {
            std::string id = "b-";
            id += std::to_string(k);
            cv1::Bundle* bundle = made.add_bundles();
            bundle->set_id(id);
            std::string label = "Bundle ";
            label += std::to_string(k);
            bundle->set_label(label);
            bundle->set_lcn_start(100 * (k + 1));
            bundle->set_lcn_end(100 * (k + 1) + 99);
            bundle->set_version(1);
        }
        return made;
    }();
    return list;
}

// A 160 x 90 logo, as the asset service would send it.
const cv1::GetAssetResponse& logoAsset()
{
    static const cv1::GetAssetResponse reply = [] {
        QImage image(160, 90, QImage::Format_ARGB32);
        image.fill(QColor(0x20, 0x80, 0xd0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        cv1::GetAssetResponse made;
        made.set_chunk(bytes.toStdString());
        return made;
    }();
    return reply;
}

// The store loaded with the catalogue on a fake that answers at once, and an
// editor in a window of 1280 x 800 as the channels screen's detail pane.
struct Bench {
    FakeConsoleApi api;
    CatalogStore store{api};
    AppCommands commands;
    std::unique_ptr<VelmoraTheme> window = std::make_unique<VelmoraTheme>();
    QWidget* pane = new QWidget;
    ChannelEditor* editor = nullptr;

    Bench()
    {
        api.setResponder([](FakeCall& call) {
            if (call.operation() == "listChannels")
                call.reply(channelList());
            else if (call.operation() == "listBundles")
                call.reply(bundleList());
            else if (call.operation() == "getAsset")
                call.reply(logoAsset());
            else
                call.reply();
        });
        test::await(store.reloadAll(), 60000);
        auto* navigator = new VelmoraNavigator;
        navigator->setHome(pane);
        window->setChild(navigator);
        new QVBoxLayout(pane);
        pane->layout()->setContentsMargins(0, 0, 0, 0);
        window->resize(1280, 800);
        window->show();
        frame();
    }

    bool loaded() const { return store.loaded() && store.channels()->size() == size_t(bench::channelCount); }

    void open(int index)
    {
        std::string id = "ch-";
        id += std::to_string(index);
        ChannelEditor* next = new ChannelEditor(*store.channelById(QString::fromStdString(id)), services());
        if (editor)
            editor->deleteLater();
        pane->layout()->addWidget(next);
        editor = next;
        frame();
    }

    ChannelEditor::Services services()
    {
        return {.catalog = &store,
                .commands = &commands,
                .permissions = [] { return Permissions{cv1::ROLE_OWNER}; },
                .assets = [this]() -> ConsoleClient* { return &api; },
                .chooser = nullptr};
    }

    // Runs what the event loop would before the next frame: deferred
    // deletes, layouts, then the paint of what changed into the backing
    // store.
    void frame()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        api.forgetFinished();
    }
};

void BM_OpenEditor(benchmark::State& state)
{
    Bench bench;
    if (!bench.loaded()) {
        state.SkipWithError("catalogue not loaded");
        return;
    }
    int index = 0;
    bench.open(index);
    for (auto _ : state) {
        // Channels far apart, in and out of bundles.
        index = (index + 7919) % bench::channelCount;
        bench.open(index);
    }
}

// The field's input widget, by the editor's object name.
QWidget* input(ChannelEditor* editor, const char* name)
{
    auto* field = editor->findChild<VelmoraTextField*>(QString::fromLatin1(name));
    if (!field)
        return nullptr;
    return field->lineEdit() ? static_cast<QWidget*>(field->lineEdit()) : field->textEdit();
}

void BM_Keystroke(benchmark::State& state, const char* name)
{
    Bench bench;
    if (!bench.loaded()) {
        state.SkipWithError("catalogue not loaded");
        return;
    }
    bench.open(4242);
    QWidget* target = input(bench.editor, name);
    if (!target) {
        state.SkipWithError("no such field");
        return;
    }
    target->setFocus();
    if (auto* multi = qobject_cast<QPlainTextEdit*>(target))
        multi->moveCursor(QTextCursor::End);
    else
        static_cast<QLineEdit*>(target)->end(false);
    bench.frame();
    const int fetches = bench.api.count("getAsset");
    bool typed = false;
    for (auto _ : state) {
        QTest::keyClick(target, typed ? Qt::Key_Backspace : Qt::Key_7);
        typed = !typed;
        bench.frame();
    }
    if (bench.api.count("getAsset") != fetches)
        state.SkipWithError("a keystroke fetched a preview again");
    if (bench.editor->draft()->dirty() != typed)
        state.SkipWithError("the keystrokes did not reach the draft");
}

void BM_StoreNotification(benchmark::State& state)
{
    Bench bench;
    if (!bench.loaded()) {
        state.SkipWithError("catalogue not loaded");
        return;
    }
    bench.open(4242);
    const int fetches = bench.api.count("getAsset");
    for (auto _ : state) {
        bench.store.setFilters({.unbundledOnly = false});  // always notifies
        bench.frame();
    }
    if (bench.api.count("getAsset") != fetches)
        state.SkipWithError("a notification fetched a preview again");
}

} // namespace

BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, displayName, "f-displayName")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, longEn, "f-longEn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, include, "f-include")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, amount, "f-amount")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreNotification)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return quillane::bench::runWidgetBenchmarks(argc, argv);
}
