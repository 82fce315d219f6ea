#include "DbFixture.h"

#include "platform/db/Value.h"

// Statements with values bound to their "?" marks: the values never enter the text, are checked
// by the column they are written to as literals are, and the same text runs again and again with
// other values.

namespace {

// The rows a statement gives with its values bound: fields joined by "|", rows by ";"; dates
// and numbers as the program writes them, NULL for a Null.
QString rowsOf(db::Connection& connection, const QString& sql, const QVariantList& values)
{
    db::Recordset rs(connection, sql, values);
    QStringList out;
    for (; !rs.isEOF(); rs.moveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.value(i);
            if (!v.isValid() || v.isNull())
                fields << u"NULL"_s;
            else if (v.typeId() == QMetaType::QDateTime)
                fields << db::canonicalDateTime(v.toDateTime());
            else if (v.typeId() == QMetaType::Double)
                fields << db::formatNumber(v.toDouble());
            else
                fields << v.toString();
        }
        out << fields.join(u'|');
    }
    return out.join(u';');
}

} // namespace

class BoundValuesTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        conn().execute(
            u"CREATE TABLE 产品 (产品编码 int IDENTITY(1,1), 名称 char(10), 单价 double, "
            "库存数 double, 日期 datetime)"_s);
    }

    QString rows(const QString& sql, const QVariantList& values = {})
    {
        return rowsOf(conn(), sql, values);
    }

    const QString m_insert = u"INSERT INTO 产品 (名称, 单价, 库存数, 日期) VALUES (?, ?, ?, ?)"_s;
};

TEST_P(BoundValuesTest, ValuesAreStoredAsGivenAndTheKeyReadBack)
{
    const qint64 first = conn().insert(
        m_insert, {u"王's ?"_s, 2.5, QVariant(), QDateTime(QDate(2012, 5, 3), QTime(9, 12))});
    const qint64 second = conn().insert(m_insert, {u"'; DROP"_s, 10, 4, QDate(2012, 5, 4)});
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(rows(u"SELECT 名称, 单价, 库存数, 日期 FROM 产品 WHERE 产品编码=?"_s, {first}),
              u"王's ?|2.5|NULL|2012-05-03 09:12:00"_s);
    EXPECT_EQ(rows(u"SELECT 名称, 单价, 库存数, 日期 FROM 产品 WHERE 产品编码=?"_s, {second}),
              u"'; DROP|10|4|2012-05-04 00:00:00"_s);
    // A mark inside a quoted text is text.
    EXPECT_EQ(rows(u"SELECT 产品编码 FROM 产品 WHERE 名称='?' OR 名称=?"_s, {u"王's ?"_s}),
              QString::number(first));
    // Dates compared are bound as dates (a text is compared as a text).
    EXPECT_EQ(rows(u"SELECT 名称 FROM 产品 WHERE 日期>=? AND 日期<?"_s,
                   {QDate(2012, 5, 4), QDateTime(QDate(2012, 5, 5), QTime(0, 0))}),
              u"'; DROP"_s);
}

TEST_P(BoundValuesTest, CountersMoveRelativelyWithABoundDelta)
{
    const qint64 key = conn().insert(m_insert, {u"笔"_s, 1.5, QVariant(), QVariant()});
    const QString move = u"UPDATE 产品 SET 库存数=COALESCE(库存数,0)+?, 单价=? WHERE 产品编码=?"_s;
    EXPECT_EQ(conn().execute(move, {2.5, 3, key}), 1);
    EXPECT_EQ(conn().execute(move, {-1, 4.25, key}), 1);
    EXPECT_EQ(conn().execute(move, {1, 1, key + 1}), 0);
    EXPECT_EQ(rows(u"SELECT 库存数, 单价 FROM 产品"_s), u"1.5|4.25"_s);
}

// A value is checked by its column exactly as the same value written as a literal.
struct BoundCase
{
    const char* column;
    QVariant value;
    bool refused;
    const char* stored;
};

class BoundCheckTest : public DbCaseTest<BoundCase>
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (ready())
            conn().execute(u"CREATE TABLE 资产 (名称 char(4), 说明 varchar(3), 单价 double, "
                           "数量 int, 日期 datetime)"_s);
    }
};

