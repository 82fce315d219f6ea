// The purchase needs against a hand-written read of the same products in the same run, in a
// shop of 10^5 products: 计算采购单 over 10^3 production-order lines and 生成采购计划 over 10^3
// plan rows, each line's product with a bill of five materials drawn from 5000 materials (3932 of
// them used). The hand-written side reads every bill file and the products its materials name with
// one prepared statement per code, every column read typed as its display text; for the plan it
// also writes what 生成采购计划 writes (the header of order 1, its lines deleted and one line per
// distinct material inserted with one prepared INSERT, one transaction). The ratios are printed at
// the end.

#include "../support/BenchSupport.h"
#include "../support/ShopContext.h"
#include "core/ProgramFolder.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkText.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "production/bom/BomFiles.h"
#include "production/rules/PurchaseNeeds.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::RatioReporter;

constexpr int kProducts = 100000;
constexpr int kLines = 1000;
constexpr int kMaterials = 5000;
constexpr int kPerBill = 5;
// Finished products take the codes 50001 to 51000, well above the 5000 materials, so no bill names
// a finished product as its material.
constexpr int kFirstFinished = 50001; // finished products from here, materials from 1
// Follows from materialOf. Modulo 5000, 131 equals 7 * 733, so a material is 7 * (line + 733 * k)
// % 5000 + 1. The bracket runs from 0 to 999 + 4 * 733 = 3931 without a gap, and as 7 shares no
// factor with 5000 each value gives another material: 3932. A change to any of these constants
// needs this number worked out again.
constexpr int kPlanned = 3932;        // the distinct materials of the bills

struct Shop
{
    QTemporaryDir dir;
    QString path;
    QString folder;
    std::unique_ptr<db::Connection> connection;
    QVector<COrderLineNeed> lines;
    QVector<CPlanNeed> plan;
};

int materialOf(int line, int k)
{
    return (line * 7 + k * 131) % kMaterials + 1;
}

