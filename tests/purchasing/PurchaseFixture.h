/*
 * Prepares a shop for purchase tests and gives them short ways to build, save and read back a
 * purchase document. A test takes a document, which reserves its header row at once, appends lines
 * to it, saves it and then queries the header by the same key. The document's kind, looked up from
 * its type, supplies the table names and field numbers, so the same helpers serve different kinds
 * of document. Reserving and saving share the fixture's context, while the reads go through its
 * connection.
 */
#pragma once

#include "DocumentFixture.h"
#include "purchasing/rules/PurchaseSaver.h"

#include <QMap>

// A shop with a ledger holding 现金 1000 and 债务 0, products made to measure, and documents
// built from cells by field number. Questions are recorded and answered from a queue (yes when
// it is empty).
class PurchaseFixture : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        if (!ready())
            return;
        // There is no WHERE, so every ledger row gets these balances. It must come after the ready
        // check because it needs the open database.
        conn().execute(u"UPDATE 收支明细表 SET 现金=1000, 债务=0"_s);
    }

    // P1 and P2 of the worked receipt.
    void addWorkedProducts()
    {
        // The counts agree with each other: 门店数 0 + 仓库数 60 = 库存数 60. Change them together.
        m_p1 = addProduct(conn(), {{u"产品类别"_s, u"仓库一办公"_s},
                                   {u"产品名称"_s, u"P1"_s},
                                   {u"单位"_s, u"个"_s},
                                   {u"中间单位"_s, u"盒"_s},
                                   {u"最大单位"_s, u"箱"_s},
                                   {u"系数1"_s, 4},
                                   {u"系数2"_s, 24},
                                   {u"成本价"_s, 1.5},
                                   {u"最后进价"_s, 1.8},
                                   {u"门店数"_s, 0.0},
                                   {u"仓库数"_s, 60.0},
                                   {u"库存数"_s, 60.0},
                                   {u"入库数"_s, 10.0},
                                   {u"产品编号"_s, u"A1"_s}});
        // Unlike P1 it has a single unit, no cost price and all its stock in the shop: 5 + 0 = 5.
        m_p2 = addProduct(conn(), {{u"产品类别"_s, u"仓库一杂项"_s},
                                   {u"产品名称"_s, u"P2"_s},
                                   {u"单位"_s, u"件"_s},
                                   {u"成本价"_s, 0.0},
                                   {u"最后进价"_s, 8.0},
                                   {u"门店数"_s, 5.0},
                                   {u"仓库数"_s, 0.0},
                                   {u"库存数"_s, 5.0}});
    }

    qint64 reserve(const QString& docType, const QString& warehouse = QString())
    {
        return CPurchaseSaver(m_context).Reserve(docType, warehouse);
    }

    // A document of that kind on a freshly reserved header row.
    CPurchaseDocument document(const QString& docType)
    {
        CPurchaseDocument doc;
        doc.docType = docType;
        // The key is kept as text but must stay numeric, since header() puts it into SQL without
        // quotes.
        doc.docKey = QString::number(reserve(docType));
        doc.date = u"2012-05-03"_s;
        return doc;
    }

    // A line of the kind's table from field = text pairs.
    CPurchaseLine line(const CPurchaseDocument& doc, const QMap<int, QString>& cells)
    {
        const CPurchaseKind kind = CPurchaseKind::Of(doc.docType);
        // The condition matches no row; the query is run only for its column count, which sizes
        // the empty line to the kind's table.
        db::Recordset rs(conn(), u"SELECT * FROM %1 WHERE 1=0"_s.arg(kind.lineTable));
        CPurchaseLine l = EmptyPurchaseLine(rs.fieldCount());
        for (auto it = cells.begin(); it != cells.end(); ++it)
            SetLineCell(l, it.key(), it.value());
        return l;
    }

    // A receipt line: code, quantity, unit, price, store, payment, supplier.
    CPurchaseLine receiptLine(const CPurchaseDocument& doc, qint64 code, const QString& qty,
                              const QString& unit, const QString& price,
                              const QString& store = u"成品库"_s, const QString& pay = u"现金"_s,
                              const QString& supplier = {})
    {
        const CPurchaseKind kind = CPurchaseKind::Of(doc.docType);
        // The name is made from the code, so code 7 gives "P7" whatever the catalogue calls that
        // product. 门店 gets warehouse 000 and any other store 001, including the default 成品库.
        QMap<int, QString> cells{{kind.codeField, QString::number(code)},
                                 {kind.nameField, u"P"_s + QString::number(code)},
                                 {kind.quantityField, qty},
                                 {kind.unitField, unit},
                                 {kind.priceField, price},
                                 {kind.storeField, store},
                                 {kind.payField, pay},
                                 {kind.supplierField, supplier},
                                 {kind.warehouseField, store == u"门店"_s ? u"000"_s : u"001"_s}};
        return line(doc, cells);
    }

    CPurchaseSaveResult save(CPurchaseDocument& doc)
    {
        return CPurchaseSaver(m_context).Save(doc, recordedAnswers());
    }

    QVariant header(const CPurchaseDocument& doc, const QString& column)
    {
        const CPurchaseKind kind = CPurchaseKind::Of(doc.docType);
        return scalar(u"SELECT %1 FROM %2 WHERE %3=%4"_s.arg(column, kind.headerTable,
                                                             kind.keyColumn, doc.docKey));
    }

    // Both stay 0 until addWorkedProducts() has run.
    qint64 m_p1 = 0;
    qint64 m_p2 = 0;
};
