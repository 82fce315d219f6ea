#include "PostingFixture.h"
#include "queries/rules/DailyCash.h"
#include "queries/rules/QueryTool.h"

#include "platform/db/DbError.h"
#include "platform/db/jet/JetParser.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

class QueryRulesTest : public PostingFixture
{
protected:
    void addPurchase(const QString& date, const QString& amount)
    {
        conn().execute(u"INSERT INTO 进货单 (进货日期, 应付金额) VALUES (#"_s + date + u"#, "_s +
                       amount + u")"_s);
    }
    void addSale(const QString& date, const QString& amount)
    {
        conn().execute(u"INSERT INTO 销货单 (销货日期, 应收金额) VALUES (#"_s + date + u"#, "_s +
                       amount + u")"_s);
    }
    void addAsset(const QString& name, double count, const QString& remark = QString())
    {
        conn().execute(u"INSERT INTO 固定资产 (物品名称, 数量, 单价, 备注) VALUES ("_s +
                       db::quote(name) + u", "_s + QString::number(count) + u", 10, "_s +
                       db::quote(remark) + u")"_s);
    }
    QStringList names(const QString& statement)
    {
        CStatementRun run = RunUserStatement(m_context, statement);
        QStringList result;
        for (run.rows->moveFirst(); !run.rows->isEOF(); run.rows->moveNext())
            result << run.rows->value(u"物品名称"_s).toString();
        return result;
    }
};

TEST_P(QueryRulesTest, DayTotalsFollowTheDocumentsOfEveryYear)
{
    addPurchase(u"2023-3-3"_s, u"-50"_s);      // day 61: received back
    addPurchase(u"2024-3-3 10:30"_s, u"80"_s); // day 62 in a leap year
    addPurchase(u"2023-1-1"_s, u"30"_s);
    addPurchase(u"2022-1-1"_s, u"20"_s);
    addSale(u"2023-3-3"_s, u"0"_s);
    addSale(u"2023-3-4"_s, u"100"_s);
    addSale(u"2023-3-3"_s, u"-7"_s);
    const CDailyCash cash = ComputeDailyCash(conn());
    EXPECT_DOUBLE_EQ(cash.income[61], 50);
    EXPECT_DOUBLE_EQ(cash.expense[61], 7);
    EXPECT_DOUBLE_EQ(cash.expense[62], 80);
    EXPECT_DOUBLE_EQ(cash.income[62], 100);
    EXPECT_DOUBLE_EQ(cash.expense[0], 50);
    EXPECT_DOUBLE_EQ(cash.maxExpense, 80); // the sale's 7 does not raise it
    EXPECT_DOUBLE_EQ(cash.maxIncome, 100);
    EXPECT_DOUBLE_EQ(cash.cashTotal, 50 - 7 - 80 + 100 - 50);
    EXPECT_EQ(DayOfYear(QDate(2024, 12, 31)), 365);
    EXPECT_EQ(DayOfYear(QDate(2023, 12, 31)), 364);
}

TEST_P(QueryRulesTest, IncomeMaximumOnlyOverDaysWithASale)
{
    addPurchase(u"2023-5-1"_s, u"-500"_s);
    addSale(u"2023-5-2"_s, u"10"_s);
    const CDailyCash cash = ComputeDailyCash(conn());
    EXPECT_DOUBLE_EQ(cash.maxIncome, 10);
    EXPECT_DOUBLE_EQ(cash.maxExpense, 0);
    const CDailyCash none = [this] {
        conn().execute(u"DELETE FROM 进货单"_s);
        conn().execute(u"DELETE FROM 销货单"_s);
        return ComputeDailyCash(conn());
    }();
    EXPECT_DOUBLE_EQ(none.Scale(), 0);
}

TEST_P(QueryRulesTest, DayLinesOfOneDay)
{
    conn().execute(u"INSERT INTO 进货明细 (产品, 日期) VALUES ('甲', #2023-12-31 9:00#)"_s);
    conn().execute(u"INSERT INTO 进货明细 (产品, 日期) VALUES ('乙', #2023-12-31#)"_s);
    db::Recordset rs = OpenDayLines(conn(), u"进货明细"_s, QDate(2023, 12, 31));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(u"产品"_s).toString(), u"乙"_s);
}

