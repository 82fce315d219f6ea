#pragma once

#include "PgTestServer.h"
#include "ShopTest.h"
#include "TestFolder.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "masterdata/rules/PartnerSaver.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MessageBox.h"
#include "posting/GridWriteBack.h"
#include "posting/Report.h"
#include "ui/ShowReport.h"

#include <gtest/gtest.h>

// A program folder with a new database behind theApp, an operator and three warehouses loaded.
// A TEST_P over shopEngines() runs on both engines; a TEST_F on SQLite.
class PartnerFixture : public ShopTest
{
protected:
    void SetUp() override
    {
        using namespace Qt::StringLiterals;
        ShopOptions options;
        options.operatorName = u"张三"_s;
        options.warehouses = {
            {u"001"_s, u"一号仓"_s}, {u"002"_s, u"二号仓"_s}, {u"003"_s, u"三号仓"_s}};
        openShop(options);
        if (!m_shop)
            return;
        m_folder.shop = m_shop.get();
    }

    // The warehouses as start-up loads them: table rows and the global arrays.
    static void setWarehouses(const QList<QPair<QString, QString>>& warehouses, bool inTable = true)
    {
        QList<ShopWarehouse> list;
        for (const auto& [code, name] : warehouses)
            list.append({code, name});
        ShopFixture::setWarehouses(list, inTable);
    }

    // Another workstation on the shop's database.
    std::unique_ptr<db::Connection> otherWorkstation() const { return m_shop->open(); }

    // One column of every row of a statement, as display texts.
    QStringList column(const db::BoundStatement& statement, const QString& field)
    {
        QStringList values;
        db::Recordset rs(db(), statement.sql, statement.values);
        for (; !rs.isEOF(); rs.moveNext())
            values.append(theApp.GetFieldText(rs, field));
        return values;
    }

    // A grid row of `n` table columns: row number, key, then the given cells from column 2.
    static QStringList gridRow(int n, const QString& key, const QMap<int, QString>& cells)
    {
        QStringList row(n + 1);
        row[1] = key;
        for (auto it = cells.begin(); it != cells.end(); ++it)
            row[it.key()] = it.value();
        return row;
    }

    // 存盘 of a partner list as the dialog runs it: questions through the message-box seam, the
    // report shown once the save has ended.
    bool savePartners(const QString& table, GridRows& rows)
    {
        CReport report;
        const bool saved = SavePartnerRows(
            PostingContextFromApp(), table, rows, m_filled, report, [](const QString& question) {
                return ui::MessageBox::question(nullptr, question,
                                                ui::MessageBox::Icon::Information) == ui::IDYES;
            });
        ShowReport(nullptr, report);
        return saved;
    }

    ShopFolder m_folder;
    CFilledRecords m_filled;
};
