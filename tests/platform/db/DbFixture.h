#pragma once

#include "TestFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A new, empty database in a fresh folder for every test.
class DbTest : public ::testing::Test
{
protected:
    void SetUp() override { m_db = db::Connection::createSqlite(path()); }

    QString path() const { return m_folder.file(u"ERP.db"_s); }
    db::Connection& conn() { return *m_db; }

    // A second workstation on the same file.
    std::unique_ptr<db::Connection> other() { return db::Connection::openSqlite(path()); }

    QVariant scalar(const QString& sql)
    {
        db::Recordset rs(conn(), sql);
        return rs.isEOF() ? QVariant() : rs.value(0);
    }

    int count(const QString& table) { return scalar(u"SELECT COUNT(*) FROM "_s + table).toInt(); }

    TestFolder m_folder;
    std::unique_ptr<db::Connection> m_db;
};

// Runs a statement expected to fail and returns the description of the error.
template<typename F>
QString errorOf(F&& f)
{
    try {
        f();
    } catch (const db::DbError& e) {
        return e.description();
    }
    return QString();
}

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}