TEST_P(QueryRulesTest, JetStatementsRunAlike)
{
    conn().execute(
        u"INSERT INTO 生产计划表 (产品编码, 产品名称, 产品类别, [1日]) VALUES (3, '椅', '家具', 4)"_s);
    conn().execute(
        u"INSERT INTO 生产计划表 (产品编码, 产品名称, 产品类别, [1日]) VALUES (0, '桌', '家具', 5)"_s);
    CStatementRun run = RunUserStatement(
        m_context,
        u"SELECT [1日], 产品名称 & '(' & 产品类别 & ')' AS 名 FROM 生产计划表 WHERE 产品编码 > 0"_s);
    ASSERT_TRUE(run.isQuery);
    ASSERT_EQ(run.rows->recordCount(), 1);
    EXPECT_EQ(run.rows->value(u"名"_s).toString(), u"椅(家具)"_s);
    EXPECT_DOUBLE_EQ(run.rows->value(u"1日"_s).toDouble(), 4);

    conn().execute(u"INSERT INTO 固定资产 (物品名称, 购买日期) VALUES ('车', #2024-3-5#)"_s);
    conn().execute(u"INSERT INTO 固定资产 (物品名称, 购买日期) VALUES ('船', #2024-3-6#)"_s);
    EXPECT_EQ(names(u"SELECT * FROM 固定资产 WHERE 购买日期 = #2024-3-5#"_s), QStringList{u"车"_s});
    EXPECT_EQ(names(u"SELECT * FROM 固定资产 WHERE 购买日期 = #3/5/2024#"_s), QStringList{u"车"_s});
}

TEST_P(QueryRulesTest, StatementsThatChangeDataNeedTheAdministrator)
{
    addAsset(u"甲"_s, 1);
    addAsset(u"乙"_s, 2);
    CPostingContext clerk = m_context;
    clerk.rights = 0x1000;
    for (
        const QString& statement :
        {u"DELETE FROM 固定资产"_s, u"  delete from 固定资产 where 1=1"_s,
         u"UPDATE 固定资产 SET 数量 = 0"_s, u"DROP TABLE 固定资产"_s,
         u"SELECT * INTO 副本 FROM 固定资产"_s,
         u"TRANSFORM Sum(数量) SELECT 物品名称 INTO 副本 FROM 固定资产 GROUP BY 物品名称 PIVOT 数量"_s}) {
        try {
            RunUserStatement(clerk, statement);
            ADD_FAILURE() << statement.toStdString();
        } catch (const CRefusal& refusal) {
            EXPECT_EQ(refusal.Report().RefusalText(), u"无此操作权限!"_s);
        }
        EXPECT_EQ(count(u"固定资产"_s), 2);
    }
    // Two statements in one run are refused whoever runs them.
    EXPECT_THROW(RunUserStatement(m_context, u"SELECT * FROM 固定资产; DELETE FROM 固定资产"_s),
                 db::DbError);
    EXPECT_EQ(count(u"固定资产"_s), 2);

    const CStatementRun run = RunUserStatement(m_context, u"DELETE FROM 固定资产"_s);
    EXPECT_FALSE(run.isQuery);
    EXPECT_EQ(run.changed, 2);
    EXPECT_EQ(count(u"固定资产"_s), 0);
}

