/*
 * Builds sales documents in memory, saves them through CSalesSaver and reads single cells back, so
 * a test spells out only the figures it is about. SetUp brings the ledger and m_context to a known
 * state; addDesk has to run before lines are built for m_desk. document() reserves the key that
 * header() later uses to find the stored row. The savers made here take m_context as it stands at
 * the call, so a changed clock applies from the next save on.
 */
#pragma once

#include "DocumentFixture.h"
#include "sales/rules/SalesPosting.h"
#include "sales/rules/SalesSaver.h"

#include <QMap>

// A shop whose ledger holds 现金 490, with the warehouse 成品库 (code 003) and the desk 书桌 of
// the worked sale; documents are built from cells by position. Questions are recorded and
// answered from a queue (yes when it is empty).
class SalesFixture : public DocumentFixture
{
protected:
    // When the base leaves the test not ready(), nothing more is touched. The fixed clock decides
    // the statistics column: the worked sale counts under 7日 although its document is dated the
    // 6th.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        if (!ready())
            return;
        conn().execute(u"UPDATE 收支明细表 SET 现金=490, 债权=0, 债务=0"_s);
        m_context = withStore(m_context);
        m_context.now = QDateTime(QDate(2012, 5, 7), QTime(10, 0, 0));
    }

    // Works on a copy, so a test can prepare a separate context for each connection. Code and name
    // are appended together to keep the two lists in step.
    static CPostingContext withStore(CPostingContext context)
    {
        context.warehouseCodes.append(u"003"_s);
        context.warehouseNames.append(u"成品库"_s);
        return context;
    }

    // 门店数 0 and 仓库数 300 add up to 库存数 300, a sum the tests expect to hold after a sale. Name and
    // model together give the statistics key 书桌(1.2米).
    qint64 addDesk()
    {
        return m_desk = addProduct(conn(), {{u"产品类别"_s, u"办公"_s},
                                            {u"产品名称"_s, u"书桌"_s},
                                            {u"规格型号"_s, u"1.2米"_s},
                                            {u"单位"_s, u"张"_s},
                                            {u"门店数"_s, 0.0},
                                            {u"仓库数"_s, 300.0},
                                            {u"库存数"_s, 300.0},
                                            {u"出库数"_s, 0.0},
                                            {u"产品编号"_s, u"A1,B7"_s}});
    }

    // Needs a working connection because Reserve is called. Whether the sale is on credit is left
    // to the test.
    CSalesDocument document(const QString& docType = u"销售单"_s)
    {
        CSalesDocument doc;
        doc.docType = docType;
        doc.docKey = QString::number(CSalesSaver(m_context).Reserve(docType, u"001"_s));
        doc.date = u"2012-05-06"_s;
        doc.warehouseCode = u"001"_s;
        doc.reduceStock = true;
        doc.autoStockOut = true;
        return doc;
    }

    // A line of the document's line table from position = text pairs.
    CSalesLine line(const CSalesDocument& doc, const QMap<int, QString>& cells)
    {
        // The query returns no rows and serves only to count the columns. One cell more than that
        // makes fieldCount() itself a valid position.
        const QString table = doc.docType == u"生产单"_s ? u"生产明细"_s : u"销货明细"_s;
        db::Recordset rs(conn(), u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
        CSalesLine l(rs.fieldCount() + 1);
        for (auto it = cells.begin(); it != cells.end(); ++it)
            l[it.key()] = it.value();
        return l;
    }

    // A sales line: code, quantity, price, cost, store, payment, customer.
    CSalesLine saleLine(const CSalesDocument& doc, qint64 code, const QString& qty,
                        const QString& price, const QString& cost = u"6"_s,
                        const QString& store = u"成品库"_s, const QString& pay = u"现金"_s,
                        const QString& customer = {})
    {
        using namespace salesline;
        return line(doc, {{kCode, QString::number(code)},
                          {kCategory, u"办公"_s},
                          {kName, u"书桌"_s},
                          {kQuantity, qty},
                          {kUnit, u"张"_s},
                          {kPrice, price},
                          {kStore, store},
                          {kPayment, pay},
                          {kCustomer, customer},
                          {kCost, cost},
                          {kWarehouse, store == u"门店"_s ? u"000"_s : u"003"_s}});
    }

    // The document is passed by reference because saving can change it: a remark comes back with
    // its order link in front, an overlong cell comes back cut.
    CSalesSaveResult save(CSalesDocument& doc)
    {
        return CSalesSaver(m_context).Save(doc, recordedAnswers());
    }

    QVariant header(const CSalesDocument& doc, const QString& column)
    {
        const bool order = doc.docType == u"生产单"_s;
        return scalar(u"SELECT %1 FROM %2 WHERE %3=%4"_s.arg(
            column, order ? u"生产单"_s : u"销货单"_s, order ? u"生产单编码"_s : u"销货单编码"_s,
            doc.docKey));
    }

    // The column 产品类别 is searched by product name and model, as in 书桌(1.2米). Quoting the key lets
    // a name such as A'B 桌 be looked up.
    QVariant statistic(const QString& key, const QString& column)
    {
        return scalar(
            u"SELECT %1 FROM 产品类别月销售统计 WHERE 产品类别=%2"_s.arg(column, db::quote(key)));
    }

    // Makes every insert into a table fail with "stopped" when the column holds the value.
    void failInsertWhen(const QString& table, const QString& column, const QString& value)
    {
        // SQLite takes the condition in the trigger itself, while PostgreSQL needs a function for
        // it. ABORT undoes only the failing statement in SQLite, so rows written earlier in the
        // same save go only if the save rolls back. The trigger name is fixed, which allows one
        // call per database.
        if (conn().engine() == Engine::Sqlite) {
            conn().backend().execute(
                u"CREATE TRIGGER stop BEFORE INSERT ON %1 WHEN NEW.%2 = %3 "
                "BEGIN SELECT RAISE(ABORT, 'stopped'); END"_s.arg(table, column, db::quote(value)));
        } else {
            conn().backend().execute(
                u"CREATE FUNCTION stop() RETURNS trigger AS $$ BEGIN IF NEW.\"%1\" = %2 THEN "
                "RAISE EXCEPTION 'stopped'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"_s.arg(
                    column, db::quote(value)));
            conn().backend().execute(u"CREATE TRIGGER stop BEFORE INSERT ON \"%1\" FOR EACH ROW "
                                     "EXECUTE FUNCTION stop()"_s.arg(table));
        }
    }

    qint64 m_desk = 0;
};
