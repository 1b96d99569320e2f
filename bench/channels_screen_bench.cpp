// The channels screen on the console's largest catalogue: 20,000 channels of
// about 1.3 KB each in 500 bundles, a signed-in owner, the real screen in a
// themed 1320 × 820 window. Each figure runs from the user's input (or the
// screen's creation) to the end of the frame that shows the result: the
// store's notification, the table's rows and sort, the detail pane and the
// paint of what changed.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLANE_DEV_CA=ON
//   ninja -C build-release channels_screen_bench
//   build-release/bench/channels_screen_bench --benchmark_repetitions=5
//   (add --benchmark_report_aggregates_only=true for the medians alone)
//
// A keystroke in the search box must stay well under one 60 Hz frame
// (16.7 ms); showing the section within a frame or two; Ctrl+A on every row
// with the summary of the whole selection within a few frames. Each runs
// without and with an assistive tool attached ("tool:1").

#include "BenchCatalogue.h"
#include "ToolAttached.h"
#include "WidgetBenchMain.h"
#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/state/SessionFixtures.h"
#include "console/ui/channels/ChannelsScreen.h"
#include "kit/KitTestSupport.h"
#include "kit/TextField.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace quillane;
using namespace quillane::test;

namespace {

// Bundle k holds channels 40k to 40k + 39 at 100 (k + 1) onwards.
cv1::ListBundlesResponse bundleList()
{
    cv1::ListBundlesResponse list;
    for (int k = 0; k < bench::bundleCount; ++k) {
        cv1::Bundle* b = list.add_bundles();
        std::string id = "b-";
        id += std::to_string(k);
        b->set_id(id);
        std::string label = "Bundle ";
        label += std::to_string(k);
        b->set_label(label);
        b->set_version(1);
        b->set_lcn_start(100 * (k + 1));
        b->set_lcn_end(100 * (k + 1) + 99);
        b->set_kind(cv1::BundleKind(1 + k % 3));
    }
    return list;
}

// An owner signed in on fakes whose catalogue answers at once.
class SignedInOwner : public SessionControllerFixture {
public:
    SignedInOwner()
    {
        cv1::ListChannelsResponse channels;
        channels.ParseFromString(bench::channelListBytes());
        replies.set("listChannels", channels);
        replies.set("listBundles", bundleList());
        cv1::LoginResponse login;
        login.set_token(consoleToken);
        *login.mutable_user() = userNamed("ana", {cv1::ROLE_OWNER});
        replies.set("login", login);
        signIn();
        await(catalog().reloadAll(), 60000);
    }

    CatalogStore& catalog() { return controller->workspace()->catalog(); }
    SessionController* session() { return controller.get(); }

private:
    void TestBody() override {}
};

// The section as the shell shows it: the screen fills the window's home.
class ChannelsSection {
public:
    ChannelsSection() : m_window(QSize(1320, 820))
    {
        VelmoraTheme::installStyle();
        VelmoraRoute::setTransitionOverride(0);
        m_layout = new QVBoxLayout(m_window.home());
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_window.show();
        settle();
    }

    ~ChannelsSection()
    {
        leave();
        m_window.window.reset();
        settle();
    }

    // Makes the screen and runs until its first frame has been drawn.
    ChannelsScreen* open()
    {
        m_screen = new ChannelsScreen(&m_owner.catalog(), m_owner.session(), &m_commands, &m_navigation,
                                      m_window.home());
        m_layout->addWidget(m_screen);
        m_screen->show();
        settle();
        return m_screen;
    }

    void leave()
    {
        delete m_screen;
        settle();
    }