// The administrator's make-table query makes its table on either engine: the query's columns,
// each of the type it gives, its rows in their order, counted as the rows changed.
TEST_P(QueryRulesTest, AMakeTableQueryMakesItsTableWithTheRowsItWrote)
{
    conn().execute(u"CREATE TABLE 往来 (编码 int IDENTITY(1,1), 客户名 char(10), 应收款 double, "
                   u"建档 datetime)"_s);
    conn().execute(u"INSERT INTO 往来 (客户名, 应收款, 建档) VALUES ('甲', 120.5, #2024-1-5#)"_s);
    conn().execute(u"INSERT INTO 往来 (客户名, 应收款, 建档) VALUES ('乙', 0, #2024-2-1#)"_s);
    conn().execute(u"INSERT INTO 往来 (客户名, 应收款, 建档) VALUES ('丙', 30, NULL)"_s);
    const CStatementRun run = RunUserStatement(
        m_context, u"SELECT 客户名, 应收款, 建档, 应收款 * 2 AS 两倍, Nz(建档) AS 文 "
                   u"INTO 欠款客户 FROM 往来 WHERE 应收款 > 0"_s);
    EXPECT_FALSE(run.isQuery);
    EXPECT_EQ(run.changed, 2);
    db::Recordset made(conn(), u"SELECT * FROM 欠款客户"_s);
    ASSERT_EQ(made.fieldCount(), 5);
    EXPECT_EQ(made.fieldInfo(0).type, db::FieldType::FixedText);
    EXPECT_EQ(made.fieldInfo(0).definedSize, 10);
    EXPECT_EQ(made.fieldInfo(1).type, db::FieldType::Double);
    EXPECT_EQ(made.fieldInfo(2).type, db::FieldType::Date);
    EXPECT_EQ(made.fieldInfo(3).type, db::FieldType::Double);
    ASSERT_EQ(made.recordCount(), 2);
    EXPECT_EQ(made.value(0).toString(), u"甲"_s);
    EXPECT_EQ(made.value(2).toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(made.value(3).toDouble(), 241);
    made.moveNext();
    EXPECT_EQ(made.value(0).toString(), u"丙"_s);
    EXPECT_TRUE(made.value(2).isNull());
    EXPECT_EQ(made.text(4), QString());

    // The table is there now: made again, the statement fails and writes nothing; INTO
    // elsewhere than in the statement's first SELECT is refused.
    EXPECT_THROW(RunUserStatement(m_context, u"SELECT 客户名 INTO 欠款客户 FROM 往来"_s),
                 db::DbError);
    EXPECT_EQ(count(u"欠款客户"_s), 2);
    EXPECT_THROW(RunUserStatement(m_context, u"SELECT 客户名 FROM 往来 WHERE 客户名 IN "
                                             u"(SELECT 客户名 INTO 副本 FROM 往来)"_s),
                 db::DbError);
    EXPECT_FALSE(conn().tableExists(u"副本"_s));

    // A crosstab makes its table of the rows and columns it shows.
    const CStatementRun crosstab = RunUserStatement(
        m_context, u"TRANSFORM Sum(应收款) SELECT 客户名 INTO 交叉 FROM 往来 GROUP BY 客户名 "
                   u"PIVOT Year(建档)"_s);
    EXPECT_FALSE(crosstab.isQuery);
    EXPECT_EQ(crosstab.changed, 3);
    EXPECT_EQ(count(u"交叉"_s), 3);
    db::Recordset table(conn(), u"SELECT * FROM 交叉 WHERE 客户名 = '丙'"_s);
    ASSERT_EQ(table.fieldCount(), 3);
    EXPECT_EQ(table.fieldInfo(1).name, u"<>"_s);
    EXPECT_EQ(table.fieldInfo(2).name, u"2024"_s);
    ASSERT_EQ(table.recordCount(), 1);
    EXPECT_DOUBLE_EQ(table.value(1).toDouble(), 30);
    EXPECT_TRUE(table.value(2).isNull());
}

TEST_P(QueryRulesTest, AFailingUpdateChangesNothing)
{
    conn().execute(u"CREATE TABLE 测试 (编码 int IDENTITY(1,1), 名 char(10), 值 char(4))"_s);
    for (const QString& v : {u"ab"_s, u"cd"_s, u"efghi"_s})
        conn().execute(u"INSERT INTO 测试 (名, 值) VALUES ("_s + db::quote(v) + u", 'x')"_s);
    // The third row's name is too long for 值.
    EXPECT_THROW(RunUserStatement(m_context, u"UPDATE 测试 SET 值 = 名"_s), db::DbError);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 测试 WHERE 值 = 'x'"_s).toInt(), 3);
}

TEST_P(QueryRulesTest, RejectedStatementGivesTheEngineDescription)
{
    try {
        RunUserStatement(m_context, u"SELECT nosuch FROM 固定资产"_s);
        ADD_FAILURE();
    } catch (const db::DbError& error) {
        EXPECT_TRUE(error.description().contains(u"nosuch"_s)) << error.description().toStdString();
    }
}

TEST_P(QueryRulesTest, ColumnsFromTheResult)
{
    CStatementRun run = RunUserStatement(m_context, DefaultQueryStatement());
    const QVector<CQueryColumn> columns = QueryColumns(*run.rows);
    ASSERT_EQ(columns.size(), 10);
    EXPECT_EQ(columns[0].title, u"序号"_s);
    EXPECT_EQ(columns[0].width, 40);
    EXPECT_EQ(columns[1].title, u"编码"_s);
    EXPECT_EQ(columns[2].title, u"物品名称"_s);
    EXPECT_EQ(columns[2].width, 150); // char(50)
    EXPECT_EQ(columns[3].width, 80);  // 购买日期: its name's 8 bytes
    EXPECT_EQ(ValueClassOf(columns[2].type), CValueClass::Text);
    EXPECT_EQ(ValueClassOf(columns[3].type), CValueClass::Date);
    EXPECT_EQ(ValueClassOf(columns[5].type), CValueClass::Bare);
}

TEST_P(QueryRulesTest, ExactQueryRestrictsEveryRowAndQuotesValues)
{
    addAsset(u"O'Neil椅"_s, 1);
    addAsset(u"桌"_s, 1, u"abc"_s);
    addAsset(u"柜"_s, 2, u"abc"_s);
    CExactQuery q;
    q.field1 = u"物品名称"_s;
    q.value1 = u"O'Neil椅"_s;
    const QString w = *ExactCondition(q);
    EXPECT_EQ(names(*AddCondition(u"SELECT * FROM 固定资产 WHERE 数量=1 OR 数量=2"_s, w)),
              QStringList{u"O'Neil椅"_s});
    q.value1 = u"桌"_s;
    q.value2 = u"2"_s;
    q.field2 = u"数量"_s;
    q.class2 = CValueClass::Bare;
    q.andOr = u"OR"_s;
    EXPECT_EQ(names(*AddCondition(u"select * from 固定资产 where 备注='abc' order by 编码"_s,
                                  *ExactCondition(q))),
              (QStringList{u"桌"_s, u"柜"_s}));
    EXPECT_FALSE(ExactCondition(CExactQuery{}).has_value());
    // Statements the old word scanner spliced wrong run restricted on both engines.
    const struct
    {
        QString statement;
        QStringList names;
    } cases[] = {
        {u"SELECT * FROM 固定资产 WHERE 备注 <> 'order by' ORDER BY `编码`"_s, {u"O'Neil椅"_s}},
        {u"SELECT * FROM (SELECT * FROM 固定资产 WHERE 备注 = 'abc') AS q"_s, {}},
        {u"SELECT 物品名称, 'where' AS `order` FROM 固定资产 order by 物品名称;"_s,
         {u"O'Neil椅"_s}},
    };
    for (const auto& c : cases) {
        const std::optional<QString> restricted = AddCondition(c.statement, w);
        ASSERT_TRUE(restricted.has_value()) << c.statement.toStdString();
        EXPECT_EQ(names(*restricted), c.names) << restricted->toStdString();
    }
}

// The condition goes into the WHERE of the SELECT the rows come from, as the statement's tree
// shows it: never into a subquery's or a derived table's, never at a word inside a text, a name
// or a date, before whatever clause follows in any letter case; the own condition as written.
TEST(QueryConditionTest, ConditionGoesIntoTheWhereOfTheSelectTheRowsComeFrom)
{
    const QString w = u" ([a]='x') "_s;
    const struct
    {
        QString statement;
        QString expected;
    } cases[] = {
        {u"SELECT * FROM t"_s, u"SELECT * FROM t WHERE ([a]='x')"_s},
        {u"SELECT * FROM t ORDER BY b;"_s, u"SELECT * FROM t WHERE ([a]='x') ORDER BY b"_s},
        {u"select * from t where b=1 or c=2 group by b"_s,
         u"select * from t WHERE (([a]='x')) AND (b=1 or c=2) group by b"_s},
        {u"SELECT * FROM t WHERE b IN (SELECT b FROM u WHERE c='where') "_s,
         u"SELECT * FROM t WHERE (([a]='x')) AND (b IN (SELECT b FROM u WHERE c='where'))"_s},
        {u"SELECT [where] FROM t"_s, u"SELECT [where] FROM t WHERE ([a]='x')"_s},
        // A derived table's WHERE and ORDER BY are its own.
        {u"SELECT * FROM (SELECT TOP 3 * FROM t WHERE b=1 ORDER BY c) AS q ORDER BY d"_s,
         u"SELECT * FROM (SELECT TOP 3 * FROM t WHERE b=1 ORDER BY c) AS q WHERE ([a]='x') "
         "ORDER BY d"_s},
        {u"(SELECT * FROM t WHERE b=1)"_s, u"(SELECT * FROM t WHERE (([a]='x')) AND (b=1))"_s},
        // Clause words inside texts, names of every quoting and dates; a name that is no keyword.
        {u"select * from t where c='where x order by y' and [order]=2 order by [group]"_s,
         u"select * from t WHERE (([a]='x')) AND (c='where x order by y' and [order]=2) "
         "order by [group]"_s},
        {u"SELECT `where`, \"group by\" AS g FROM t ORDER BY `order`"_s,
         u"SELECT `where`, \"group by\" AS g FROM t WHERE ([a]='x') ORDER BY `order`"_s},
        {u"SELECT * FROM t WHERE limit > 5"_s,
         u"SELECT * FROM t WHERE (([a]='x')) AND (limit > 5)"_s},
        // GROUP BY, HAVING and ORDER BY after the WHERE, and where there is none.
        {u"SELECT b, Count(*) AS n FROM t WHERE c>0 GROUP BY b HAVING Count(*)>1 ORDER BY b"_s,
         u"SELECT b, Count(*) AS n FROM t WHERE (([a]='x')) AND (c>0) GROUP BY b "
         "HAVING Count(*)>1 ORDER BY b"_s},
        {u"select b, count(*) as n from t group by b having count(*)>1 order by b ;"_s,
         u"select b, count(*) as n from t WHERE ([a]='x') group by b having count(*)>1 "
         "order by b"_s},
        // A crosstab's own SELECT, before its GROUP BY and PIVOT.
        {u"TRANSFORM Sum(n) SELECT b FROM t GROUP BY b PIVOT c"_s,
         u"TRANSFORM Sum(n) SELECT b FROM t WHERE ([a]='x') GROUP BY b PIVOT c"_s},
        {u"TRANSFORM Sum(n) AS s SELECT b FROM t WHERE n > 0 GROUP BY b PIVOT c IN ('p', 'q')"_s,
         u"TRANSFORM Sum(n) AS s SELECT b FROM t WHERE (([a]='x')) AND (n > 0) GROUP BY b "
         "PIVOT c IN ('p', 'q')"_s},
        // The own condition exactly as written, over several lines; the end's ";" dropped.
        {u"SELECT * FROM t\nWHERE b = 1\n  OR d = #2024-1-5#\nORDER BY b;; "_s,
         u"SELECT * FROM t\nWHERE (([a]='x')) AND (b = 1\n  OR d = #2024-1-5#) ORDER BY b"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddCondition(c.statement, w), c.expected) << c.statement.toStdString();
}

// Where the rows come from no one SELECT, a condition spliced into one part would restrict some
// rows and not others: none is added (the exact query then searches the rows).
TEST(QueryConditionTest, NoConditionWhereTheRowsComeFromNoOneSelect)
{
    const QString statements[] = {
        u"SELECT b FROM t UNION SELECT b FROM u WHERE c=1"_s,
        u"SELECT b FROM t WHERE c=1 UNION ALL SELECT b FROM u ORDER BY b"_s,
        u"SELECT 1 AS n"_s,
        u"SELECT * FROM t WHERE"_s,
        u"SELECT * FROM t; SELECT * FROM u"_s,
        u"DELETE FROM t WHERE b=1"_s,
    };
    for (const QString& statement : statements)
        EXPECT_FALSE(AddCondition(statement, u"a=1"_s).has_value()) << statement.toStdString();
    // The statement is read as the operator's: past the old engine's bounds it is refused.
    QStringList ands;
    for (int i = 0; i <= db::JetLimits::kAndsPerClause + 1; ++i)
        ands << u"b=1"_s;
    EXPECT_THROW(AddCondition(u"SELECT * FROM t WHERE "_s + ands.join(u" AND "_s), u"a=1"_s),
                 db::DbError);
}

TEST(QueryConditionTest, ValuesByClass)
{
    EXPECT_EQ(FieldCondition(u"名"_s, u"O'N"_s, CValueClass::Text), u" ([名]='O''N') "_s);
    EXPECT_EQ(FieldCondition(u"日"_s, u"2024-3-5"_s, CValueClass::Date),
              u" ([日]=#2024-03-05 00:00:00#) "_s);
    EXPECT_EQ(FieldCondition(u"数"_s, u"12"_s, CValueClass::Bare), u" ([数]=12) "_s);
    EXPECT_EQ(FieldCondition(u"数"_s, u"1 OR 1=1"_s, CValueClass::Bare), u" ([数]='1 OR 1=1') "_s);
}

TEST(QueryConditionTest, JoinsBecomeColumnBoundSearches)
{
    // The FROM list of the SELECT the rows come from decides: not a JOIN in a text, a name, a
    // derived table or a subquery, nor tables listed with commas.
    const struct
    {
        QString statement;
        bool joins;
    } cases[] = {
        {u"select * from a inner join b on a.x=b.x"_s, true},
        {u"SELECT * FROM (a LEFT JOIN b ON a.x=b.x) LEFT JOIN c ON b.y=c.y"_s, true},
        {u"SELECT * FROM (a RIGHT OUTER JOIN b ON a.x=b.x)"_s, true},
        {u"select * from a where n=' JOIN '"_s, false},
        {u"SELECT * FROM [join] AS j"_s, false},
        {u"SELECT * FROM (SELECT a.x FROM a INNER JOIN b ON a.x=b.x) AS q"_s, false},
        {u"SELECT * FROM a WHERE x IN (SELECT x FROM b INNER JOIN c ON b.y=c.y)"_s, false},
        {u"SELECT * FROM a, b WHERE a.x=b.x"_s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasJoin(c.statement), c.joins) << c.statement.toStdString();
    CSearchColumns columns;
    EXPECT_EQ(JoinSearchText(u"v1"_s, u"AND"_s, u"v2"_s, &columns), u"v1,v2"_s);
    EXPECT_EQ(columns, CSearchColumns::Chosen);
    EXPECT_EQ(JoinSearchText(u"v1"_s, u"OR"_s, u"v2"_s, &columns), u"v1;v2"_s);
    EXPECT_EQ(JoinSearchText(QString(), u"OR"_s, u"v2"_s, &columns), u"v2"_s);
    EXPECT_EQ(columns, CSearchColumns::AnyOne);
}

TEST(QuerySearchTest, TermsKeepRows)
{
    const QVector<CQueryColumn> titles = {{u"序号"_s}, {u"名"_s}, {u"备注"_s}};
    const QStringList x{u"1"_s, u"x"_s, u""_s};
    const QStringList xy{u"2"_s, u"x"_s, u"y"_s};
    const QStringList z{u"3"_s, u"z"_s, u"x,y"_s};
    const struct
    {
        QString text;
        bool keepX, keepXY, keepZ;
    } cases[] = {
        {u"x，y"_s, false, true, true},   {u"x；y"_s, true, true, true},
        {u"x,y;z"_s, false, false, true}, {u"，x"_s, false, false, false},
        {u"y"_s, false, true, true},      {u"X"_s, false, false, false},
    };
    for (const auto& c : cases) {
        const CLedgerSearch s = CLedgerSearch::Parse(c.text);
        EXPECT_EQ(SearchKeepsRow(s, CSearchColumns::Every, x, titles, {}, {}), c.keepX)
            << c.text.toStdString();
        EXPECT_EQ(SearchKeepsRow(s, CSearchColumns::Every, xy, titles, {}, {}), c.keepXY)
            << c.text.toStdString();
        EXPECT_EQ(SearchKeepsRow(s, CSearchColumns::Every, z, titles, {}, {}), c.keepZ)
            << c.text.toStdString();
    }
    // Bound to columns: x only in 备注, y only in 名.
    const CLedgerSearch s = CLedgerSearch::Parse(u"x;y"_s);
    EXPECT_FALSE(SearchKeepsRow(s, CSearchColumns::Chosen, xy, titles, u"备注"_s, u"名"_s));
    EXPECT_TRUE(SearchKeepsRow(s, CSearchColumns::Chosen, z, titles, u"备注"_s, u"名"_s));
    EXPECT_TRUE(IsTypedStatement(u"select 1"_s));
    EXPECT_FALSE(IsTypedStatement(u"Select 1"_s));
}

// The grid of a statement as the query tool fills it: its rows read in portions, each row's
// texts, the key of its record and what was read of it.
struct CFilledGrid
{
    CStatementRun run;
    QVector<CQueryColumn> columns;
    GridRows rows;
    db::RowCopies read;

    CFilledGrid(const CPostingContext& context, const QString& statement)
        : run(RunUserStatement(context, statement, 7))
    {
        db::Recordset& rs = *run.rows;
        columns = QueryColumns(rs);
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            QStringList row{QString::number(rows.size() + 1)};
            for (int k = 0; k < rs.fieldCount(); ++k)
                row << fieldtext::FieldText(rs, k);
            rows << row;
            read.append(rs);
        }
    }
    QVector<QVariant> shown(int r) const
    {
        QVector<QVariant> values;
        for (int f = 0; f < read.fieldCount(r); ++f)
            values << read.value(r, f);
        return values;
    }
    QVector<CQueryRowEdit> edits() const
    {
        QVector<CQueryRowEdit> all;
        for (int r = 0; r < rows.size(); ++r) {
            if (auto edit = QueryRowEdit(r + 1, rows[r], shown(r), columns))
                all << *edit;
        }
        return all;
    }
};

TEST_P(QueryRulesTest, WriteBackStoresChangedCellsAndReportsRefusals)
{
    addAsset(u"甲"_s, 1);
    addAsset(u"乙"_s, 2);
    addAsset(u"丙"_s, 3);
    CFilledGrid grid(m_context, DefaultQueryStatement());
    const int name = 2, price = 4, count = 5;
    grid.rows[0][1] = u"999"_s; // the first field is never written
    grid.rows[0][name] = u"甲二"_s;
    grid.rows[0][price] = u"12a"_s; // refused
    grid.rows[1][name] = QString(); // an emptied cell keeps its value
    grid.rows[1][count] = u"7"_s;
    grid.rows[2][1] = u"998"_s; // nothing to write in this row
    const QVector<CQueryRowEdit> edits = grid.edits();
    ASSERT_EQ(edits.size(), 3);
    EXPECT_TRUE(edits[2].cells.isEmpty());
    const CQueryWrite written =
        WriteQueryRows(conn(), DefaultQueryStatement(), grid.columns, edits);
    EXPECT_FALSE(written.report.Refused());
    EXPECT_EQ(written.report.Texts(),
              QStringList({u"单价:12a数据中有非法字符!"_s, u"单价 12a失败"_s}))
        << written.report.Texts().join(u'|').toStdString();
    EXPECT_EQ(names(u"SELECT * FROM 固定资产 ORDER BY 编码"_s),
              (QStringList{u"甲二"_s, u"乙"_s, u"丙"_s}));
    EXPECT_EQ(scalar(u"SELECT 单价 FROM 固定资产 WHERE 物品名称='甲二'"_s).toDouble(), 10);
    EXPECT_EQ(scalar(u"SELECT 数量 FROM 固定资产 WHERE 物品名称='乙'"_s).toDouble(), 7);
    // What is stored now, for the grid to show.
    ASSERT_EQ(written.stored.size(), 2);
    EXPECT_EQ(written.stored[1].first, 2);
    EXPECT_EQ(written.stored[1].second.value(count - 1).toDouble(), 7);

    // A join or computed columns are not one table's rows.
    const QString join =
        u"SELECT a.物品名称, b.数量 FROM 固定资产 a INNER JOIN 固定资产 b ON a.编码=b.编码"_s;
    EXPECT_EQ(WriteQueryRows(conn(), join, grid.columns, edits).report.RefusalText(),
              NotWritableMessage());
    EXPECT_EQ(DeleteQueryRow(conn(), join, grid.columns, edits[0].shown).RefusalText(),
              NotWritableMessage());
    EXPECT_FALSE(
        DeleteQueryRow(conn(), DefaultQueryStatement(), grid.columns, edits[0].shown).Refused());
    EXPECT_EQ(names(DefaultQueryStatement()), (QStringList{u"乙"_s, u"丙"_s}));
}

// The rows are read again by their key alone, never through the statement, and compared with
// what the grid read: a statement that would run for hours writes its edited rows at once, and
// another workstation's change or deletion of a row stops the write with nothing written.
TEST_P(QueryRulesTest, WriteBackReadsTheRowsByKeyAndSeesOtherWorkstations)
{
    for (int i = 1; i <= 30; ++i)
        conn().execute(u"INSERT INTO 产品 (产品名称) VALUES (?)"_s, {u"产品%1"_s.arg(i)});
    addAsset(u"甲"_s, 1);
    addAsset(u"乙"_s, 2);
    // 30^8 rows counted for any row the first condition leaves.
    const QString endless =
        u"SELECT * FROM 固定资产 WHERE 编码 < 0 OR (SELECT COUNT(*) FROM 产品 a, 产品 b, 产品 c, "
        u"产品 d, 产品 e, 产品 f, 产品 g, 产品 h) < 0"_s;
    const struct
    {
        const char* name;
        QString otherWorkstation; // run before the write
        QString refusal;          // empty: written
    } cases[] = {
        {"unchanged", QString(), QString()},
        {"another field changed", u"UPDATE 固定资产 SET 备注='x' WHERE 物品名称='乙'"_s, QString()},
        {"the edited field changed", u"UPDATE 固定资产 SET 数量=5 WHERE 物品名称='乙'"_s,
         u"第2行的数量（现为“5”）已在其他工作站修改，请重新查询。"_s},
        {"the row deleted", u"DELETE FROM 固定资产 WHERE 物品名称='乙'"_s,
         u"第2行的记录已被其他工作站删除，本次存盘没有写入任何数据。"_s},
    };
    auto otherWorkstation = other();
    const int count = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute(u"DELETE FROM 固定资产"_s);
        addAsset(u"甲"_s, 1);
        addAsset(u"乙"_s, 2);
        CFilledGrid grid(m_context, DefaultQueryStatement());
        grid.rows[0][count] = u"11"_s;
        grid.rows[1][count] = u"12"_s;
        const QVector<CQueryRowEdit> edits = grid.edits();
        if (!c.otherWorkstation.isEmpty())
            otherWorkstation->execute(c.otherWorkstation);
        QString refusal;
        try {
            WriteQueryRows(conn(), endless, grid.columns, edits);
        } catch (const CRefusal& r) {
            refusal = r.Report().RefusalText();
        }
        EXPECT_EQ(refusal, c.refusal);
        const double first = c.refusal.isEmpty() ? 11 : 1;
        EXPECT_EQ(scalar(u"SELECT 数量 FROM 固定资产 WHERE 物品名称='甲'"_s).toDouble(), first);
    }
    // 删除 of a record another workstation deleted first.
    CFilledGrid grid(m_context, DefaultQueryStatement());
    otherWorkstation->execute(u"DELETE FROM 固定资产 WHERE 物品名称='甲'"_s);
    EXPECT_EQ(DeleteQueryRow(conn(), endless, grid.columns, grid.shown(0)).RefusalText(),
              u"该记录已被其他工作站删除。"_s);
}

// A key shared by several records (the first field of a table that has no key): the row written
// and the row deleted are the records the grid showed, told apart by what was read of them.
TEST_P(QueryRulesTest, ARowWhoseKeyOthersShareIsTheRecordShown)
{
    conn().execute(u"CREATE TABLE 名册 (类别 CHAR(10), 名称 CHAR(10))"_s);
    for (const auto& [kind, name] :
         {std::pair{u"桌"_s, u"甲"_s}, std::pair{u"桌"_s, u"乙"_s}, std::pair{u"椅"_s, u"丙"_s}})
        conn().execute(u"INSERT INTO 名册 (类别, 名称) VALUES (?, ?)"_s, {kind, name});
    const QString statement = u"SELECT * FROM 名册 WHERE 名称 <> '丙'"_s;
    CFilledGrid grid(m_context, statement);
    ASSERT_EQ(grid.rows.size(), 2);
    grid.rows[0][2] = u"甲二"_s;
    EXPECT_FALSE(WriteQueryRows(conn(), statement, grid.columns, grid.edits()).report.Refused());
    auto count = [this](const QString& where) {
        return scalar(u"SELECT COUNT(*) FROM 名册 WHERE "_s + where).toInt();
    };
    EXPECT_EQ(count(u"名称 IN ('甲二', '乙', '丙')"_s), 3);
    EXPECT_FALSE(DeleteQueryRow(conn(), statement, grid.columns, grid.shown(1)).Refused());
    EXPECT_EQ(count(u"名称 = '乙'"_s), 0);
    EXPECT_EQ(count(u"1=1"_s), 2);
}

TEST_P(QueryRulesTest, QueryFilesGiveTheirFirstLine)
{
    const QString path = m_folder.file(u"a.Sql"_s);
    ASSERT_TRUE(text::writeLines(path, {u"SELECT * FROM 收支明细表"_s, u"DELETE FROM x"_s}));
    EXPECT_EQ(QueryFileStatement(path), u"SELECT * FROM 收支明细表"_s);
    EXPECT_FALSE(QueryFileStatement(m_folder.file(u"none.Sql"_s)).has_value());
}

// A query file saved by a Linux editor (UTF-8, with or without its mark) runs as written.
TEST_P(QueryRulesTest, QueryFilesWrittenInUtf8RunAsWritten)
{
    const QString statement = u"SELECT 物品名称 FROM 固定资产 WHERE 物品名称<>'沙发'"_s;
    for (const QByteArray& mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        const QString path = m_folder.file(u"b.Sql"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(mark + statement.toUtf8() + "\n");
        file.close();
        ASSERT_EQ(QueryFileStatement(path), statement);
        CStatementRun run = RunUserStatement(m_context, *QueryFileStatement(path));
        EXPECT_TRUE(run.isQuery);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryRulesTest, allEngines(), EngineParamName());

} // namespace
