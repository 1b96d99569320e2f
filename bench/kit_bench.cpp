// Kit costs on the console's largest data: a table of 20,000 rows and a
// ruler over 500 bundles and 20,000 numbers.
//
//   ninja -C <release build> kit_bench && QT_QPA_PLATFORM=offscreen <release build>/bench/kit_bench
//
// Each of these runs on the UI thread and has to stay well under one 60 Hz
// frame (16.7 ms); nothing may grow quadratically with the rows.

#include "WidgetBenchMain.h"
#include "kit/RangeRuler.h"
#include "kit/Table.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillane;

namespace {

// Times the kit's table and range ruler on synthetic data: 20,000 shuffled rows fed through
// tableConfig for the configure, header-sort, select-all and repaint runs, and a 500-bundle plan
// for the ruler's layout and paint. Each benchmark builds its widget before the timed loop, so the
// loop measures only the repeated step. The paint runs show the widget inside a VelmoraTheme scope
// and render it into an image that is filled white at the start of each round.
constexpr int rowCount = 20000;

struct Row {
    QString id;
    qint64 lcn = 0;
    QString name;
    QString bundle;
    int status = 0;
};

QList<Row> makeRows()
{
    QList<Row> rows;
    rows.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i) {
        // Shuffled so that every sort has real work to do.
        const int k = int((qint64(i) * 7919) % rowCount);
        // Traced for k = 7919: id "ch-07919", lcn 8919 (7919 % 3 is 2; multiples of 3 get 0), name
        // "Channel P 7919", "Bundle 419", status 4.
        rows.append({QString("ch-%1").arg(k, 5, 10, QChar('0')), k % 3 ? 1000 + k : 0,
                     QString("Channel %1 %2").arg(QChar('A' + k % 26)).arg(k), QString("Bundle %1").arg(k % 500),
                     k % 5});
    }
    return rows;
}

const QStringList columnIds = {"lcn", "name", "bundle", "status", "id"};

VelmoraTable<Row>::Config tableConfig(const QList<Row>& rows, const QString& sortColumn, VelmoraKeySet selection = {})
{
    VelmoraTable<Row>::Config c;
    // The lcn sort key maps 0 to 2^30, above every real number here (at most 20,999), so in
    // ascending order unnumbered rows sort together after the numbered ones.
    c.columns = {
        {.id = "lcn", .label = "LCN", .cell = [](const Row& r) { return VelmoraCell(QString::number(r.lcn)); },
         .sortKey = [](const Row& r) { return VelmoraSortKey(r.lcn ? r.lcn : qint64(1) << 30); }, .width = 54,
         .align = VelmoraAlign::end},
        {.id = "name", .label = "Name", .cell = [](const Row& r) { return VelmoraCell(r.name); },
         .sortKey = [](const Row& r) { return VelmoraSortKey(r.name); }, .flex = 3},
        {.id = "bundle", .label = "Bundle", .cell = [](const Row& r) { return VelmoraCell(r.bundle); },
         .sortKey = [](const Row& r) { return VelmoraSortKey(r.bundle); }, .flex = 2},
        {.id = "status", .label = "Status",
         .cell = [](const Row& r) { return VelmoraCell("On air", VelmoraTone(r.status)); },
         .sortKey = [](const Row& r) { return VelmoraSortKey(qint64(r.status)); }, .width = 90},
        {.id = "id", .label = "Id", .cell = [](const Row& r) { return VelmoraCell(r.id); },
         .sortKey = [](const Row& r) { return VelmoraSortKey(r.id); }, .flex = 2},
    };
    c.rows = rows;
    // Row ids are unique (see makeRows), so each row gets its own key.
    c.rowKey = [](const Row& r) { return r.id; };
    c.selection = std::move(selection);
    c.onSelectionChanged = [](const VelmoraKeySet&) {};
    c.initialSortColumn = sortColumn;
    c.multiSelect = true;
    return c;
}

void BM_TableConfigureSorted(benchmark::State& state)
{
    const QList<Row> rows = makeRows();
    // The DenseRange argument from 0 to 4 picks one of the five columnIds, and the label names
    // that column in the report.
    const QString column = columnIds.at(int(state.range(0)));
    VelmoraTable<Row> table(tableConfig(rows, column));
    // tableConfig is rebuilt inside the loop, so building it is part of each timed configure.
    for (auto _ : state)
        table.configure(tableConfig(rows, column));
    state.SetLabel(column.toStdString());
}
BENCHMARK(BM_TableConfigureSorted)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// A header click: the table sorts again by the column, in the other direction.
void BM_TableHeaderSort(benchmark::State& state)
{
    const QList<Row> rows = makeRows();
    const QString column = columnIds.at(int(state.range(0)));
    VelmoraTable<Row> table(tableConfig(rows, column));
    // Clicking the same column each round flips the direction, so the rounds alternate between the
    // two orders.
    for (auto _ : state)
        table.clickHeader(column);
    state.SetLabel(column.toStdString());
}
BENCHMARK(BM_TableHeaderSort)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_TableSelectAllReport(benchmark::State& state)
{
    const QList<Row> rows = makeRows();
    VelmoraTable<Row> table(tableConfig(rows, "name"));
    VelmoraTableCore core = table.core();
    for (auto _ : state) {
        // Command+A; effect.report is dereferenced without a check, and DoNotOptimize keeps its
        // size from being optimised away.
        const auto effect = core.key(Qt::Key_A, {.command = true});
        benchmark::DoNotOptimize(effect.report->size());
    }
}
BENCHMARK(BM_TableSelectAllReport)->Unit(benchmark::kMillisecond);