    // What the event loop has queued now: deferred work, layouts and the
    // paint of whatever was marked dirty.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    ChannelsScreen* screen() const { return m_screen; }
    CatalogStore& catalog() { return m_owner.catalog(); }
    QLineEdit* search() const { return m_screen->searchField()->lineEdit(); }

private:
    SignedInOwner m_owner;
    AppCommands m_commands;
    Navigation m_navigation;
    KitWindow m_window;
    QVBoxLayout* m_layout = nullptr;
    QPointer<ChannelsScreen> m_screen;
};

double secondsOf(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One keystroke, alternately typing `key` after `text` and erasing it.
void keystrokes(benchmark::State& state, const QString& text, char key, bool selectAll)
{
    ChannelsSection section;
    section.catalog().setFilters({.text = text});
    section.open();
    if (selectAll) {
        section.screen()->table()->setFocus();
        QTest::keyClick(section.screen()->table(), Qt::Key_A, Qt::ControlModifier);
        ChannelsSection::settle();
        if (section.screen()->selection().size() < 1000) {
            state.SkipWithError("Ctrl+A selected too few rows");
            return;
        }
    }
    QLineEdit* search = section.search();
    search->setFocus();
    search->end(false);
    PaintCount painted(section.screen()->table()->viewport());
    bool typed = false;
    for (auto _ : state) {
        state.SetIterationTime(secondsOf([&] {
            if (typed)
                QTest::keyClick(search, Qt::Key_Backspace);
            else
                QTest::keyClick(search, key);
            ChannelsSection::settle();
        }));
        typed = !typed;
    }
    if (painted.paints == 0)
        state.SkipWithError("the table was not repainted");
    if (section.catalog().text() != text && section.catalog().text() != text + key)
        state.SkipWithError("the search did not reach the store");
    state.counters["rows"] = double(section.screen()->table()->shownKeys().size());
}

// Every channel passes both before and after the key ("e" is in every name).
void BM_KeystrokeEveryRow(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    keystrokes(state, QString(), 'e', false);
}

// "channel 1" (11,111 rows) and "channel 12" (1,111 rows).
void BM_KeystrokeNarrowing(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    keystrokes(state, QStringLiteral("channel 1"), '2', false);
}

// As BM_KeystrokeEveryRow while Ctrl+A holds every channel selected: the
// summary stays as it is.
void BM_KeystrokeAllSelected(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    keystrokes(state, QString(), 'e', true);
}

// Showing the section: the screen is made, laid out and drawn with every
// channel in the table.
void BM_ShowSection(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    ChannelsSection section;
    for (auto _ : state) {
        state.SetIterationTime(secondsOf([&] { section.open(); }));
        if (section.screen()->table()->shownKeys().size() != bench::channelCount)
            state.SkipWithError("not every channel is shown");
        state.PauseTiming();
        section.leave();
        state.ResumeTiming();
    }
}

// Leaving the section: the screen goes (with a channel's editor open).
void BM_LeaveSection(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    ChannelsSection section;
    for (auto _ : state) {
        section.open();
        QTest::mouseClick(section.screen()->table()->viewport(), Qt::LeftButton, {}, QPoint(40, 14));
        ChannelsSection::settle();
        state.SetIterationTime(secondsOf([&] { section.leave(); }));
    }
}

// Ctrl+A on every row: the selection of 20,000, the summary with their names
// and a button per bundle, drawn.
void BM_SelectAllAndSummary(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    ChannelsSection section;
    section.open();
    VelmoraTableView* table = section.screen()->table();
    for (auto _ : state) {
        state.PauseTiming();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(40, 14));
        ChannelsSection::settle();
        state.ResumeTiming();
        state.SetIterationTime(secondsOf([&] {
            QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
            ChannelsSection::settle();
        }));
        if (section.screen()->selection().size() != bench::channelCount ||
            section.screen()->detail()->objectName() != QLatin1String("channel-summary"))
            state.SkipWithError("Ctrl+A did not select every channel");
    }
}

} // namespace

BENCHMARK(BM_KeystrokeEveryRow)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_KeystrokeNarrowing)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_KeystrokeAllSelected)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ShowSection)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LeaveSection)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SelectAllAndSummary)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    return quillane::bench::runWidgetBenchmarks(argc, argv, [] {
        // The tests' font, so that text layout costs what it costs there.
        const int font = QFontDatabase::addApplicationFont(
            QStringLiteral(QUILLANE_SOURCE_DIR "/tests/support/fonts/DejaVuSans.ttf"));
        if (font >= 0) {
            QFont chosen(QFontDatabase::applicationFontFamilies(font).value(0));
            chosen.setPixelSize(13);
            QApplication::setFont(chosen);
        }
    });
}
