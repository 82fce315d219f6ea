#pragma once

// The shop the stock benchmarks measure on: products and movements written by hand into a new
// delivered database, and the administrator logged in on it.

#include "../support/BenchSupport.h"
#include "../support/ShopLogIn.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/Rights.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <functional>
#include <string>

namespace bench {

// Movement i of a shop: spread evenly over the days from 1 January 2022 to today, of product
// codeOf(i), every third one a stock-out.
struct CShopMovement
{
    QString date;
    int code = 0;
    double quantity = 0;
    const char* direction = "";
    double price = 0;
};
inline CShopMovement shopMovement(int i, int movements, const QDate& today,
                                  const std::function<int(int)>& codeOf)
{
    const QDate first(2022, 1, 1);
    const qint64 days = first.daysTo(today) + 1;
    CShopMovement m;
    m.date =
        first.addDays(qint64(i) * days / movements).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    m.code = codeOf(i);
    m.quantity = 1 + i % 5;
    m.direction = i % 3 != 0 ? "入库" : "出库";
    m.price = 10 + i % 7;
    return m;
}

// Products 1..products (布艺沙发n, 1.8m, 仓库数 100, 成本价 50, 零售价 80, warehouse 001) and
// movements spread evenly over the days from 1 January 2022 to today, movement i of product
// codeOf(i), every third one a stock-out; `more` adds rows in the same transaction.
inline QString makeStockShop(const QString& name, int products, int movements, const QDate& today,
                             const std::function<int(int)>& codeOf,
                             const std::function<void(sqlite3*)>& more = {})
{
    using namespace Qt::StringLiterals;
    QString path;
    sqlite3* db = newShopDatabase(name, &path);
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* product = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO 产品 (产品编码,产品类别,产品名称,规格型号,单位,仓库数,"
                             "门店数,库存数,成本价,零售价,仓库代号,序号) VALUES (?,'一号仓沙发',"
                             "?,'1.8m','张',100,0,100,50,80,'001',?)",
                             -1, &product, nullptr),
          db);
    for (int p = 1; p <= products; ++p) {
        const std::string text = "布艺沙发" + std::to_string(p);
        sqlite3_bind_int(product, 1, p);
        sqlite3_bind_text(product, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(product, 3, p);
        check(sqlite3_step(product), db);
        sqlite3_reset(product);
    }
    sqlite3_finalize(product);
    sqlite3_stmt* move = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO 出入库明细 (出入库单编码,日期,产品编码,产品类别,产品名称,"
                             "数量,单位,理由,出入库,内部调整,仓库名称,仓库代号,单价) VALUES "
                             "(0,?,?,'一号仓沙发','布艺沙发',?,'张',?,?,'否','一号仓','001',?)",
                             -1, &move, nullptr),
          db);
    for (int i = 0; i < movements; ++i) {
        const CShopMovement m = shopMovement(i, movements, today, codeOf);
        const std::string date = m.date.toStdString();
        sqlite3_bind_text(move, 1, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(move, 2, m.code);
        sqlite3_bind_double(move, 3, m.quantity);
        sqlite3_bind_text(move, 4, m.direction, -1, SQLITE_STATIC);
        sqlite3_bind_text(move, 5, m.direction, -1, SQLITE_STATIC);
        sqlite3_bind_double(move, 6, m.price);
        check(sqlite3_step(move), db);
        sqlite3_reset(move);
    }
    sqlite3_finalize(move);
    if (more)
        more(db);
    exec(db, "COMMIT");
    sqlite3_close_v2(db);
    return path;
}

} // namespace bench
