#pragma once

#include "TestFolder.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "core/Rights.h"
#include "platform/db/Recordset.h"

#include <QStringList>
#include <gtest/gtest.h>

// A fresh shop: a complete new database, three warehouses 一号仓/二号仓/三号仓 (001/002/003),
// the program folder as data folder, the administrator logged in, the edition flag clear.
class CatalogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace Qt::StringLiterals;
        QString error;
        const QString path = m_folder.file(u"ERP.db"_s);
        ASSERT_TRUE(CProgramFolder::CreateDatabase(path, &error)) << error.toStdString();
        theApp.m_pConnection = db::Connection::openSqlite(path);
        theApp.m_strAppFolder = m_folder.path();
        theApp.m_strDataFolder = m_folder.path();
        theApp.m_strOperator = u"张三"_s;
        theApp.m_bSimpleEdition = 0;
        theApp.m_strWarehouseCode = u"001"_s;
        g_nUserRights = RIGHTS_ADMIN;
        g_strDefaultUnit = u"个"_s;
        const QStringList names = {u"一号仓"_s, u"二号仓"_s, u"三号仓"_s};
        const QStringList codes = {u"001"_s, u"002"_s, u"003"_s};
        g_nWarehouseCount = int(names.size());
        for (int i = 0; i < g_nWarehouseCount; ++i) {
            g_strWarehouseNames[i] = names[i];
            g_strWarehouseCodes[i] = codes[i];
        }
    }
    void TearDown() override
    {
        theApp.m_pConnection.reset();
        g_nWarehouseCount = 0;
    }

    db::Connection& connection() { return *theApp.m_pConnection; }

    // Adds a product and returns its code.
    QString addProduct(const QString& category, const QString& name, const QString& warehouse,
                       int serial, double shop = 0, double stock = 0, const QString& model = {})
    {
        using namespace Qt::StringLiterals;
        db::Recordset rs(connection(), u"SELECT * FROM 产品 Where 1=0"_s);
        rs.addNew();
        rs.setValue(u"产品类别"_s, category);
        rs.setValue(u"产品名称"_s, name);
        rs.setValue(u"规格型号"_s, model);
        rs.setValue(u"仓库代号"_s, warehouse);
        rs.setValue(u"序号"_s, serial);
        rs.setValue(u"门店数"_s, shop);
        rs.setValue(u"仓库数"_s, stock);
        rs.setValue(u"库存数"_s, shop + stock);
        rs.update();
        return rs.value(u"产品编码"_s).toString();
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

    TestFolder m_folder;
};
