/*
 * Builds a complete stock shop on a PostgreSQL server and removes it again. The constructor
 * creates the schema, lets the schema upgrade make the tables, fills them over the raw connection
 * and keeps a second copy of the movements. Benchmarks then read the same rows through raw or
 * through connections from connect(), and restore() brings the movements back after a run that
 * deleted them. The destructor drops the schema, so connections from connect() must be finished
 * with by then.
 */
#pragma once

// The stock benchmarks' shop on the server: the same products and movements as the SQLite shop,
// loaded through COPY into a schema of its own (dropped at the end), with a raw libpq connection
// beside the program's.

#include "../support/PgBench.h"
#include "InventoryShop.h"
#include "core/NetworkMode.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Backend.h"
#include "platform/db/DbError.h"

#include <QByteArray>
#include <libpq-fe.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

namespace bench {

// line(i) must return a whole row in COPY's text format, with tabs between the columns and a
// newline at the end.
inline void copyRows(PGconn* conn, const QString& copy, int rows,
                     const std::function<QByteArray(int)>& line)
{
    PGresult* r = PQexec(conn, copy.toUtf8().constData());
    bench::checkPg(r, conn);
    PQclear(r);
    for (int i = 0; i < rows; ++i) {
        const QByteArray text = line(i);
        PQputCopyData(conn, text.constData(), int(text.size()));
    }
    PQputCopyEnd(conn, nullptr);
    // Rows the server refuses show up in this result, after the end of the data was sent.
    r = PQgetResult(conn);
    bench::checkPg(r, conn);
    PQclear(r);
}

struct PgShop
{
    // The process id keeps two runs on one server apart.
    QString schema = QStringLiteral("mvinv_%1").arg(getpid());
    std::unique_ptr<db::Connection> admin;
    PGconn* raw = nullptr;
    int products = 0;

    PgShop(int productCount, int movements, const QDate& today,
           const std::function<int(int)>& codeOf)
        : products(productCount)
    {
        using namespace Qt::StringLiterals;
        admin = db::Connection::openPostgres(bench::pgHost());
        admin->backend().execute(u"CREATE SCHEMA "_s + schema);
        {
            auto server = startup::OpenServerDatabase(bench::pgHost(), schema);
            if (UpgradeDatabase(*server) != CSchemaUpgrade::Result::Completed)
                std::abort();
        }
        raw = bench::connectPgRaw(schema);
        copyRows(raw,
                 u"COPY 产品 (产品编码,产品类别,产品名称,规格型号,单位,仓库数,门店数,库存数,成本价,"
                 u"零售价,仓库代号,序号) FROM STDIN"_s,
                 products, [](int i) {
                     const QByteArray p = QByteArray::number(i + 1);
                     return p + "\t一号仓沙发\t布艺沙发" + p +
                            "\t1.8m\t张\t100\t0\t100\t50\t80\t001\t" + p + '\n';
                 });
        copyRows(
            raw,
            u"COPY 出入库明细 (序号,出入库单编码,日期,产品编码,产品类别,产品名称,数量,单位,理由,"
            u"出入库,内部调整,仓库名称,仓库代号,单价) FROM STDIN"_s,
            movements, [&](int i) {
                // Uses the SQLite shop's formula, so row i is the same on both: i = 4 is 入库,
                // quantity 5, price 14.
                const bench::CShopMovement m = bench::shopMovement(i, movements, today, codeOf);
                return QByteArray::number(i + 1) + "\t0\t" + m.date.toUtf8() + '\t' +
                       QByteArray::number(m.code) + "\t一号仓沙发\t布艺沙发\t" +
                       QByteArray::number(m.quantity) + "\t张\t" + m.direction + '\t' +
                       m.direction + "\t否\t一号仓\t001\t" + QByteArray::number(m.price) + '\n';
            });
        // Gives the planner statistics of the filled tables.
        bench::exec(raw, u"ANALYZE 产品"_s);
        bench::exec(raw, u"ANALYZE 出入库明细"_s);
        bench::exec(raw, u"CREATE TABLE mv_kept AS SELECT * FROM 出入库明细"_s);
    }
    ~PgShop()
    {
        using namespace Qt::StringLiterals;
        PQfinish(raw);
        // An exception must not leave a destructor; if the drop fails, the schema stays on the
        // server.
        try {
            admin->backend().execute(u"DROP SCHEMA "_s + schema + u" CASCADE"_s);
        } catch (const db::DbError&) {
        }
    }
    std::unique_ptr<db::Connection> connect() const
    {
        return db::Connection::openPostgres(bench::pgHost(), schema);
    }
    // The movements as loaded, after a year-end deleted most of them.
    void restore() const
    {
        using namespace Qt::StringLiterals;
        // One transaction, so a failed insert does not leave the table empty.
        bench::exec(raw, u"BEGIN"_s);
        bench::exec(raw, u"DELETE FROM 出入库明细"_s);
        // OVERRIDING SYSTEM VALUE keeps the stored 序号 instead of generating new ones.
        bench::exec(raw, u"INSERT INTO 出入库明细 OVERRIDING SYSTEM VALUE SELECT * FROM mv_kept"_s);
        bench::exec(raw, u"COMMIT"_s);
        bench::exec(raw, u"ANALYZE 出入库明细"_s);
    }
};

} // namespace bench
