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
//       --benchmark_enable_random_interleaving=true   (one command line)
//   (the repetitions of the screen and of stock Qt alternate in one run; add
//   --benchmark_report_aggregates_only=true for the medians alone)
//
// A keystroke in the search box must stay well under one 60 Hz frame
// (16.7 ms); showing the section within a frame or two; Ctrl+A on every row
// with the summary of the whole selection within a few frames. Each runs
// without and with an assistive tool attached ("tool:1"). The "Stock" figures
// run the same steps on stock Qt's table with the same data in a window of
// the same size: the ratio of each figure to its twin, from one run, is what
// holds across the machine's load.

#include "BenchCatalogue.h"
#include "StockChannelsTable.h"
#include "ToolAttached.h"
#include "WidgetBenchMain.h"
#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/state/SessionFixtures.h"
#include "console/ui/channels/ChannelsScreen.h"
#include "kit/KitTestSupport.h"
#include "kit/TextField.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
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

// Times keystrokes in `search`, alternately typing `key` and erasing it;
// false when `table` was not repainted.
bool timeKeystrokes(benchmark::State& state, QLineEdit* search, QWidget* table, char key)
{
    search->setFocus();
    search->end(false);
    PaintCount painted(table);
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
    return painted.paints > 0;
}

// Times Ctrl+A on `table` after a click on its first row; `check` says what
// went wrong, if anything.
void timeSelectAll(benchmark::State& state, QAbstractScrollArea* table, const std::function<const char*()>& check)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(40, 14));
        ChannelsSection::settle();
        state.ResumeTiming();
        state.SetIterationTime(secondsOf([&] {
            QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
            ChannelsSection::settle();
        }));
        if (const char* fault = check())
            state.SkipWithError(fault);
    }
}

// One keystroke, alternately typing `key` after `text` and erasing it. A
// key that changes the rows shown must repaint the table; one that keeps
// them (as "e" over every channel) need not, as with stock Qt's view.
void keystrokes(benchmark::State& state, const QString& text, char key, bool selectAll, bool changesRows)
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
    if (!timeKeystrokes(state, section.search(), section.screen()->table()->viewport(), key) && changesRows)
        state.SkipWithError("the table was not repainted");
    if (section.catalog().text() != text && section.catalog().text() != text + key)
        state.SkipWithError("the search did not reach the store");
    state.counters["rows"] = double(section.screen()->table()->shownKeys().size());
}

// Every channel passes both before and after the key ("e" is in every name).
void BM_KeystrokeEveryRow(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    keystrokes(state, QString(), 'e', false, false);
}

// "channel 1" (11,111 rows) and "channel 12" (1,111 rows).
void BM_KeystrokeNarrowing(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    keystrokes(state, QStringLiteral("channel 1"), '2', false, true);
}

// As BM_KeystrokeEveryRow while Ctrl+A holds every channel selected: the
// summary stays as it is.
void BM_KeystrokeAllSelected(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    keystrokes(state, QString(), 'e', true, false);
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
// and the bundle buttons, drawn.
void BM_SelectAllAndSummary(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    ChannelsSection section;
    section.open();
    timeSelectAll(state, section.screen()->table(), [&]() -> const char* {
        if (section.screen()->selection().size() != bench::channelCount ||
            section.screen()->detail()->objectName() != QLatin1String("channel-summary"))
            return "Ctrl+A did not select every channel";
        return nullptr;
    });
}

// The yardstick: the same catalogue in stock Qt's table (see
// StockChannelsTable), in a window of the same size. Each figure of the
// screen divided by its "Stock" twin from the same run is the ratio that
// counts; absolute times follow the machine's load.
class StockSection {
public:
    StockSection() : m_table(catalogue(), labels(), QSize(1320, 820)) { ChannelsSection::settle(); }

    bench::StockChannelsTable& table() { return m_table; }

private:
    static const std::vector<cv1::Channel>& catalogue()
    {
        static const std::vector<cv1::Channel> channels = [] {
            cv1::ListChannelsResponse list;
            list.ParseFromString(bench::channelListBytes());
            return std::vector<cv1::Channel>(list.channels().begin(), list.channels().end());
        }();
        return channels;
    }

    static QHash<QString, QString> labels()
    {
        QHash<QString, QString> labels;
        const cv1::ListBundlesResponse bundles = bundleList();
        for (const cv1::Bundle& bundle : bundles.bundles())
            labels.insert(QString::fromStdString(bundle.id()), QString::fromStdString(bundle.label()));
        return labels;
    }

    bench::StockChannelsTable m_table;
};

// As keystrokes() on the stock table.
void stockKeystrokes(benchmark::State& state, const QString& text, char key, bool selectAll)
{
    StockSection section;
    QLineEdit* search = section.table().search();
    search->setText(text);
    ChannelsSection::settle();
    if (selectAll) {
        section.table().table()->setFocus();
        QTest::keyClick(section.table().table(), Qt::Key_A, Qt::ControlModifier);
        ChannelsSection::settle();
    }
    // Stock Qt's view paints nothing when the key changes no row, as with
    // "e" over every channel: no paint is asked of it.
    timeKeystrokes(state, search, section.table().table()->viewport(), key);
    state.counters["rows"] = double(section.table().shownRows());
}

void BM_StockKeystrokeEveryRow(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    stockKeystrokes(state, QString(), 'e', false);
}

void BM_StockKeystrokeNarrowing(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    stockKeystrokes(state, QStringLiteral("channel 1"), '2', false);
}

void BM_StockKeystrokeAllSelected(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    stockKeystrokes(state, QString(), 'e', true);
}

// As BM_SelectAllAndSummary on the stock table, which shows no summary.
void BM_StockSelectAll(benchmark::State& state)
{
    const bench::ToolAttached tool(state.range(0) != 0);
    StockSection section;
    timeSelectAll(state, section.table().table(), [&]() -> const char* {
        return section.table().selectedRows() != bench::channelCount ? "Ctrl+A did not select every channel" : nullptr;
    });
}

} // namespace

BENCHMARK(BM_KeystrokeEveryRow)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_KeystrokeNarrowing)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_KeystrokeAllSelected)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ShowSection)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LeaveSection)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SelectAllAndSummary)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StockKeystrokeEveryRow)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_StockKeystrokeNarrowing)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_StockKeystrokeAllSelected)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_StockSelectAll)->ArgName("tool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
