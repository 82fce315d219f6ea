/*
 * Sets up a small workshop in the test database and gives the tests short ways to add rows and
 * read them back. SetUp builds on the posting fixture and fixes warehouse names and clock in
 * m_context. The add functions write straight into the tables, past the rules under test, and
 * return the new key, which value, workText and readWork then use to look at the results.
 */
#pragma once

#include "PostingFixture.h"
#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "workshop/rules/WorkRecords.h"

#include <QMap>

// A workshop: warehouses 001 车间 and 002 成品仓, products, process steps, employees, order lines
// and work records written straight into the tables.
class WorkshopFixture : public PostingFixture
{
protected:
    using Values = QMap<QString, QVariant>;

    void SetUp() override
    {
        PostingFixture::SetUp();
        if (!ready())
            return;
        m_context.warehouseNames = {u"车间"_s, u"成品仓"_s};
        // A fixed clock lets tests compare acceptance stamps as exact text.
        m_context.now = QDateTime(QDate(2026, 3, 10), QTime(14, 30, 0));
    }

    // A sofa of 成品仓 with the stock given.
    qint64 addSofa(const QString& name, double warehouseQty = 10, double shopQty = 2,
                   const QString& warehouse = u"002"_s)
    {
        // The category stays 成品仓沙发 whatever warehouse is given, and the total is kept as the sum
        // of both stocks, 10 + 2 = 12.
        return addProduct(conn(), {{u"产品类别"_s, u"成品仓沙发"_s},
                                   {u"产品名称"_s, name},
                                   {u"仓库数"_s, warehouseQty},
                                   {u"门店数"_s, shopQty},
                                   {u"库存数"_s, warehouseQty + shopQty},
                                   {u"仓库代号"_s, warehouse}});
    }

    qint64 addLine(int mask = 0)
    {
        return addRow(conn(), u"生产明细"_s,
                      {{u"生产单编码"_s, 1},
                       {u"产品名称"_s, u"三人沙发"_s},
                       {u"规格"_s, u"2米"_s},
                       {u"完成情况"_s, u"未下料"_s},
                       {u"仓库代号"_s, u"001"_s},
                       {u"工序"_s, mask}});
    }

    // A dispatched record on a line, not yet accepted.
    qint64 addWork(const Values& values, db::Connection* connection = nullptr)
    {
        // By default passed equals consumed and the wages are 0, so accepting such a record moves
        // no stock but raises the zero-wage question.
        Values v = {{u"工号"_s, u"E1"_s},
                    {u"姓名"_s, u"王五"_s},
                    {u"生产单序号"_s, 0},
                    {u"工序编码"_s, 7},
                    {u"工序名称"_s, u"裁剪"_s},
                    {u"工资工时"_s, 0},
                    {u"工时"_s, 0},
                    {u"工资"_s, 0},
                    {u"派工时间"_s, u"2026-3-2 08:00:00"_s},
                    {u"产品总数"_s, 1},
                    {u"合格数"_s, 1},
                    {u"合格率"_s, 100},
                    {u"消耗数"_s, 1},
                    {u"工资产品"_s, 0},
                    {u"仓库代号"_s, u"001"_s}};
        for (auto it = values.begin(); it != values.end(); ++it)
            v[it.key()] = it.value();
        return addRow(connection ? *connection : conn(), u"工作记录"_s, v);
    }

    QVariant value(const QString& table, const QString& key, qint64 keyValue, const QString& column)
    {
        // The three names are filled in together and the number afterwards.
        return scalar(u"SELECT %1 FROM %2 WHERE %3=%4"_s.arg(column, table, key).arg(keyValue));
    }
    QString workText(qint64 key, const QString& column)
    {
        db::Recordset rs(conn(), u"SELECT * FROM 工作记录 WHERE 序号=%1"_s.arg(key));
        // The marker tells a missing record from an empty column.
        return rs.isEOF() ? u"<none>"_s : fieldtext::FieldText(rs, column);
    }

    GridRows readWork(const QString& where, CFilledRecords& filled,
                      db::Connection* connection = nullptr)
    {
        // Sorted by key, so that tests can address rows by the order in which they were added.
        return ReadWorkRows(connection ? *connection : conn(),
                            u"SELECT * FROM 工作记录 WHERE "_s + where + u" ORDER BY 序号"_s,
                            filled);
    }
};