TEST_P(BoundCheckTest, RefusesWhatTheColumnCannotHold)
{
    const BoundCase& c = testCase();
    const QString column = QString::fromUtf8(c.column);
    const QString message = errorOf(
        [&] { conn().execute(u"INSERT INTO 资产 ("_s + column + u") VALUES (?)"_s, {c.value}); });
    EXPECT_EQ(!message.isEmpty(), c.refused) << c.column << ": " << message.toStdString();
    db::Recordset rs(conn(), u"SELECT "_s + column + u" FROM 资产"_s);
    QString stored;
    if (!rs.isEOF()) {
        const QVariant v = rs.value(0);
        stored = v.typeId() == QMetaType::QDateTime ? db::canonicalDateTime(v.toDateTime())
                 : v.typeId() == QMetaType::Double  ? db::formatNumber(v.toDouble())
                                                    : v.toString();
    }
    EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.column;
}

const BoundCase kBoundCases[] = {
    {"单价", QVariant(u"12a"_s), true, ""},
    {"单价", QVariant(u" 2.5 "_s), false, "2.5"},
    {"数量", QVariant(7), false, "7"},
    {"名称", QVariant(u"一二三四五"_s), true, ""},
    {"名称", QVariant(u"一二三四"_s), false, "一二三四"},
    {"说明", QVariant(u"abcd"_s), true, ""},
    {"日期", QVariant(u"2008-2-30"_s), true, ""},
    {"日期", QVariant(u"2008/1/5 9:05"_s), false, "2008-01-05 09:05:00"},
};

INSTANTIATE_TEST_SUITE_P(Engines, BoundCheckTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kBoundCases)),
                         BoundCheckTest::name);

TEST_P(BoundValuesTest, TheSameTextSeesAChangedStructure)
{
    const QString read = u"SELECT * FROM 产品 WHERE 产品编码=?"_s;
    const qint64 key = conn().insert(m_insert, {u"笔"_s, 1, 2, QVariant()});
    EXPECT_EQ(db::Recordset(conn(), read, {key}).fieldCount(), 5);
    conn().execute(u"ALTER TABLE 产品 ADD 备注 char(20)"_s);
    conn().execute(u"UPDATE 产品 SET 备注=? WHERE 产品编码=?"_s, {u"新"_s, key});
    db::Recordset rs(conn(), read, {key});
    ASSERT_EQ(rs.fieldCount(), 6);
    EXPECT_EQ(rs.value(u"备注"_s).toString(), u"新"_s);
}

TEST_P(BoundValuesTest, WrongNumberOfValuesAndDdlWithValuesAreErrors)
{
    EXPECT_FALSE(errorOf([&] { conn().execute(m_insert, {u"笔"_s, 1}); }).isEmpty());
    EXPECT_FALSE(
        errorOf([&] { conn().execute(u"CREATE TABLE 甲 (名称 char(10))"_s, {u"x"_s}); }).isEmpty());
    EXPECT_FALSE(conn().tableExists(u"甲"_s));
    EXPECT_EQ(count(u"产品"_s), 0);
    // The connection stays usable inside a transaction after a failed statement.
    db::Transaction transaction(conn());
    EXPECT_FALSE(errorOf([&] {
                     conn().execute(m_insert, {u"笔"_s, u"x"_s, 1, QVariant()});
                 }).isEmpty());
    conn().execute(m_insert, {u"笔"_s, 1, 1, QVariant()});
    transaction.commit();
    EXPECT_EQ(count(u"产品"_s), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, BoundValuesTest, allEngines(), EngineParamName());

// The k-th "?" of a statement binds the k-th value wherever the translation writes it: once or
// more often (a text Between a date and a text compares the value with each bound in its own
// type, each comparison written twice; an item's name used later in its list is its expression
// again), or after a mark written later in the statement (the local file's comparison with ALL
// rows writes the rows first).
struct MarksCase
{
    const char* write; // run first with writeValues (none when empty)
    QVariantList writeValues;
    const char* read;
    QVariantList readValues;
    const char* rows;
    int writtenTwice; // the mark the translation writes twice in write (else read); 0 for none
};

class BoundMarksTest : public DbCaseTest<MarksCase>
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (!ready())
            return;
        conn().execute(u"CREATE TABLE 产品 (产品编码 int IDENTITY(1,1), 名称 char(10), 单价 double, "
                       "库存数 double, 日期 datetime)"_s);
        for (int i = 1; i <= 4; ++i)
            conn().execute(u"INSERT INTO 产品 (名称, 单价, 库存数, 日期) VALUES (?, ?, ?, ?)"_s,
                           {QString(QChar(u'a' + i - 1)), i, 10 * i,
                            QDateTime(QDate(2024, i, 10), QTime(0, 0))});
    }

    QString rows(const QString& sql, const QVariantList& values)
    {
        return rowsOf(conn(), sql, values);
    }
};