void BM_TableConfigureAllSelected(benchmark::State& state)
{
    const QList<Row> rows = makeRows();
    VelmoraTable<Row> table(tableConfig(rows, "name"));
    VelmoraTableCore core = table.core();
    // The selection is taken once from the select-all report and passed to every configure in the
    // loop.
    const VelmoraKeySet all = *core.key(Qt::Key_A, {.command = true}).report;
    for (auto _ : state)
        table.configure(tableConfig(rows, "name", all));
}
BENCHMARK(BM_TableConfigureAllSelected)->Unit(benchmark::kMillisecond);

void BM_TableRepaintFullWindow(benchmark::State& state)
{
    const QList<Row> rows = makeRows();
    VelmoraTheme scope;
    auto* table = new VelmoraTable<Row>(tableConfig(rows, "name"));
    scope.setChild(table);
    scope.resize(1440, 900);
    scope.show();
    // shownKeys().mid(3, 10) selects the 10 keys at shown positions 3 to 12, so the rendered rows
    // include selected ones.
    table->configure(tableConfig(rows, "name", VelmoraKeySet(QStringList{table->shownKeys().mid(3, 10)})));
    // The image takes the viewport's size after show. It is filled white each round, so every
    // render starts from the same pixels.
    QImage image(table->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        table->viewport()->render(&image);
    }
    // Read after the loop, so it counts the rows painted by the last render.
    state.counters["rows"] = table->lastPaintedRows();
}
BENCHMARK(BM_TableRepaintFullWindow)->Unit(benchmark::kMillisecond);

struct Plan {
    QList<RangeRulerBlock> blocks;
    QList<qint64> others;
};

// 500 bundles of 36 numbers each, 18,000 of their numbers in use, 2,000
// unbundled numbers (some outside every range), and a few overlaps.
Plan makePlan()
{
    Plan plan;
    for (int b = 0; b < 500; ++b) {
        // Block b starts at 1 + 36b. Every 50th block (b = 0, 50, ...) ends 10 past the next
        // block's start: block 0 covers 1 to 46 while block 1 starts at 37. Block 499 gets an end
        // of 0.
        RangeRulerBlock block{QString("b%1").arg(b), QString("Bundle %1").arg(b), 1 + b * 36,
                              b == 499 ? 0 : (b + 1) * 36 + (b % 50 == 0 ? 10 : 0), {}};
        // 36 numbers per block, 18,000 in all.
        for (int i = 0; i < 36; ++i)
            block.numbers.append(block.start + i);
        plan.blocks.append(block);
    }
    for (int i = 0; i < 2000; ++i)
        plan.others.append(i % 2 ? 1 + i * 9 : 30000 + i);
    return plan;
}

void BM_RulerModel(benchmark::State& state)
{
    const Plan plan = makePlan();
    for (auto _ : state) {
        // The width of 1200 matches RulerHost; "b250" is the id of block 250.
        const RangeRulerLayout layout = computeRangeRuler(plan.blocks, plan.others, 1200, QString("b250"));
        benchmark::DoNotOptimize(layout.used.size());
    }
}
BENCHMARK(BM_RulerModel)->Unit(benchmark::kMillisecond);

// A ruler 1200 px wide in a theme scope, and an image to paint it into.
struct RulerHost {
    explicit RulerHost(const Plan& plan) : ruler(new VelmoraRangeRuler({.blocks = plan.blocks, .otherNumbers = plan.others}))
    {
        scope.setChild(ruler);
        scope.resize(1200, 120);
        scope.show();
        // Created after show, so it takes the ruler's size inside the 1200 by 120 scope.
        image = QImage(ruler->size(), QImage::Format_ARGB32_Premultiplied);
    }

    VelmoraTheme scope;
    VelmoraRangeRuler* ruler;
    QImage image;
};

// One paint after a change of hover: the tick layer is reused.
void BM_RulerPaintHover(benchmark::State& state)
{
    const Plan plan = makePlan();
    RulerHost host(plan);
    // An untimed first render, so the loop measures only the paints that follow it.
    host.ruler->render(&host.image);
    for (auto _ : state) {
        host.image.fill(Qt::white);
        host.ruler->render(&host.image);
    }
}
BENCHMARK(BM_RulerPaintHover)->Unit(benchmark::kMillisecond);

// A new plan: layout and every tick drawn again.
void BM_RulerConfigureAndPaint(benchmark::State& state)
{
    Plan plan = makePlan();
    RulerHost host(plan);
    qint64 bump = 0;
    for (auto _ : state) {
        // Replaces the last other number (17,992 at first) with 40001 to 40099, then 40000, in
        // turn. Consecutive rounds always differ, so every configure receives a changed plan.
        plan.others.last() = 40000 + (++bump % 100);
        host.ruler->configure({.blocks = plan.blocks, .otherNumbers = plan.others});
        host.image.fill(Qt::white);
        host.ruler->render(&host.image);
    }
}
BENCHMARK(BM_RulerConfigureAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The callback handed to runWidgetBenchmarks installs the theme's style.
    return quillane::bench::runWidgetBenchmarks(argc, argv, [] { quillane::VelmoraTheme::installStyle(); });
}
