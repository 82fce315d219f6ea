#pragma once

#include "TestFolder.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

// A program folder with a new database, the application object pointing at it and the
// administrator logged in.
class MaintenanceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace Qt::StringLiterals;
        theApp.m_strAppFolder = m_folder.path();
        theApp.m_strDataFolder = m_folder.path();
        theApp.m_bNetworkMode = 0;
        QString error;
        ASSERT_TRUE(CProgramFolder::CreateDatabase(databaseFile(), &error)) << error.toStdString();
        theApp.m_pConnection = db::Connection::openSqlite(databaseFile());
        m_savedRights = g_nUserRights;
        g_nUserRights = RIGHTS_ADMIN;
    }
    void TearDown() override
    {
        theApp.m_pConnection.reset();
        g_nUserRights = m_savedRights;
    }

    QString databaseFile() const { return m_folder.file(QStringLiteral("ERP.db")); }
    db::Connection& connection() { return *theApp.m_pConnection; }

    void execute(const QString& sql) { connection().execute(sql); }

    // The given columns of every row of a statement, joined with "|".
    static QStringList rows(db::Connection& c, const QString& sql, const QStringList& columns)
    {
        QStringList out;
        db::Recordset rs(c, sql);
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            QStringList values;
            for (const QString& column : columns)
                values << theApp.GetFieldText(rs, column);
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList rows(const QString& sql, const QStringList& columns)
    {
        return rows(connection(), sql, columns);
    }
    int count(const QString& table)
    {
        using namespace Qt::StringLiterals;
        db::Recordset rs(connection(), u"SELECT * FROM "_s + table);
        return rs.recordCount();
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestFolder m_folder;
    int m_savedRights = 0;
};