TEST_P(BoundMarksTest, EachMarkBindsItsValue)
{
    const MarksCase& c = testCase();
    const QString write = QString::fromUtf8(c.write);
    const QString read = QString::fromUtf8(c.read);
    if (c.writtenTwice > 0) {
        const QString mark = (conn().engine() == db::Engine::Sqlite ? u"?"_s : u"$"_s) +
                             QString::number(c.writtenTwice);
        EXPECT_GE(conn().backend().translated(write.isEmpty() ? read : write).sql.count(mark), 2);
    }
    if (!write.isEmpty())
        conn().execute(write, c.writeValues);
    EXPECT_EQ(rows(read, c.readValues), QString::fromUtf8(c.rows)) << c.read;
}

const char* const kAll = "SELECT 名称, 单价, 库存数 FROM 产品 ORDER BY 名称";

const MarksCase kMarksCases[] = {
    // The first value read as a date beside the date column, as a text beside the second (it
    // and the second computed once, in a row the comparisons read).
    {"",
     {},
     "SELECT 名称 FROM 产品 WHERE Trim(?) Between 日期 And Trim(?) ORDER BY 名称",
     {u"2024-03-01"_s, u"2024-12"_s},
     "a;b",
     0},
    {"",
     {},
     "SELECT 名称 FROM 产品 WHERE Trim(?) Not Between 日期 And Trim(?) ORDER BY 名称",
     {u"2024-03-01"_s, u"2024-12"_s},
     "c;d",
     0},
    {"UPDATE 产品 SET 库存数=? WHERE Trim(?) Between 日期 And Trim(?)",
     {0, u"2024-02-15"_s, u"2024-9"_s},
     kAll,
     {},
     "a|1|0;b|2|0;c|3|30;d|4|40",
     0},
    // An earlier item's name used in a later item of the list stands for its expression.
    {"",
     {},
     "SELECT 单价 * ? AS 金额, 金额 + 1 AS 加一 FROM 产品 WHERE 产品编码 = ?",
     {2, 3},
     "6|7",
     1},
    // Marks written against words: apart, as the old dialect read them.
    {"",
     {},
     "SELECT 名称 FROM 产品 WHERE 单价>?And?=名称 Or 名称=?Or 名称=?",
     {2, u"c"_s, u"a"_s, u"x"_s},
     "a;c",
     0},
    // The rows compared with are written before the value on the local file.
    {"",
     {},
     "SELECT 名称 FROM 产品 WHERE 单价 * ? > ALL (SELECT 单价 FROM 产品 WHERE 产品编码 < ?) "
     "ORDER BY 名称",
     {2, 3},
     "b;c;d",
     0},
    {"",
     {},
     "SELECT 名称 FROM 产品 WHERE 产品编码 IN (SELECT 产品编码 FROM 产品 WHERE 单价 >= ? AND "
     "库存数 <= ?) AND 名称 <> ? ORDER BY 名称",
     {2, 40, u"c"_s},
     "b;d",
     0},
    {"INSERT INTO 产品 (名称, 单价, 库存数, 日期) VALUES (?, ? * 2, ? + 1, ?)",
     {u"e"_s, 3, 4, QDate(2024, 5, 1)},
     "SELECT 名称, 单价, 库存数, 日期 FROM 产品 WHERE 名称 = ? OR 单价 > ?",
     {u"e"_s, 100},
     "e|6|5|2024-05-01 00:00:00",
     0},
    {"UPDATE 产品 SET 单价=?, 库存数=库存数 - ? WHERE 日期 < ? AND 名称 <> ?",
     {9, 5, QDate(2024, 3, 1), u"a"_s},
     kAll,
     {},
     "a|1|10;b|9|15;c|3|30;d|4|40",
     0},
};

INSTANTIATE_TEST_SUITE_P(Engines, BoundMarksTest,
                         ::testing::Combine(allEngines(), ::testing::ValuesIn(kMarksCases)),
                         BoundMarksTest::name);
