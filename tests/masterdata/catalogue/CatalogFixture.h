#pragma once

#include "PgTestServer.h"
#include "ShopTest.h"
#include "StationShop.h"
#include "TestFolder.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "core/Rights.h"
#include "platform/db/Recordset.h"
#include "posting/Report.h"

#include <QStringList>
#include <gtest/gtest.h>

// A fresh shop: a complete new database, three warehouses 一号仓/二号仓/三号仓 (001/002/003),
// the program folder as data folder, the administrator logged in, the edition flag clear. A
// TEST_P over shopEngines() runs on both engines; a TEST_F on SQLite.
class CatalogFixture : public ShopTest
{
protected:
    void SetUp() override
    {
        using namespace Qt::StringLiterals;
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.simpleEdition = 0;
        options.warehouseCode = u"001"_s;
        options.warehouses = {
            {u"001"_s, u"一号仓"_s}, {u"002"_s, u"二号仓"_s}, {u"003"_s, u"三号仓"_s}};
        options.warehouseRows = false;
        openShop(options);
        if (!m_shop)
            return;
        m_folder.shop = m_shop.get();
        g_strDefaultUnit = u"个"_s;
    }

    db::Connection& connection() { return db(); }

    // Adds a product of the catalogue at that place in its order; returns its code.
    QString addListedProduct(const QString& category, const QString& name, const QString& warehouse,
                             int serial, double shop = 0, double stock = 0,
                             const QString& model = {})
    {
        using namespace Qt::StringLiterals;
        return QString::number(addProduct(connection(), {{u"产品类别"_s, category},
                                                         {u"产品名称"_s, name},
                                                         {u"规格型号"_s, model},
                                                         {u"仓库代号"_s, warehouse},
                                                         {u"序号"_s, serial},
                                                         {u"门店数"_s, shop},
                                                         {u"仓库数"_s, stock},
                                                         {u"库存数"_s, shop + stock}}));
    }
    // 桌 in 001 at 最后进价 and 成本价 100, 零售价 200, 仓库数 19, with any more columns given;
    // returns its code.
    QString addDesk(const QString& category, const TestColumns& more = {})
    {
        using namespace Qt::StringLiterals;
        TestColumns columns{{u"产品类别"_s, category},
                            {u"产品名称"_s, u"桌"_s},
                            {u"仓库代号"_s, u"001"_s},
                            {u"最后进价"_s, 100.0},
                            {u"成本价"_s, 100.0},
                            {u"零售价"_s, 200.0},
                            {u"门店数"_s, 0.0},
                            {u"仓库数"_s, 19.0},
                            {u"库存数"_s, 19.0}};
        columns.insert(more);
        return QString::number(addProduct(connection(), columns));
    }

    // Another workstation, on its own connection, buys quantity of the product at price through
    // the purchase saver.
    void buy(db::Connection& connection, qint64 product, int quantity, int price)
    {
        const CPostingContext b = StationContext(connection, m_shop->path());
        CPurchaseSaver saver(b);
        CPurchaseDocument doc = StationReceipt(1);
        doc.docKey = QString::number(saver.Reserve(doc.docType, QString()));
        doc.lines.append(StationReceiptLine(b, product, quantity, price));
        doc.total = quantity * price;
        const CPurchaseSaveResult result = saver.Save(doc, [](const QString&) { return true; });
        ASSERT_TRUE(result.saved) << result.report.Texts().join(u'|').toStdString();
    }

    QVariant stored(const QString& code, const QString& column)
    {
        using namespace Qt::StringLiterals;
        db::Recordset rs(connection(), u"SELECT * FROM 产品 WHERE 产品编码="_s + code);
        return rs.isEmpty() ? QVariant() : rs.value(column);
    }

    int productCount()
    {
        using namespace Qt::StringLiterals;
        db::Recordset rs(connection(), u"SELECT * FROM 产品"_s);
        return rs.recordCount();
    }

    ShopFolder m_folder;
};
