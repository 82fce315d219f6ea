#include "YearEndStock.h"

#include "InventorySql.h"
#include "StockStatistics.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/InList.h"
#include "posting/DocumentKinds.h"
#include "posting/SaveRunner.h"
#include "posting/StockPosting.h"

#include <array>

using namespace Qt::StringLiterals;

std::optional<QString> YearEndRefusal(const QString& categoryPath)
{
    if (categoryPath.isEmpty())
        return std::nullopt;
    return u"必须选择全部产品才能盘点！"_s;
}

QString YearEndQuestion()
{
    return u"　　　　　　请做好备份再盘点！！！\r\n\r\n盘点后将删除去年的所有记录，确定要现在盘点吗？"_s;
}

QString YearEndNothingCarried(const QDate& today)
{
    const int year = today.year();
    return u"没有%1年1月1日以前的出入库记录，没有结转任何库存。上年度盘点结转的是今年1月1日以前的记录，%1年的记录要到%2年1月1日以后才能盘点。"_s
        .arg(year)
        .arg(year + 1);
}

QHash<qint64, QString> CarryStockForward(const CPostingContext& context,
                                         const std::function<void()>& progress)
{
    db::Connection& connection = *context.connection;
    db::Backend& b = connection.backend();
    const CSqlNames n(b);
    const int year = context.now.date().year();
    const QDateTime cutOff(QDate(year, 1, 1), QTime(0, 0));
    const QDateTime carried(QDate(year - 1, 12, 31), QTime(0, 0));
    const QString movementsTable = n(u"出入库明细"_s), keyColumn = n(u"序号"_s),
                  codeColumn = n(u"产品编码"_s), dirColumn = n(u"出入库"_s),
                  qtyColumn = n(u"数量"_s);
    // The older movements (one mark, the cut-off bound to it) and the kept row of a product (its
    // first stock-in by key, else its first stock-out), with the table's alias as prefix ("m." or
    // "").
    auto olderCondition = [&](const QString& tableAlias) {
        return tableAlias + n(u"日期"_s) + u"<? AND "_s + tableAlias + dirColumn +
               u" IN ('入库','出库')"_s;
    };
    auto keptKeyColumn = [&](const QString& tableAlias) {
        return u"COALESCE(MIN(CASE WHEN "_s + tableAlias + dirColumn + u"='入库' THEN "_s +
               tableAlias + keyColumn + u" END), MIN("_s + tableAlias + keyColumn + u"))"_s;
    };
    auto step = [&progress] {
        if (progress)
            progress();
    };

    // The shop's rows and the warehouses' are carried each on its own (1 and 0), so that each
    // opening row is what 门店数 or 仓库数 held: a transfer is a row of its warehouse, and the
    // share it moved into the shop goes to the shop's opening.
    auto place = [&](const QString& tableAlias) {
        return u"(CASE WHEN "_s + tableAlias + n(u"仓库代号"_s) + u"='000' OR "_s + tableAlias +
               n(u"仓库名称"_s) + u"='门店' THEN 1 ELSE 0 END)"_s;
    };
    struct COpening
    {
        double sum = 0;
        QVariant kept; // none when the place has no older row of its own
        QVariant cost;
    };
    // Alone on the books: a save that moves stock is carried whole or comes after. Run again
    // whole, the carry-forward sums the rows as they are then.
    return SaveTransaction(connection, CBooks::CarriedForward, [&] {
        QHash<qint64, std::array<COpening, 2>> carriedRows;
        QVector<qint64> order; // the products in the order their groups came
        QHash<qint64, QString> openings;
        const QVector<QVariantList> groups = QueryRows(
            b,
            u"SELECT m."_s + codeColumn + u", "_s + place(u"m."_s) + u", SUM(CASE WHEN m."_s +
                dirColumn + u"='入库' THEN m."_s + qtyColumn + u" ELSE -m."_s + qtyColumn +
                u" END), "_s + keptKeyColumn(u"m."_s) + u", p."_s + n(u"成本价"_s) + u" FROM "_s +
                movementsTable + u" m JOIN "_s + n(u"产品"_s) + u" p ON p."_s + codeColumn +
                u"=m."_s + codeColumn + u" WHERE "_s + olderCondition(u"m."_s) + u" GROUP BY m."_s +
                codeColumn + u", "_s + place(u"m."_s) + u", p."_s + n(u"成本价"_s) +
                u" ORDER BY m."_s + codeColumn,
            {cutOff});
        for (const QVariantList& group : groups) {
            const qint64 code = group[0].toLongLong();
            if (!carriedRows.contains(code))
                order.append(code);
            std::array<COpening, 2>& places = carriedRows[code];
            COpening& opening = places[group[1].toInt() == 1 ? 1 : 0];
            opening.sum = group[2].toDouble();
            opening.kept = group[3];
            for (COpening& o : places)
                o.cost = group[4].isNull() ? QVariant(0.0) : group[4];
        }
        const QVector<QVariantList> transfers =
            QueryRows(b,
                      u"SELECT "_s + codeColumn + u", SUM(CASE WHEN "_s + dirColumn +
                          u"='出库' THEN "_s + qtyColumn + u" ELSE -"_s + qtyColumn +
                          u" END) FROM "_s + movementsTable + u" WHERE "_s + olderCondition({}) +
                          u" AND "_s + n(u"理由"_s) + u" IN ('门店->仓库','仓库->门店') AND "_s +
                          place({}) + u"=0 GROUP BY "_s + codeColumn,
                      {cutOff});
        for (const QVariantList& transfer : transfers) {
            const auto it = carriedRows.find(transfer[0].toLongLong());
            if (it != carriedRows.end())
                (*it)[1].sum += transfer[1].toDouble();
        }

        QVector<QVariantList> rewritten;
        QVariantList emptied;
        QVector<std::pair<qint64, COpening>> shopRowsToAdd; // the shop had transfers but no row
        for (qint64 code : order) {
            step();
            const std::array<COpening, 2>& places = carriedRows[code];
            openings.insert(code, StrippedBalance(places[0].sum + places[1].sum));
            for (int at = 0; at < 2; ++at) {
                const COpening& opening = places[at];
                const QString text = StrippedBalance(opening.sum);
                if (!opening.kept.isValid() || opening.kept.isNull()) {
                    if (text != u"0"_s)
                        shopRowsToAdd.append({code, opening});
                } else if (text == u"0"_s) {
                    emptied << opening.kept; // a zero balance leaves no row, not even an older one
                } else {
                    rewritten.append({opening.kept, text.toDouble(), opening.cost});
                }
            }
        }
        // Every other older movement of a product goes, then the kept rows become the openings.
        b.execute(u"DELETE FROM "_s + movementsTable + u" WHERE "_s + olderCondition({}) +
                      u" AND "_s + codeColumn + u" IN (SELECT "_s + codeColumn + u" FROM "_s +
                      n(u"产品"_s) + u") AND "_s + keyColumn + u" NOT IN (SELECT "_s +
                      keptKeyColumn({}) + u" FROM "_s + movementsTable + u" WHERE "_s +
                      olderCondition({}) + u" GROUP BY "_s + codeColumn + u", "_s + place({}) +
                      u')',
                  {cutOff, cutOff});
        const QString remark = u"%1年度盘存"_s.arg(year - 1);
        UpdateFromValues(b, u"出入库明细"_s, u"序号"_s, {u"数量"_s, u"单价"_s}, rewritten,
                         u"%1=?, %2='上年度盘点', %3=?, %4='', %5=0, %6='入库'"_s.arg(
                             n(u"日期"_s), n(u"理由"_s), n(u"备注"_s), n(u"单据编号"_s),
                             n(u"出入库单编码"_s), dirColumn),
                         {carried, remark});
        for (const QVariantList& portion : db::InListPortions(emptied))
            b.execute(u"DELETE FROM "_s + movementsTable + u" WHERE "_s + keyColumn + u" IN ("_s +
                          db::InListMarks() + u')',
                      portion);
        for (const auto& [code, opening] : shopRowsToAdd) {
            const std::optional<CProductFigures> product = ReadProductFigures(connection, code);
            CStockJournalRow row;
            row.productCode = code;
            if (product) {
                row.category = product->category.trimmed();
                row.name = product->name.trimmed();
                row.unit = product->unit.toString().trimmed();
            }
            row.warehouseCode = u"000"_s;
            row.warehouseName = context.WarehouseName(row.warehouseCode);
            row.quantity = StrippedBalance(opening.sum).toDouble();
            row.reason = u"上年度盘点"_s;
            row.remark = remark;
            row.direction = u"入库"_s;
            row.date = carried.date().toString(u"yyyy-MM-dd"_s);
            row.price = opening.cost.toDouble();
            AppendStockJournalRow(connection, row);
        }

        // The ten passes, in this order.
        struct Pass
        {
            QString table, dateColumn, condition;
        };
        const QString carriedReason = u"(%1 IS NULL OR %1<>'上年度盘点')"_s.arg(n(u"理由"_s));
        const QString paid = n(u"结帐情况"_s) + u"='现金'"_s;
        // Each kind's settled headers (due = paid), then its lines: the paid ones of a trading
        // kind, the slips' own movements (not the carried balances).
        QVector<Pass> passes;
        for (CDocKind k : {CDocKind::StockSlip, CDocKind::Receipt, CDocKind::Outsourced,
                           CDocKind::Sale, CDocKind::PurchaseOrder}) {
            const CDocumentKind& kind = DocumentKind(k);
            const bool trading = !kind.dueColumn.isEmpty();
            passes.append({kind.headerTable, kind.dateColumn,
                           trading ? n(kind.dueColumn) + u'=' + n(kind.paidColumn) : QString()});
            passes.append({kind.lineTable, kind.lineDateColumn,
                           trading                    ? paid
                           : k == CDocKind::StockSlip ? carriedReason
                                                      : QString()});
        }
        for (const Pass& pass : passes) {
            step();
            QString sql = u"DELETE FROM %1 WHERE %2<?"_s.arg(n(pass.table), n(pass.dateColumn));
            if (!pass.condition.isEmpty())
                sql += u" AND "_s + pass.condition;
            b.execute(sql, {cutOff});
        }
        // The prices kept for returns of receipt lines now gone: no return will ask for them.
        b.execute(u"DELETE FROM %1 WHERE %2 NOT IN (SELECT %3 FROM %4)"_s.arg(
                      n(u"进价记录"_s), n(u"明细序号"_s), keyColumn, n(u"进货明细"_s)),
                  {});
        return openings;
    });
}
