// The production plan's sheet at 10^4 and 10^5 rows: the workbook written as the list's export
// writes it (rows made as they go, strings inline), and EXCEL导入 of it into an empty daily plan
// (the sheet read and every cell checked, then the rows inserted in portions). Each is timed at
// both sizes; the end prints the time a row and the ratio of 10^5 to 10^4, which a linear import
// keeps near 10.

#include "../support/BenchSupport.h"
#include "../support/ShopContext.h"
#include "core/ProgramFolder.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/xlsx/Reader.h"
#include "platform/xlsx/Workbook.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "production/rules/PlanRules.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using bench::RatioReporter;

// 产品编码, 产品类别, 产品名称, 月计划, 1日 .. 31日, 排序号: the export of the daily plan.
constexpr int kColumns = 36;

// The folder, its database and the one connection that the import benchmark works on at both
// sizes.
struct Shop
{
    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<db::Connection> connection;
};

// Made at the first call and kept behind a static pointer that is not deleted, so the connection
// is not closed by leaving the program: main resets it itself.
Shop& shop()
{
    static Shop* s = [] {
        auto* made = new Shop;
        made->folder = made->dir.path() + u'/';
        const QString path = made->dir.filePath(u"ERP.db"_s);
        QString error;
        if (!CProgramFolder::CreateDatabase(path, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
        made->connection = db::Connection::openSqlite(path);
        return made;
    }();
    return *s;
}

// One file a size, so the sheet of 10^4 rows and that of 10^5 do not overwrite each other.
QString sheetPath(int rows)
{
    return shop().folder + u"plan-%1.xlsx"_s.arg(rows);
}

// The sheet of a plan of that many rows, every day planned.
bool writeSheet(int rows)
{
    xlsx::Workbook book;
    book.setInlineStrings(true);
    auto& sheet = book.addSheet(u"Sheet1"_s);
    // Row 0 holds the titles, so the data starts at row 1 and the finished sheet has rows + 1
    // rows.
    for (int c = 0; c < kColumns; ++c)
        sheet.setText(0, c, c == 0 ? u"产品编码"_s : u"列%1"_s.arg(c));
    xlsx::Workbook::RowSource source;
    source.firstRow = 1;
    source.rows = rows;
    source.columns = kColumns;
    // Called for the value of a cell instead of the rows being stored beforehand. It works from r
    // and c alone and captures nothing, so it stays valid after source is moved into the sheet.
    source.cell = [](int r, int c, xlsx::Workbook::Value& value) {
        if (c == 1 || c == 2) {
            value.kind = xlsx::Workbook::Value::Kind::Text;
            value.text = c == 1 ? u"成品一库沙发"_s : u"沙发%1"_s.arg(r);
            return;
        }
        value.kind = xlsx::Workbook::Value::Kind::Number;
        // Column 0 is the code, the last column the row number, and the rest lie between 1 and 9,
        // so no day is left at zero. Row 10, column 3 gives 13 % 9 + 1 = 5.
        value.number = c == 0 ? 100000 + r : c == kColumns - 1 ? r : (r + c) % 9 + 1;
    };
    sheet.setRows(std::move(source));
    return book.save(sheetPath(rows));
}

void BM_WriteSheet(benchmark::State& state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        if (!writeSheet(rows))
            state.SkipWithError("the sheet was not written");
    }
    state.counters["rows"] = rows;
}

void BM_ReadSheet(benchmark::State& state)
{
    const int rows = int(state.range(0));
    // Written before the loop, so the time is that of reading alone.
    if (!writeSheet(rows)) {
        state.SkipWithError("the sheet was not written");
        return;
    }
    for (auto _ : state) {
        xlsx::Reader reader;
        // The title row counts, hence rows + 1. A file that opens but has another number of rows
        // is an error too, so a short read cannot pass as a fast one.
        if (!reader.open(sheetPath(rows)) || reader.rowCount() != rows + 1) {
            state.SkipWithError(qPrintable(reader.errorString()));
            return;
        }
    }
    state.counters["rows"] = rows;
}

void BM_ImportSheet(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Shop& s = shop();
    if (!writeSheet(rows)) {
        state.SkipWithError("the sheet was not written");
        return;
    }
    const CPostingContext context = bench::ShopContext(s.connection.get(), s.folder);
    for (auto _ : state) {
        state.PauseTiming();
        // Every pass has to import into an empty table; emptying it is kept out of the time.
        s.connection->execute(u"DELETE FROM 生产计划表"_s);
        state.ResumeTiming();
        xlsx::Reader reader;
        // The workbook names the sheet "Sheet1", so this depends on selectSheet ignoring case.
        if (!reader.open(sheetPath(rows)) || !reader.selectSheet(u"sheet1"_s)) {
            state.SkipWithError(qPrintable(reader.errorString()));
            return;
        }
        GridRows listed;
        CReport report;
        // The lambda holds the reader by reference, so the reader has to outlive the call. The row
        // count passed in includes the titles, while listed is expected to hold the data rows
        // only.
        const bool whole = ImportPlanSheet(
            context, DailyPlanTable(), [&reader](int r, int c) { return reader.text(r, c); },
            reader.rowCount(), listed, report);
        if (!whole || listed.size() != rows) {
            state.SkipWithError(qPrintable(report.Texts().join(u' ')));
            return;
        }
    }
    state.counters["rows"] = rows;
}

// A fixed iteration count becomes part of the benchmark's name, which is why main looks for
// "/10000/iterations:1". Changing Iterations here without the lookup would leave the report empty.
BENCHMARK(BM_WriteSheet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadSheet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportSheet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    bench::BenchmarkRun run(argc, argv);
    // A fixed day and hour, so that the result does not depend on when the benchmark is run.
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 3, 31), QTime(9, 0)));
    const RatioReporter& reporter = run.Run();
    for (const char* name : {"BM_WriteSheet", "BM_ReadSheet", "BM_ImportSheet"}) {
        const auto small = reporter.times.find(std::string(name) + "/10000/iterations:1");
        const auto big = reporter.times.find(std::string(name) + "/100000/iterations:1");
        if (small == reporter.times.end() || big == reporter.times.end())
            continue;
        // Milliseconds times 1000 over the rows gives microseconds a row: 500 ms for 10^4 is 50
        // us, and 5000 ms for 10^5 is 50 us again, with a ratio of 10.
        std::printf("%-15s 10^4 %8.1f ms (%5.1f us a row)   10^5 %8.1f ms (%5.1f us a row)   "
                    "ratio %5.2f\n",
                    name, small->second, small->second * 1000 / 1e4, big->second,
                    big->second * 1000 / 1e5, big->second / small->second);
    }
    shop().connection.reset();
    return 0;
}
