// 计算 and 自动分析出库单 of the cost dialog's rules against the same work done by hand with raw
// SQLite calls, in the same run, on a shop of 10^5 products:
//   calculate: the needs of a three-level bill of about 10^3 lines (every material out of
//              stock, so every level is exploded), against one hand-written statement reading
//              those products, every column read typed as its display text;
//   analyse:   the stock-out analysis over the movements (a thousand products each issued ten
//              materials, the rest of the movements sales), bills written afresh each time,
//              against one hand-written movement query plus the same file writes (each
//              bill replaced whole, as every bill is written); both ask the engine only for
//              the movements whose 理由 can be a key text (LIKE '%]%').
// The ratios are printed at the end.

#include "../support/BenchSupport.h"
#include "core/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkText.h"
#include "production/bom/BomFiles.h"
#include "production/bom/CostCalculation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::exec;
using bench::RatioReporter;

constexpr int kProducts = 100000;
constexpr int kBuilt = 1000;                        // products with issued materials
constexpr int kIssuedEach = 10;                     // materials issued per built product
constexpr int kMovements = 1000000;                 // all movements, most of them sales
constexpr int kTop = 10, kMiddle = 10, kBottom = 9; // bill: 10 + 100 + 900 lines

QString productName(int code)
{
    return u"材料%1"_s.arg(code);
}

struct Shop
{
    QTemporaryDir dir;
    QString path;
    QString dataFolder;
    QString bill; // the bill as the text box holds it
    QStringList billCodes;
};

Shop& shop()
{
    static Shop* s = [] {
        auto* made = new Shop;
        made->path = made->dir.filePath(u"ERP.db"_s);
        made->dataFolder = made->dir.path() + u'/';
        QString error;
        if (!CProgramFolder::CreateDatabase(made->path, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
        sqlite3* db = nullptr;
        check(sqlite3_open(made->path.toUtf8().constData(), &db), db);
        exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(
                  db,
                  "INSERT INTO 产品 (产品编码, 产品类别, 产品名称, 规格型号, 单位, "
                  "成本价, 门店数, 仓库数, 库存数) VALUES (?,'材料',?,'1米','米',?,0,0,0)",
                  -1, &insert, nullptr),
              db);
        for (int code = 1; code <= kProducts; ++code) {
            sqlite3_bind_int(insert, 1, code);
            const QByteArray name = productName(code).toUtf8();
            sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, 1.5 + code % 17);
            check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO 出入库明细 (理由, 产品名称, 产品编码, 数量) "
                                 "VALUES (?,?,?,?)",
                                 -1, &insert, nullptr),
              db);
        for (int i = 0; i < kMovements; ++i) {
            const bool issued = i < kBuilt * kIssuedEach;
            const int built = 1 + i % kBuilt;
            const int material =
                issued ? kBuilt + 1 + (i * 7919) % (kProducts - kBuilt) : 1 + (i * 31) % kProducts;
            const QByteArray reason =
                issued ? bom::KeyText(productName(built), QString::number(built)).toUtf8()
                       : QByteArray("销售");
            const QByteArray name = productName(material).toUtf8();
            sqlite3_bind_text(insert, 1, reason.constData(), int(reason.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, material);
            sqlite3_bind_double(insert, 4, 1 + i % 5);
            check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec(db, "COMMIT");
        sqlite3_close_v2(db);

        // Three levels, codes spread over the table; one blank per level in the text box.
        QStringList pieces{u"沙发A[1]"_s};
        int next = 0;
        auto material = [&](int depth) {
            const int code = 2 + (next++ * 97) % (kProducts - 1);
            made->billCodes << QString::number(code);
            pieces << QString(depth, u' ') + productName(code) + u'[' + QString::number(code) +
                          u"]:2"_s;
        };
        for (int a = 0; a < kTop; ++a) {
            material(1);
            for (int b = 0; b < kMiddle; ++b) {
                material(2);
                for (int c = 0; c < kBottom; ++c)
                    material(3);
            }
        }
        made->bill = pieces.join(u',');
        return made;
    }();
    return *s;
}

void BM_CalculateRules(benchmark::State& state)
{
    auto connection = db::Connection::openSqlite(shop().path);
    const bom::CBomTree tree = bom::CBomTree::FromBoxText(shop().bill);
    for (auto _ : state) {
        bom::CMaterialNeeds needs(*connection);
        needs.Calculate(tree, 2);
        if (needs.Rows().isEmpty())
            state.SkipWithError("no needs listed");
        benchmark::DoNotOptimize(bom::UnitMaterialCost(tree, needs.Products()));
    }
}

void BM_CalculateRaw(benchmark::State& state)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(shop().path.toUtf8().constData(), &db), db);
    const QByteArray sql = (u"SELECT 产品编码, 产品名称, 规格型号, 单位, 成本价, 库存数 FROM 产品 "
                            u"WHERE 产品编码 IN ("_s +
                            shop().billCodes.join(u',') + u')')
                               .toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::rawRows(db, sql.constData()).size());
    sqlite3_close_v2(db);
}

