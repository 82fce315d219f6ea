#pragma once

#include "DbFixture.h"
#include "ScopedReaderLimit.h"

#include "platform/db/Recordset.h"

#include <memory>
#include <optional>
#include <utility>

// The old engine's answers to an operator's statements, worked out by hand, as the query tool's
// grid shows them: each row's cells as the grid writes them, joined by "|", the rows by "\n". A
// statement that must fail gives "!" and a part of its description. Every row runs on both
// engines against the same small shop, in the operator's own read-only session.
struct JetCase
{
    const char* statement;
    const char* answer;
};

inline void PrintTo(const JetCase& c, std::ostream* os)
{
    *os << c.statement;
}

// 产品 (5 rows, in this order), 客户 (3), 销货单 (5 sales in January and February 2024), 付款单
// (5 payments: a column of each type, all but 已付 with a Null, 备注 with texts that read as a
// number or a date).
inline void createShop(db::Connection& c)
{
    c.execute(
        u"CREATE TABLE 产品 (产品编码 int IDENTITY(1,1), 产品代号 char(10), 产品名称 char(50), "
        u"颜色 char(10), 零售价 double, 库存数 int)"_s);
    c.execute(u"CREATE TABLE 客户 (客户编号 char(10), 客户名称 char(50))"_s);
    c.execute(u"CREATE TABLE 销货单 (单号 int IDENTITY(1,1), 销货日期 datetime, 客户编号 char(10), "
              u"产品代号 char(10), 数量 int, 金额 double)"_s);
    const QVariant none;
    const QVariantList products[] = {
        {u"A01"_s, u"Oak Table 120"_s, u"原木色"_s, 1899.5, 12},
        {u"A02"_s, u"oak chair"_s, u"原木色"_s, 399, 0},
        {u"B11"_s, u"Walnut Bed 180"_s, u"胡桃色"_s, 3980, none},
        {u"B12"_s, u"PINE SHELF"_s, none, 980.25, 5},
        {u"C07"_s, u"Sofa 3P"_s, u"灰色"_s, 1599, 3},
    };
    for (const QVariantList& p : products)
        c.execute(
            u"INSERT INTO 产品 (产品代号, 产品名称, 颜色, 零售价, 库存数) VALUES (?, ?, ?, ?, ?)"_s,
            p);
    for (const auto& [code, name] :
         {std::pair{u"K001"_s, u"张三家具"_s}, {u"K002"_s, u"李四"_s}, {u"K003"_s, u"Wang Ltd"_s}})
        c.execute(u"INSERT INTO 客户 (客户编号, 客户名称) VALUES (?, ?)"_s, {code, name});
    const QVariantList sales[] = {
        {u"2024-01-05 00:00:00"_s, u"K001"_s, u"A01"_s, 2, 3799},
        {u"2024-01-05 14:30:00"_s, u"K002"_s, u"A02"_s, 4, 1596},
        {u"2024-01-20 00:00:00"_s, u"K001"_s, u"B11"_s, 1, 3980},
        {u"2024-02-03 09:05:03"_s, u"K003"_s, u"A01"_s, 1, 1899.5},
        {u"2024-02-29 00:00:00"_s, u"K002"_s, u"C07"_s, 2, 3198},
    };
    for (const QVariantList& s : sales) {
        QVariantList values = s;
        values[0] = QDateTime::fromString(s[0].toString(), u"yyyy-MM-dd HH:mm:ss"_s);
        c.execute(u"INSERT INTO 销货单 (销货日期, 客户编号, 产品代号, 数量, 金额) "
                  u"VALUES (?, ?, ?, ?, ?)"_s,
                  values);
    }
    c.execute(
        u"CREATE TABLE 付款单 (付款号 int IDENTITY(1,1), 付款日期 datetime, 客户编号 char(10), "
        u"金额 currency, 件数 int, 已付 bit, 备注 varchar(20))"_s);
    const QVariantList payments[] = {
        {u"2024-01-05 00:00:00"_s, u"K001"_s, 1200.5, 2, true, u"12"_s},
        {u"2024-01-31 18:05:09"_s, u"K002"_s, 3000, none, false, u"2024-2-1"_s},
        {none, u"K003"_s, 0.1, 10, true, none},
        {u"2024-02-29 00:00:00"_s, u"K001"_s, -45.25, 1, false, u"Oak 12"_s},
        {u"2023-12-31 23:59:59"_s, none, none, 0, true, u"-3.5"_s},
    };
    for (const QVariantList& p : payments) {
        QVariantList values = p;
        if (!p[0].isNull())
            values[0] = QDateTime::fromString(p[0].toString(), u"yyyy-MM-dd HH:mm:ss"_s);
        c.execute(u"INSERT INTO 付款单 (付款日期, 客户编号, 金额, 件数, 已付, 备注) "
                  u"VALUES (?, ?, ?, ?, ?, ?)"_s,
                  values);
    }
}

inline const QStringList kShopTables = {u"产品"_s, u"客户"_s, u"销货单"_s, u"付款单"_s};

// The grid's texts of every row a statement gives, or "!" and the error's description.
inline QString gridOf(db::Connection& c, const QString& statement)
{
    try {
        db::Recordset rs(c, statement);
        QStringList rows;
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i)
                cells << rs.text(i);
            rows << cells.join(u'|');
        }
        return rows.join(u'\n');
    } catch (const db::DbError& e) {
        return u'!' + e.description();
    }
}

// The case's statement on c gives its answer.
inline void expectAnswer(db::Connection& c, const JetCase& testCase)
{
    const QString expected = QString::fromUtf8(testCase.answer);
    const QString answer = gridOf(c, QString::fromUtf8(testCase.statement));
    if (expected.startsWith(u'!'))
        EXPECT_TRUE(answer.startsWith(u'!') && answer.contains(expected.mid(1)))
            << answer.toStdString();
    else
        EXPECT_EQ(answer, expected);
}

// An operator's session (m_reader) on the tables given, which limitTo opens again with its
// statements ending after milliseconds.
class ReaderTest : public DbTest
{
protected:
    explicit ReaderTest(QStringList tables) : m_tables(std::move(tables)) {}

    void openReader() { m_reader = conn().openReader(m_tables); }
    void limitTo(int milliseconds)
    {
        m_limit.emplace(milliseconds);
        openReader();
    }
    QString readerError(const QString& jetSql)
    {
        return errorOf([&] { db::Recordset(*m_reader, jetSql); });
    }
    QVariant readerValue(const QString& jetSql)
    {
        db::Recordset rows(*m_reader, jetSql);
        return rows.value(0);
    }

    const QStringList m_tables;
    std::optional<ScopedReaderLimit> m_limit;
    std::unique_ptr<db::Connection> m_reader;
};

// The small shop on each engine and an operator's session on it.
class ShopReaderTest : public ReaderTest
{
protected:
    ShopReaderTest() : ReaderTest(kShopTables) {}

    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        createShop(conn());
        openReader();
    }
};

class JetDialectTest : public DbCaseTest<JetCase>
{
};
