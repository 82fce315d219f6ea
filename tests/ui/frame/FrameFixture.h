/*
 * Gives frame tests a fresh program folder, an SQLite database with two empty tables, and an
 * environment whose callbacks lead back to the fixture. Tests add rows and adjust the environment
 * first, then build the window, and read tables back as text.
 */
#pragma once

#include "TestFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "ui/MervantaView.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A program folder with a database that holds the operators and the processes.
class FrameFixture : public ::testing::Test
{
protected:
    // The literals namespace is opened inside each function so that the header does not impose it
    // on files that include it.
    void SetUp() override
    {
        using namespace Qt::StringLiterals;
        m_db = db::Connection::createSqlite(m_folder.file(u"ERP.db"_s));
        m_db->execute(u"CREATE TABLE 用户密码 (用户名 char(20), 密码 char(20), 权限 int, "
                      u"备注 char(10))"_s);
        m_db->execute(u"CREATE TABLE 工序 (工序编码 char(10), 名称 char(20), 工序类别 char(50), "
                      u"x int, y int, w int, h float)"_s);
        env.connection = [this] { return m_db.get(); };
        env.appFolder = m_folder.path();
        env.dataFolder = m_folder.path();
        env.operatorName = u"张三"_s;
        env.administrator = true;
        // Counts the call instead of ending anything, so a test can check how often it came.
        env.shutdown = [this] { ++shutdowns; };
    }

    void addUser(const QString& name, const QString& remark)
    {
        using namespace Qt::StringLiterals;
        m_db->execute(u"INSERT INTO 用户密码 (用户名, 密码, 权限, 备注) VALUES (%1, '1', 0, %2)"_s
                          .arg(db::quote(name), db::quote(remark)));
    }
    void addProcess(const QString& name, const QString& category, int x, int y, int w, int h)
    {
        using namespace Qt::StringLiterals;
        // The later arg calls also search the inserted texts, so a name or category must not
        // contain % followed by a digit. 50%棉 is fine.
        m_db->execute(u"INSERT INTO 工序 (工序编码, 名称, 工序类别, x, y, w, h) VALUES "
                      u"('p', %1, %2, %3, %4, %5, %6)"_s.arg(db::quote(name), db::quote(category))
                          .arg(x)
                          .arg(y)
                          .arg(w)
                          .arg(h));
    }
    // Columns of every row of a statement, joined with "|".
    QStringList rows(const QString& sql, const QStringList& columns)
    {
        // Rows come in the order of the statement. A whole number in the float column h is written
        // without decimals, 2 and not 2.0.
        QStringList out;
        db::Recordset rs(*m_db, sql);
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            QStringList values;
            for (const QString& c : columns)
                values << rs.value(c).toString();
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    // Declared before m_db so that the database is closed before the folder object goes.
    TestFolder m_folder;
    std::unique_ptr<db::Connection> m_db;
    CFrameEnv env;
    int shutdowns = 0;
};
