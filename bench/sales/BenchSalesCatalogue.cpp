// The sales dialog's catalogue against the same statement stepped by hand, in the same run:
//   open: the dialog made and initialised (rights, category tree, the header row reserved, the
//         first fill of 51 products, in 序号 order, the line columns and choices)
//         against the same done by hand on a connection kept across opens, as the program keeps
//         its own, each statement prepared once: the same form made, the category file and the
//         operator's copy read and compared, the product columns, the 51 rows the dialog shows
//         with each column read typed and kept as the program's display text, the header row
//         reserved (the claim of a voided row, then the insert, one commit), the line table's
//         columns, the customers and the warehouses, and the option, number and customer files;
//   root: a click on the tree's root (every product filled)
//         against the same for every row.
// The first fill reads only the 51 rows it shows (rows_read, at most 100), so the open no longer
// grows with the catalogue. 10^5 products; the ratios and the first iterations in the process are
// printed at the end.

#include "../support/BenchSupport.h"
#include "../support/DialogRun.h"
#include "../support/ProgramStart.h"
#include "../support/ShopLogIn.h"
#include "core/MervantaApp.h"
#include "platform/text/GbkText.h"
#include "sales/SalesDlg.h"
#include "ui_SalesDlg.h"

#include <QDialog>
#include <QFile>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::check;
using bench::RatioReporter;

constexpr int kProducts = 100000;
const char* const kStatement = "SELECT * FROM 产品 Where 1=1 Order by 序号";

// A finished-goods shop of 10^5 products in two categories, numbered 1.. by 序号.
struct Shop
{
    QString folder = bench::runFolder().path() + u'/';
    QString path;

