// Printing a list of 10^4 and of 10^5 rows to a PDF file through the program's print path (the
// settings dialog answered OK, the printer chosen, the columns measured, every page laid out and
// drawn). A print is linear in its rows: the time per row of the two sizes should be about the
// same, the totals about 10 apart (compare the per_row counters).
#include "core/MervantaApp.h"
#include "platform/print/Printer.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TestMode.h"
#include "ui/print/PrintGrid.h"
#include "ui/print/PrintSettingsDlg.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// 序号 | 产品名称 | 规格型号 | 数量 | 金额, as a stock or document list prints them.
class BenchRows : public PrintGridSource
{
public:
    explicit BenchRows(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows + 1; }
    int columnCount() const override { return 5; }
    QString text(int row, int col) const override
    {
        static const QString titles[] = {u"序号"_s, u"产品名称"_s, u"规格型号"_s, u"数量"_s,
                                         u"金额"_s};
        if (row == 0)
            return titles[col];
        switch (col) {
        case 0:
            return QString::number(row);
        case 1:
            return u"欧式布料沙发%1"_s.arg(row);
        case 2:
            return u"%1x90cm"_s.arg(row % 300);
        case 3:
            return QString::number(row % 17);
        default:
            return QString::number((row % 997) * 13.5, 'f', 2);
        }
    }
    int columnWidth(int col) const override { return col == 0 ? 40 : 100; }

private:
    int m_rows;
};

void BM_PrintList(benchmark::State& state)
{
    QTemporaryDir dir;
    theApp.m_strAppFolder = dir.path() + u'/';
    // The settings dialog is answered as the tests answer it, never shown.
    ui::setTestMode(true);
    print::Printer::setTestMode(true);
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        static_cast<CPrintSettingsDlg&>(d).OnOK();
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    CPrintJob job;
    for (int c = 1; c <= 4; ++c)
        job.SetColumn(c, 1);
    const BenchRows rows(int(state.range(0)));
    for (auto _ : state) {
        print::Printer::setTestOutput(dir.filePath(u"list.pdf"_s));
        benchmark::DoNotOptimize(PrintGridRows(rows, u"库存"_s, job));
    }
    state.counters["per_row"] = benchmark::Counter(
        double(state.iterations()) * double(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    print::Printer::setTestMode(false);
    ui::Dialog::setModalHandler(nullptr);
    ui::setTestMode(false);
}
BENCHMARK(BM_PrintList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
