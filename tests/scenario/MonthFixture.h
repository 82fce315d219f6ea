#pragma once

#include "PostingFixture.h"
#include "purchasing/rules/PurchaseSaver.h"
#include "sales/rules/SalesPosting.h"
#include "sales/rules/SalesSaver.h"

#include <QMap>

// The workshop of the month: two warehouses and the shop, six products, a supplier, two
// customers, a ledger opening with 现金 10000. Documents are built from cells by column name and
// saved through the savers; questions are answered yes. Every figure a step expects is written
// in the step as a number worked out by hand.
class MonthFixture : public PostingFixture
{
protected:
    struct CStock
    {
        double stock; // 库存数
        double shop;  // 门店数
        double warehouse;
        double in;
        double out;
        double cost; // 成本价
    };

    void SetUp() override
    {
        PostingFixture::SetUp();
        if (!ready())
            return;
        conn().execute(u"UPDATE 收支明细表 SET 现金=10000, 债权=0, 债务=0"_s);
        m_desk = addStockedProduct(u"书桌"_s, u"张"_s, u"001"_s, {22, 2, 20, 0, 0, 100});
        m_chair = addStockedProduct(u"椅子"_s, u"把"_s, u"002"_s, {45, 5, 40, 0, 0, 30});
        m_cabinet = addStockedProduct(u"柜子"_s, u"个"_s, u"001"_s, {3, 0, 3, 0, 0, 200});
        m_door = addStockedProduct(u"门板"_s, u"块"_s, u"001"_s, {10, 0, 10, 0, 0, 20});
        m_body = addStockedProduct(u"柜体"_s, u"个"_s, u"001"_s, {4, 0, 4, 0, 0, 120});
        m_leg = addStockedProduct(u"桌腿"_s, u"条"_s, u"001"_s, {0, 0, 0, 0, 0, 0});
        // The opening stock of the two products whose movements the month follows.
        addOpeningMovement(m_desk, u"2012-04-30"_s, 20, u"入库"_s, u"仓库一"_s, u"001"_s);
        addOpeningMovement(m_chair, u"2012-04-30"_s, 40, u"入库"_s, u"仓库二"_s, u"002"_s);
        conn().execute(u"INSERT INTO 产品拆分表 (大产品编码, 大产品名称, 小产品编码, 小产品名称, "
                       "数量) VALUES (?, '柜子', ?, '门板', 2)"_s,
                       {m_cabinet, m_door});
        conn().execute(u"INSERT INTO 产品拆分表 (大产品编码, 大产品名称, 小产品编码, 小产品名称, "
                       "数量) VALUES (?, '柜子', ?, '柜体', 1)"_s,
                       {m_cabinet, m_body});
        conn().execute(u"INSERT INTO 供应商 (供应商) VALUES ('供甲')"_s);
        conn().execute(u"INSERT INTO 客户 (客户名) VALUES ('客户甲')"_s);
        conn().execute(u"INSERT INTO 客户 (客户名) VALUES ('客户乙')"_s);
        onDay(1);
    }

    // The moment of the next save: that day of May 2012 at ten.
    void onDay(int day) { m_context.now = QDateTime(QDate(2012, 5, day), QTime(10, 0)); }
    QString today() const { return m_context.now.date().toString(u"yyyy-MM-dd"_s); }

    // A product of 仓库一家具 with the stock figures given, its cost also its last price.
    qint64 addStockedProduct(const QString& name, const QString& unit, const QString& warehouse,
                             const CStock& s)
    {
        return addProduct(conn(), {{u"产品类别"_s, u"仓库一家具"_s},
                                   {u"产品名称"_s, name},
                                   {u"单位"_s, unit},
                                   {u"仓库代号"_s, warehouse},
                                   {u"库存数"_s, s.stock},
                                   {u"门店数"_s, s.shop},
                                   {u"仓库数"_s, s.warehouse},
                                   {u"入库数"_s, s.in},
                                   {u"出库数"_s, s.out},
                                   {u"成本价"_s, s.cost},
                                   {u"最后进价"_s, s.cost}});
    }