    Shop()
    {
        sqlite3* db = bench::newShopDatabase(u"ERP.db"_s, &path);
        text::writeLines(folder + u"产品类别.txt"_s,
                         {u"全部"_s, u" 成品库"_s, u"  书桌"_s, u"  沙发"_s});
        bench::exec(db, "BEGIN IMMEDIATE");
        sqlite3_stmt* stmt = nullptr;
        check(
            sqlite3_prepare_v2(db,
                               "INSERT INTO 产品 (产品类别,产品名称,拼音码,规格型号,单位,最后进价,"
                               "零售价,库存数,门店数,仓库数,供应商,备注,产品编号,颜色,仓库代号,"
                               "序号) VALUES (?,?,?,?,'张',?,?,5,2,3,'本厂',?,?,'胡桃色','001',?)",
                               -1, &stmt, nullptr),
            db);
        for (int i = 0; i < kProducts; ++i) {
            const std::string category = i % 2 ? "成品库书桌" : "成品库沙发";
            const std::string name = (i % 2 ? "实木书桌" : "布艺沙发") + std::to_string(i % 97);
            const std::string pinyin = "PY" + std::to_string(i % 1000);
            const std::string model = std::to_string(1000 + i % 15 * 100) + "*600";
            const std::string remark = i % 11 ? "" : "样品，勿售";
            const std::string serial = "CP" + std::to_string(200000 + i);
            int k = 0;
            for (const std::string* text : {&category, &name, &pinyin, &model})
                sqlite3_bind_text(stmt, ++k, text->c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(stmt, ++k, 60 + i % 400);
            sqlite3_bind_double(stmt, ++k, 100 + i % 400);
            sqlite3_bind_text(stmt, ++k, remark.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, ++k, serial.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(stmt, ++k, i + 1);
            check(sqlite3_step(stmt), db);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        bench::exec(db, "COMMIT");
        sqlite3_close_v2(db);
    }
};

Shop& shop()
{
    static Shop s;
    return s;
}

void logIn(Shop& s)
{
    bench::logInAsAdministrator(s.path, s.folder, {u"001"_s}, {u"成品库"_s});
    bench::startAsTheProgram();
}

// Every column of the statement's first `limit` rows as its display text.
std::vector<QStringList> rawRead(const Shop& s, size_t limit)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(s.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    std::vector<QStringList> rows = bench::rawRows(db, kStatement, {}, limit);
    sqlite3_close_v2(db);
    return rows;
}

void BM_OpenDialog(benchmark::State& state)
{
    Shop& s = shop();
    logIn(s);
    bench::FirstIteration first(state, "open dialog");
    for (auto _ : state) {
        std::unique_ptr<CSalesDlg> dlg;
        first.time([&] {
            dlg = std::make_unique<CSalesDlg>();
            dlg->initDialog();
        });
        if (dlg->m_nCatalogueRows != 52)
            state.SkipWithError("the first fill is not 51 rows");
        // The first fill reads only the products it shows.
        state.counters["rows_read"] = dlg->m_pane.RowsRead();
        if (dlg->m_pane.RowsRead() > 100)
            state.SkipWithError("the first fill read more than 100 rows");
        state.PauseTiming();
        dlg.reset();
        state.ResumeTiming();
    }
    theApp.m_pConnection.reset();
}

void runRaw(benchmark::State& state, size_t limit, const char* name)
{
    Shop& s = shop();
    bench::FirstIteration first(state, name);
    for (auto _ : state) {
        std::vector<QStringList> rows;
        first.time([&] { rows = rawRead(s, limit); });
        state.PauseTiming();
        rows.clear();
        state.ResumeTiming();
    }
}

// The open done by hand (see the head of this file), its statements prepared at their first use
// and kept with the connection.
class RawOpen
{
public:
    explicit RawOpen(const Shop& s) : m_shop(s)
    {
        check(sqlite3_open(s.path.toUtf8().constData(), &m_db), m_db);
    }
    ~RawOpen()
    {
        for (sqlite3_stmt* stmt : m_kept)
            sqlite3_finalize(stmt);
        sqlite3_close_v2(m_db);
    }

    // The dialog's form, with the 51 rows' texts and the reserved key.
    struct Opened
    {
        std::unique_ptr<QDialog> form;
        std::unique_ptr<Ui::CSalesDlg> ui;
        std::vector<QStringList> rows;
        QStringList customers;
        QStringList stores;
        sqlite3_int64 key = 0;
    };

    Opened open()
    {
        Opened o;
        o.form = std::make_unique<QDialog>();
        o.ui = std::make_unique<Ui::CSalesDlg>();
        o.ui->setupUi(o.form.get());
        const QByteArray categories = readFile(u"产品类别.txt"_s);
        benchmark::DoNotOptimize(categories == readFile(u"张三产品类别.txt"_s));
        step(kept(0, "SELECT * FROM 产品 Where 1=0"));
        sqlite3_stmt* rows = kept(1, kStatement);
        bench::DisplayColumns columns(rows);
        while (o.rows.size() < 51 && sqlite3_step(rows) == SQLITE_ROW) {
            QStringList cells;
            cells.reserve(columns.count());
            for (int c = 0; c < columns.count(); ++c)
                cells.append(columns.text(rows, c));
            o.rows.push_back(std::move(cells));
        }
        sqlite3_reset(rows);
        step(kept(2, "BEGIN IMMEDIATE"));
        sqlite3_stmt* claim =
            kept(3, "UPDATE 销货单 SET 备注=? WHERE 备注=? AND 销货单编码=(SELECT "
                    "MIN(销货单编码) FROM 销货单 WHERE 备注=? AND 销货单编码<>?) "
                    "RETURNING 销货单编码");
        sqlite3_bind_text(claim, 1, "", -1, SQLITE_STATIC);
        sqlite3_bind_text(claim, 2, "无效", -1, SQLITE_STATIC);
        sqlite3_bind_text(claim, 3, "无效", -1, SQLITE_STATIC);
        sqlite3_bind_int64(claim, 4, 0);
        if (sqlite3_step(claim) == SQLITE_ROW)
            o.key = sqlite3_column_int64(claim, 0);
        sqlite3_reset(claim);
        if (o.key == 0) {
            sqlite3_stmt* insert =
                kept(4, "INSERT INTO 销货单 (销货日期,经手人,仓库代号) VALUES (?,?,?)");
            sqlite3_bind_text(insert, 1, "2024-03-20 00:00:00", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, "张三", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, "001", -1, SQLITE_STATIC);
            step(insert);
            o.key = sqlite3_last_insert_rowid(m_db);
        }
        step(kept(5, "COMMIT"));
        step(kept(6, "SELECT * FROM 销货明细 WHERE 1=0"));
        o.customers = texts(kept(7, "SELECT 客户名 FROM 客户 ORDER BY 客户编码"));
        o.stores = texts(kept(8, "SELECT 仓库名称 FROM 仓库 ORDER BY 仓库代号"));
        for (const QString& file :
             {u"销售配置.txt"_s, u"销货单单据编号.txt"_s, u"销售单默认销售客户.txt"_s})
            benchmark::DoNotOptimize(readFile(file));
        return o;
    }

private:
    sqlite3_stmt* kept(size_t slot, const char* sql)
    {
        if (m_kept.size() <= slot)
            m_kept.resize(slot + 1, nullptr);
        if (!m_kept[slot])
            check(sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_kept[slot],
                                     nullptr),
                  m_db);
        return m_kept[slot];
    }
    void step(sqlite3_stmt* stmt)
    {
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            check(rc, m_db);
        sqlite3_reset(stmt);
    }
    static QStringList texts(sqlite3_stmt* stmt)
    {
        QStringList all;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 0) != SQLITE_NULL)
                all.append(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        }
        sqlite3_reset(stmt);
        return all;
    }
    QByteArray readFile(const QString& name) const
    {
        QFile file(m_shop.folder + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const Shop& m_shop;
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_kept;
};

void BM_OpenRaw(benchmark::State& state)
{
    Shop& s = shop();
    logIn(s);
    RawOpen raw(s);
    bench::FirstIteration first(state, "open raw");
    for (auto _ : state) {
        RawOpen::Opened opened;
        first.time([&] { opened = raw.open(); });
        if (opened.rows.size() != 51 || opened.key == 0)
            state.SkipWithError("the open is not complete");
        state.PauseTiming();
        opened = {};
        state.ResumeTiming();
    }
    theApp.m_pConnection.reset();
}

void BM_RootRaw(benchmark::State& state)
{
    runRaw(state, size_t(-1), "root raw");
}

void BM_RootDialog(benchmark::State& state)
{
    Shop& s = shop();
    logIn(s);
    CSalesDlg dlg;
    dlg.initDialog();
    QTreeWidgetItem* root = dlg.findChild<QTreeWidget*>(u"tree"_s)->topLevelItem(0);
    bench::FirstIteration first(state, "root dialog");
    for (auto _ : state) {
        first.time([&] { dlg.OnTreeSelChanging(root); });
        if (dlg.m_nCatalogueRows != kProducts + 1)
            state.SkipWithError("the fill is not complete");
    }
}

BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RootDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RootRaw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::DialogBenchmarkRun run(argc, argv);
    const RatioReporter& reporter = run.Run();
    for (const char* what : {"Open", "Root"})
        reporter.PrintDialogRatio(what, std::string("BM_") + what + "Dialog",
                                  std::string("BM_") + what + "Raw");
    return 0;
}