// Builds the products, the bill files and the two input lists at the first call; all four
// benchmarks then work on the same shop. It is not deleted, so main closes the connection.
Shop& shop()
{
    static Shop* s = [] {
        auto* made = new Shop;
        made->path = made->dir.filePath(u"ERP.db"_s);
        made->folder = made->dir.path() + u'/';
        QString error;
        if (!CProgramFolder::CreateDatabase(made->path, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
        {
            // A raw connection for the fill alone, closed at the end of this block before the
            // program's own connection is opened.
            sqlite3* db = nullptr;
            check(sqlite3_open(made->path.toUtf8().constData(), &db), db);
            bench::exec(db, "BEGIN");
            sqlite3_stmt* insert = nullptr;
            check(sqlite3_prepare_v2(db,
                                     "INSERT INTO 产品 (产品类别, 产品名称, 单位, 最后进价, "
                                     "库存数, 门店数, 仓库数, 供应商, 备注, 仓库代号) VALUES "
                                     "('材料', ?, '米', 2.5, ?, 0, ?, '供方', '', '002')",
                                     -1, &insert, nullptr),
                  db);
            // The INSERT gives no 产品编码: the bills below count on the database numbering the
            // products 1, 2, 3 in the order they are inserted, so that 材料7 has code 7.
            for (int i = 1; i <= kProducts; ++i) {
                const QByteArray name = u"材料%1"_s.arg(i).toUtf8();
                sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                // The stock, 0 to 39, goes to 库存数 and again to 仓库数, with 门店数 at 0, so that the
                // total agrees with its parts.
                sqlite3_bind_double(insert, 2, i % 40);
                sqlite3_bind_double(insert, 3, i % 40);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            bench::exec(db, "COMMIT");
            sqlite3_close(db);
        }
        made->connection = db::Connection::openSqlite(made->path);
        for (int line = 0; line < kLines; ++line) {
            const int code = kFirstFinished + line;
            const QString name = u"材料%1"_s.arg(code);
            QString text = bom::KeyText(name, QString::number(code));
            for (int k = 0; k < kPerBill; ++k) {
                const int m = materialOf(line, k);
                text += u"\r\n"_s + bom::MaterialLine(u"材料%1"_s.arg(m), QString::number(m), 1.5);
            }
            // The file is named by the same key of name and code from which handRead builds its
            // path.
            bom::WriteBill(made->folder, bom::KeyText(name, QString::number(code)), text);
            // The quantity 3 stands here, in the plan row below and as the factor in handRead; the
            // three have to change together.
            made->lines.append({QString::number(code), u"成品"_s, name, u"套"_s, u"3"_s, u"001"_s});
            made->plan.append({QString::number(code), name, u"3"_s});
        }
        return made;
    }();
    return *s;
}

// A product as the hand-written side reads it: every column's display text.
using HandProduct =
    QStringList; // 产品编码, 产品类别, 产品名称, 单位, 仓库代号, 供应商, 最后进价, 库存数

// By hand: every bill file read and its materials looked up, each column as its display text;
// each material's product kept with the quantity the bills need of it, in first-seen order.
std::vector<std::pair<HandProduct, double>> handRead(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db,
                             "SELECT 产品编码, 产品类别, 产品名称, 单位, 仓库代号, 供应商, "
                             "最后进价, 库存数 FROM 产品 WHERE 产品编码=?",
                             -1, &stmt, nullptr),
          db);
    bench::DisplayColumns columns(stmt);
    std::vector<std::pair<HandProduct, double>> needs;
    // Maps a product code to its position in needs. A position stays valid when the vector grows,
    // which a pointer to the element would not.
    QHash<QString, size_t> byCode;
    for (const COrderLineNeed& line : shop().lines) {
        QFile file(bom::FilePath(shop().folder, bom::KeyText(line.name, line.code), u".txt"_s));
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        const QStringList lines = bom::Lines(text::fromGbk(file.readAll()));
        for (int i = 1; i < lines.size(); ++i) {
            const bom::CMaterial m = bom::ParseMaterial(lines[i]);
            sqlite3_bind_int64(stmt, 1, m.code.toLongLong());
            // A code without a product gives no row and adds nothing to the needs.
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                HandProduct product;
                for (int c = 0; c < 8; ++c)
                    product.append(columns.text(stmt, c));
                const auto found = byCode.constFind(product[0]);
                if (found != byCode.constEnd()) {
                    needs[*found].second += m.quantity * 3;
                } else {
                    // The size before the append is the position the new entry will get. The code
                    // is taken as the key here, before the product is moved away on the next line.
                    byCode.insert(product[0], needs.size());
                    needs.emplace_back(std::move(product), m.quantity * 3);
                }
            }
            // SQLite refuses new bindings on a statement that was stepped and not reset, so this
            // has to come before the next material.
            sqlite3_reset(stmt);
        }
    }
    sqlite3_finalize(stmt);
    return needs;
}