    // The opening stock of a product in a store, as a movement row.
    void addOpeningMovement(qint64 product, const QString& date, double qty,
                            const QString& direction, const QString& store,
                            const QString& warehouse)
    {
        addMovement(conn(), product, date, qty, direction,
                    {{u"产品名称"_s, u"期初"_s},
                     {u"理由"_s, u"期初"_s},
                     {u"仓库名称"_s, store},
                     {u"仓库代号"_s, warehouse},
                     {u"内部调整"_s, u"否"_s}});
    }

    // A line of a line table from column name = text pairs, by position (1 = the first column).
    QStringList lineOf(const QString& table, const QMap<QString, QString>& cells)
    {
        db::Recordset rs(conn(), u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
        QStringList line;
        for (int i = 0; i <= rs.fieldCount(); ++i)
            line.append(QString());
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const int at = rs.fieldIndex(it.key());
            EXPECT_GE(at, 0) << it.key().toStdString();
            line[at + 1] = it.value();
        }
        return line;
    }

    // A goods-receipt or outsourcing line, by the kind's field numbers.
    CPurchaseLine purchaseLine(const QString& docType, qint64 code, int qty, const QString& unit,
                               double price, const QString& store, const QString& warehouse,
                               const QString& pay, const QString& supplier = {})
    {
        const CPurchaseKind kind = CPurchaseKind::Of(docType);
        CPurchaseLine line = lineOf(kind.lineTable, {});
        SetLineCell(line, kind.codeField, QString::number(code));
        SetLineCell(line, kind.nameField, u"品"_s);
        SetLineCell(line, kind.quantityField, QString::number(qty));
        SetLineCell(line, kind.unitField, unit);
        SetLineCell(line, kind.priceField, QString::number(price));
        SetLineCell(line, kind.amountField, ShortNumber(qty * price));
        SetLineCell(line, kind.storeField, store);
        SetLineCell(line, kind.payField, pay);
        SetLineCell(line, kind.supplierField, supplier);
        SetLineCell(line, kind.warehouseField, warehouse);
        SetLineCell(line, kind.dateField, today());
        return line;
    }

    CPurchaseSaveResult savePurchase(CPurchaseDocument& doc)
    {
        CPurchaseSaver saver(m_context);
        if (doc.docKey.isEmpty())
            doc.docKey = QString::number(saver.Reserve(doc.docType, QString()));
        doc.date = today();
        return saver.Save(doc, [](const QString&) { return true; });
    }

    // A sales line by its positions in 销货明细.
    CSalesLine saleLine(qint64 code, const QString& name, int qty, const QString& unit,
                        double price, double cost, const QString& store, const QString& warehouse,
                        const QString& pay, const QString& customer)
    {
        using namespace salesline;
        db::Recordset rs(conn(), u"SELECT * FROM 销货明细 WHERE 1=0"_s);
        CSalesLine line(rs.fieldCount() + 1);
        line[kCode] = QString::number(code);
        line[kCategory] = u"仓库一家具"_s;
        line[kName] = name;
        line[kQuantity] = QString::number(qty);
        line[kUnit] = unit;
        line[kPrice] = QString::number(price);
        line[kCost] = QString::number(cost);
        line[kStore] = store;
        line[kWarehouse] = warehouse;
        line[kPayment] = pay;
        line[kCustomer] = customer;
        line[kDate] = today();
        return line;
    }

    CSalesDocument saleDocument(bool credit, const QString& customer,
                                const QString& docType = u"销售单"_s)
    {
        CSalesDocument doc;
        doc.docType = docType;
        doc.docKey =
            QString::number(CSalesSaver(m_context).Reserve(docType, m_context.warehouseCode));
        doc.date = today();
        doc.customer = customer;
        doc.credit = credit;
        doc.cash = !credit;
        doc.reduceStock = true;
        doc.autoStockOut = true;
        doc.warehouseCode = m_context.warehouseCode;
        return doc;
    }

