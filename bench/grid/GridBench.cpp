// Filling and painting a big grid: 10^5 rows of 20 columns.
#include "ui/grid/GridCtrl.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

static void FillRows(CGridCtrl& grid, int rows)
{
    // The grid gets its size first, since the fixed row, the heights and the texts below all refer
    // to existing rows and columns.
    grid.SetColumnCount(20);
    grid.SetRowCount(rows);
    grid.SetFixedRowCount(1);
    for (int r = 0; r < rows; ++r) {
        grid.SetRowHeight(r, 18);
        for (int c = 0; c < 20; ++c)
            grid.SetItemText(r, c, u"产品"_s + QString::number(r * 20 + c));
    }
}

static void BM_Fill(benchmark::State& state)
{
    for (auto _ : state) {
        CGridCtrl grid;
        FillRows(grid, int(state.range(0)));
        benchmark::DoNotOptimize(grid.GetTotalHeight());
    }
}
BENCHMARK(BM_Fill)->Arg(100000)->Unit(benchmark::kMillisecond);

// One page down and a full repaint of an 800 x 600 view.
static void BM_PageDownAndPaint(benchmark::State& state)
{
    CGridCtrl grid;
    FillRows(grid, 100000);
    grid.resize(800, 600);
    grid.SubclassWindow();
    grid.show();
    // Handles the events caused by show() now, so that they don't fall into the first timed
    // iteration.
    QApplication::processEvents();
    for (auto _ : state) {
        grid.OnVScroll(CGridCtrl::SB_PAGEDOWN);
        // Goes back to the top when less than about a page is left, so that paging doesn't stall
        // at the end of the grid.
        if (grid.GetScrollOffset(CGridCtrl::SB_VERT) >= grid.GetVScrollMax() - 600)
            grid.OnVScroll(CGridCtrl::SB_TOP);
        benchmark::DoNotOptimize(grid.viewport()->grab());
    }
}
BENCHMARK(BM_PageDownAndPaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed. A platform set
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
