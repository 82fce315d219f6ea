#include "YearEndStock.h"

#include "InventorySql.h"
#include "StockStatistics.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
#include "platform/db/InList.h"
#include "posting/DocumentKinds.h"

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

    QHash<qint64, QString> openings;
    db::Transaction transaction(connection);
    const QVector<QVariantList> groups = QueryRows(
        b,
        u"SELECT m."_s + codeColumn + u", SUM(CASE WHEN m."_s + dirColumn + u"='入库' THEN m."_s +
            qtyColumn + u" ELSE -m."_s + qtyColumn + u" END), "_s + keptKeyColumn(u"m."_s) +
            u", p."_s + n(u"成本价"_s) + u" FROM "_s + movementsTable + u" m JOIN "_s +
            n(u"产品"_s) + u" p ON p."_s + codeColumn + u"=m."_s + codeColumn + u" WHERE "_s +
            olderCondition(u"m."_s) + u" GROUP BY m."_s + codeColumn + u", p."_s + n(u"成本价"_s),
        {cutOff});
    QVector<QVariantList> rewritten;
    QVariantList emptied;
    for (const QVariantList& group : groups) {
        step();
        const QString text = StrippedBalance(group[1].toDouble());
        openings.insert(group[0].toLongLong(), text);
        if (text == u"0"_s)
            emptied << group[2]; // a zero balance leaves no row, not even an older carry-forward
        else
            rewritten.append({group[2], text.toDouble(), group[3].isNull() ? 0.0 : group[3]});
    }
    // Every other older movement of a product goes, then the kept rows become the openings.
    b.execute(u"DELETE FROM "_s + movementsTable + u" WHERE "_s + olderCondition({}) + u" AND "_s +
                  codeColumn + u" IN (SELECT "_s + codeColumn + u" FROM "_s + n(u"产品"_s) +
                  u") AND "_s + keyColumn + u" NOT IN (SELECT "_s + keptKeyColumn({}) +
                  u" FROM "_s + movementsTable + u" WHERE "_s + olderCondition({}) +
                  u" GROUP BY "_s + codeColumn + u')',
              {cutOff, cutOff});
    UpdateFromValues(b, u"出入库明细"_s, u"序号"_s, {u"数量"_s, u"单价"_s}, rewritten,
                     u"%1=?, %2='上年度盘点', %3=?, %4='', %5=0, %6='入库'"_s.arg(
                         n(u"日期"_s), n(u"理由"_s), n(u"备注"_s), n(u"单据编号"_s),
                         n(u"出入库单编码"_s), dirColumn),
                     {carried, u"%1年度盘存"_s.arg(year - 1)});
    for (const QVariantList& portion : db::InListPortions(emptied))
        b.execute(u"DELETE FROM "_s + movementsTable + u" WHERE "_s + keyColumn + u" IN ("_s +
                      db::InListMarks() + u')',
                  portion);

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
    for (CDocKind k : {CDocKind::StockSlip, CDocKind::Receipt, CDocKind::Outsourced, CDocKind::Sale,
                       CDocKind::PurchaseOrder}) {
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
    transaction.commit();
    return openings;
}