    CSalesSaveResult saveSale(CSalesDocument& doc)
    {
        return CSalesSaver(m_context).Save(doc, [](const QString&) { return true; });
    }

    double number(const QString& sql) { return scalar(sql).toDouble(); }

    void expectStock(qint64 product, const CStock& s)
    {
        db::Recordset rs(conn(), u"SELECT 产品名称, 库存数, 门店数, 仓库数, 入库数, 出库数, 成本价 "
                                 "FROM 产品 WHERE 产品编码=%1"_s.arg(product));
        ASSERT_FALSE(rs.isEOF());
        SCOPED_TRACE(rs.value(0).toString().toStdString());
        EXPECT_DOUBLE_EQ(rs.value(1).toDouble(), s.stock) << "库存数";
        EXPECT_DOUBLE_EQ(rs.value(2).toDouble(), s.shop) << "门店数";
        EXPECT_DOUBLE_EQ(rs.value(3).toDouble(), s.warehouse) << "仓库数";
        EXPECT_DOUBLE_EQ(rs.value(4).toDouble(), s.in) << "入库数";
        EXPECT_DOUBLE_EQ(rs.value(5).toDouble(), s.out) << "出库数";
        EXPECT_DOUBLE_EQ(rs.value(6).toDouble(), s.cost) << "成本价";
    }

    // 库存数 = 门店数 + 仓库数 on every product row.
    void expectStockRule()
    {
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 产品 WHERE 库存数 IS NULL OR 门店数 IS NULL OR "
                         "仓库数 IS NULL OR ABS(库存数-(门店数+仓库数))>0.000001"_s)
                      .toInt(),
                  0);
    }

    // The balance row's 现金, 债权 and 债务, and the number of posting rows below it.
    void expectLedger(double cash, double receivable, double payable, int postings)
    {
        db::Recordset rs(conn(), u"SELECT 现金, 债权, 债务 FROM 收支明细表 WHERE 序号=(SELECT "
                                 "MIN(序号) FROM 收支明细表)"_s);
        ASSERT_FALSE(rs.isEOF());
        EXPECT_DOUBLE_EQ(rs.value(0).toDouble(), cash) << "现金";
        EXPECT_DOUBLE_EQ(rs.value(1).toDouble(), receivable) << "债权";
        EXPECT_DOUBLE_EQ(rs.value(2).toDouble(), payable) << "债务";
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 收支明细表"_s).toInt(), 1 + postings);
    }

    // The last posting row: its name, 收, 支 and the 现金 it shows.
    void expectLastPosting(const QString& name, double income, double expense, double cash)
    {
        db::Recordset rs(conn(),
                         u"SELECT 收支名称, 收, 支, 现金 FROM 收支明细表 WHERE 序号=(SELECT "
                         "MAX(序号) FROM 收支明细表)"_s);
        ASSERT_FALSE(rs.isEOF());
        EXPECT_EQ(rs.value(0).toString(), name);
        EXPECT_DOUBLE_EQ(rs.value(1).toDouble(), income) << "收";
        EXPECT_DOUBLE_EQ(rs.value(2).toDouble(), expense) << "支";
        EXPECT_DOUBLE_EQ(rs.value(3).toDouble(), cash) << "现金";
    }

    // What a customer still owes and what is still owed to a supplier, as the trade query adds
    // them up from the documents.
    double customerOwes(const QString& customer)
    {
        return number(u"SELECT SUM(应收金额-已收金额) FROM 销货单 WHERE 客户名="_s +
                      db::quote(customer));
    }
    double supplierIsOwed(const QString& supplier)
    {
        return number(u"SELECT SUM(应付金额-已付金额) FROM 进货单 WHERE 供应商="_s +
                      db::quote(supplier));
    }

    qint64 m_desk = 0, m_chair = 0, m_cabinet = 0, m_door = 0, m_body = 0, m_leg = 0;
};
