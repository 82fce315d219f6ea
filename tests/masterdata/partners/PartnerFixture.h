#pragma once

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
class PartnerFixture : public ::testing::Test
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
        theApp.m_strWarehouseCode.clear();
        theApp.m_strWarehouseName.clear();
        m_savedRights = g_nUserRights;
        g_nUserRights = RIGHTS_ADMIN;
        setWarehouses({{u"001"_s, u"一号仓"_s}, {u"002"_s, u"二号仓"_s}, {u"003"_s, u"三号仓"_s}});
    }

    void TearDown() override
    {
        theApp.m_pConnection.reset();
        g_nUserRights = m_savedRights;
        g_nWarehouseCount = 0;
    }

    // The warehouses as start-up loads them: table rows and the global arrays.
    void setWarehouses(const QList<QPair<QString, QString>>& warehouses, bool inTable = true)
    {
        using namespace Qt::StringLiterals;
        if (inTable)
            db().execute(u"DELETE FROM 仓库"_s);
        g_nWarehouseCount = int(warehouses.size());
        for (int i = 0; i < warehouses.size(); ++i) {
            g_strWarehouseCodes[i] = warehouses[i].first;
            g_strWarehouseNames[i] = warehouses[i].second;
            if (inTable)
                db().execute(u"INSERT INTO 仓库 (仓库代号, 仓库名称) VALUES (%1, %2)"_s.arg(
                    db::quote(warehouses[i].first), db::quote(warehouses[i].second)));
        }
    }

    db::Connection& db() { return *theApp.m_pConnection; }

    int count(const QString& statement)
    {
        db::Recordset rs(db(), statement);
        return rs.recordCount();
    }

    // One column of every row of a statement, as display texts.
    QStringList column(const QString& statement, const QString& field)
    {
        QStringList values;
        db::Recordset rs(db(), statement);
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

    TestFolder m_folder;
    int m_savedRights = 0;
    CFilledRecords m_filled;
};