// By hand: the plan's writes, one transaction.
void handWritePlan(sqlite3* db, const std::vector<std::pair<HandProduct, double>>& needs)
{
    // Takes the write lock at the start instead of at the first write.
    bench::exec(db, "BEGIN IMMEDIATE");
    bench::exec(db, "UPDATE 采购单 SET 日期='2024-03-31 00:00:00', 经手人='张三' WHERE "
                    "采购单编码=1");
    // Zero changed rows means that order 1 does not exist yet, so its header is inserted; in later
    // iterations the UPDATE finds it.
    if (sqlite3_changes(db) == 0)
        bench::exec(db, "INSERT INTO 采购单 (采购单编码, 日期, 经手人) VALUES (1, "
                        "'2024-03-31 00:00:00', '张三')");
    // Without this, every iteration would add another 3932 lines to the same order.
    bench::exec(db, "DELETE FROM 采购明细 WHERE 采购单编码=1");
    sqlite3_stmt* insert = bench::prepare(
        db,
        "INSERT INTO 采购明细 (采购单编码, 产品编码, 产品类别, 产品名称, 单位, 仓库代号, 供应商, "
        "单价, 需求量, 现有数, 拟购数, 金额) VALUES (1,?,?,?,?,?,?,?,?,?,?,?)");
    for (const auto& [product, need] : needs) {
        sqlite3_bind_int64(insert, 1, product[0].toLongLong());
        // Parameters count from 1 and the product's fields from 0, so field c goes to parameter c
        // + 1. Fields 1 to 5 are text; the price and the stock are converted to numbers below.
        for (int c = 1; c <= 5; ++c) {
            const QByteArray text = product[c].toUtf8();
            sqlite3_bind_text(insert, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        const double price = product[6].toDouble();
        const double stock = product[7].toDouble();
        // Only what the stock does not cover, and not below zero. Material 1 needs 4.5 and has 1,
        // so 3.5 are bought for 8.75 at 2.5 each; material 132 needs 9 and has 12, so nothing is.
        const double toBuy = need > stock ? need - stock : 0;
        sqlite3_bind_double(insert, 7, price);
        sqlite3_bind_double(insert, 8, need);
        sqlite3_bind_double(insert, 9, stock);
        sqlite3_bind_double(insert, 10, toBuy);
        sqlite3_bind_double(insert, 11, toBuy * price);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    bench::exec(db, "COMMIT");
}

void BM_PurchaseNeeds(benchmark::State& state)
{
    Shop& s = shop();
    size_t rows = 0;
    for (auto _ : state) {
        const CPurchaseNeeds needs = BuildPurchaseNeeds(*s.connection, s.folder, s.lines);
        rows = size_t(needs.rows.size());
        benchmark::DoNotOptimize(rows);
    }
    // One row for every material of every line, 5000 in all: here a material shared by two bills
    // is listed for both, unlike in the plan.
    if (rows != size_t(kLines * kPerBill))
        state.SkipWithError(("not every material listed: " + std::to_string(rows)).c_str());
}

void BM_PurchasePlan(benchmark::State& state)
{
    Shop& s = shop();
    const CPostingContext context = bench::ShopContext(s.connection.get(), s.folder);
    int lines = 0;
    for (auto _ : state) {
        CReport report;
        lines = GeneratePurchasePlan(context, s.plan, report);
        benchmark::DoNotOptimize(lines);
    }
    // The plan merges the shared materials, so its lines are the distinct ones.
    if (lines != kPlanned)
        state.SkipWithError("not every material planned");
}

void BM_HandRead(benchmark::State& state)
{
    // Makes the shop before its path is opened and before the clock runs.
    shop();
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(shop().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
          db);
    for (auto _ : state)
        benchmark::DoNotOptimize(handRead(db).size());
    sqlite3_close(db);
}

void BM_HandPlan(benchmark::State& state)
{
    shop();
    sqlite3* db = nullptr;
    // Opened for writing, unlike in BM_HandRead, as the same connection reads the needs and then
    // writes the plan.
    check(sqlite3_open(shop().path.toUtf8().constData(), &db), db);
    size_t lines = 0;
    for (auto _ : state) {
        const auto needs = handRead(db);
        handWritePlan(db, needs);
        lines = needs.size();
    }
    if (lines != size_t(kPlanned))
        state.SkipWithError(("not every material planned: " + std::to_string(lines)).c_str());
    sqlite3_close(db);
}

BENCHMARK(BM_PurchaseNeeds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurchasePlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandPlan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before anything asks for local time. With TZ unset, glibc checks /etc/localtime
    // again at each conversion; naming the file here avoids that and keeps the same zone. A TZ
    // already set is left alone.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    // The same day that handWritePlan writes into the header of the order.
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 3, 31), QTime(9, 0)));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each measured function with its counterpart by hand. The keys are the registered names, and
    // a pair with a side that did not run is left out.
    for (const auto& [name, hand] : {std::pair{"BM_PurchaseNeeds", "BM_HandRead"},
                                     std::pair{"BM_PurchasePlan", "BM_HandPlan"}}) {
        const auto raw = reporter.times.find(hand);
        const auto measured = reporter.times.find(name);
        if (measured != reporter.times.end() && raw != reporter.times.end())
            std::printf("%-18s %d lines   %8.1f ms   by hand %7.1f ms   ratio %5.2f\n", name,
                        kLines, measured->second, raw->second, measured->second / raw->second);
    }
    // The shop itself is not destroyed, so its connection is closed here, while the application
    // object still exists.
    shop().connection.reset();
    return 0;
}