void removeBills()
{
    QDir(bom::Folder(shop().dataFolder)).removeRecursively();
}

void BM_AnalyseRules(benchmark::State& state)
{
    auto connection = db::Connection::openSqlite(shop().path);
    for (auto _ : state) {
        state.PauseTiming();
        removeBills();
        state.ResumeTiming();
        const bom::CAnalysisResult result = bom::AnalyseStockOut(*connection, shop().dataFolder);
        if (result.created != kBuilt)
            state.SkipWithError("not every bill created");
    }
}

// One movement query, the materials of each key text gathered once each, one file per key.
void BM_AnalyseRaw(benchmark::State& state)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(shop().path.toUtf8().constData(), &db), db);
    for (auto _ : state) {
        state.PauseTiming();
        removeBills();
        state.ResumeTiming();
        QDir().mkpath(bom::Folder(shop().dataFolder));
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "SELECT 理由, 产品名称, 产品编码, 数量 FROM 出入库明细 "
                                 "WHERE 理由 LIKE '%]%'",
                                 -1, &stmt, nullptr),
              db);
        QHash<QString, QStringList> lines;
        QHash<QString, QSet<QString>> seen;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString reason =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                  sqlite3_column_bytes(stmt, 0));
            if (!reason.endsWith(u']'))
                continue;
            const QString code = QString::number(sqlite3_column_int(stmt, 2));
            if (seen[reason].contains(code))
                continue;
            seen[reason].insert(code);
            lines[reason] << u' ' +
                                 QString::fromUtf8(
                                     reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                     sqlite3_column_bytes(stmt, 1)) +
                                 u'[' + code + u"]:"_s +
                                 QString::number(sqlite3_column_double(stmt, 3));
        }
        sqlite3_finalize(stmt);
        for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
            // Written the way every bill is written (whole or not at all).
            if (!text::writeBytes(bom::FilePath(shop().dataFolder, it.key(), u".txt"_s),
                                  text::toGbk(it.key() + u"\r\n"_s + it.value().join(u"\r\n"_s))))
                state.SkipWithError("a bill could not be written");
        }
        if (lines.size() != kBuilt)
            state.SkipWithError("not every bill written");
    }
    sqlite3_close_v2(db);
}

BENCHMARK(BM_CalculateRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseRules)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AnalyseRaw)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_CalculateRules", "BM_CalculateRaw"},
        {"BM_AnalyseRules/iterations:3", "BM_AnalyseRaw/iterations:3"}};
    for (const auto& [own, raw] : pairs) {
        const auto a = reporter.times.find(own);
        const auto b = reporter.times.find(raw);
        if (a != reporter.times.end() && b != reporter.times.end())
            std::printf("%-30s rules %9.1f ms   raw %9.1f ms   ratio %5.2f\n", own, a->second,
                        b->second, a->second / b->second);
    }
    return 0;
}
