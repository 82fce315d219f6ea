#include "YearEndStock.h"

#include "InventorySql.h"
#include "StockStatistics.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"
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
    const QString cutOff = b.dateLiteral(QDateTime(QDate(year, 1, 1), QTime(0, 0)));
    const QString carried = b.dateLiteral(QDateTime(QDate(year - 1, 12, 31), QTime(0, 0)));
    const QString movements = n(u"出入库明细"_s), key = n(u"序号"_s), code = n(u"产品编码"_s),
                  dir = n(u"出入库"_s), qty = n(u"数量"_s);
    // The older movements and the kept row of a product (its first stock-in by key, else its
    // first stock-out), with the table's alias as prefix ("m." or "").
    auto older = [&](const QString& m) {
        return m + n(u"日期"_s) + u'<' + cutOff + u" AND "_s + m + dir + u" IN ('入库','出库')"_s;
    };
    auto keptKey = [&](const QString& m) {
        return u"COALESCE(MIN(CASE WHEN %1%2='入库' THEN %1%3 END), MIN(%1%3))"_s.arg(m, dir, key);
    };
    auto step = [&progress] {
        if (progress)
            progress();
    };

    QHash<qint64, QString> openings;
    db::Transaction transaction(connection);
    const QVector<QVariantList> groups = QueryRows(
        b, u"SELECT m.%1, SUM(CASE WHEN m.%2='入库' THEN m.%3 ELSE -m.%3 END), %4, p.%5 FROM %6 m "
           u"JOIN %7 p ON p.%1=m.%1 WHERE %8 GROUP BY m.%1, p.%5"_s.arg(
               code, dir, qty, keptKey(u"m."_s), n(u"成本价"_s), movements, n(u"产品"_s),
               older(u"m."_s)));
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
    b.execute(u"DELETE FROM %1 WHERE %2 AND %3 IN (SELECT %3 FROM %4) AND %5 NOT IN "
              u"(SELECT %6 FROM %1 WHERE %2 GROUP BY %3)"_s.arg(movements, older({}), code,
                                                                n(u"产品"_s), key, keptKey({})));
    UpdateFromValues(b, u"出入库明细"_s, u"序号"_s, {u"数量"_s, u"单价"_s}, rewritten,
                     u"%1=%2, %3='上年度盘点', %4=%5, %6='', %7=0, %8='入库'"_s.arg(
                         n(u"日期"_s), carried, n(u"理由"_s), n(u"备注"_s),
                         db::quote(u"%1年度盘存"_s.arg(year - 1)), n(u"单据编号"_s),
                         n(u"出入库单编码"_s), dir));
    for (qsizetype first = 0; first < emptied.size(); first += 400) {
        const QVariantList keys = emptied.mid(first, 400);
        QStringList marks(keys.size(), u"?"_s);
        b.execute(u"DELETE FROM %1 WHERE %2 IN (%3)"_s.arg(movements, key, marks.join(u',')), keys);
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
        QString sql =
            u"DELETE FROM %1 WHERE %2<%3"_s.arg(n(pass.table), n(pass.dateColumn), cutOff);
        if (!pass.condition.isEmpty())
            sql += u" AND "_s + pass.condition;
        b.execute(sql);
    }
    transaction.commit();
    return openings;
}
