#include "platform/db/PgReaderCalls.h"
#include "platform/db/PgQueryTree.h"
#include "DbFixture.h"
#include "SetConfigSpellings.h"
#include "platform/db/Backend.h"
#include "platform/db/QueryRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QSet<QString> kOwn = {u"year"_s, u"left"_s, u"mv_plus"_s};

// A plan of one node whose output is the expression, as the server writes it.
QByteArray PlanOf(const QString& expression, const QJsonObject& node = {})
{
    QJsonObject plan = node;
    if (!plan.contains(u"Node Type"_s))
        plan.insert(u"Node Type"_s, u"Result"_s);
    plan.insert(u"Output"_s, QJsonArray{expression});
    return QJsonDocument(QJsonArray{QJsonObject{{u"Plan"_s, plan}}}).toJson();
}

TEST(PgReaderCallsTest, TheFirstCallAnOperatorMayNotMakeIsNamed)
{
    const struct
    {
        QString expression;
        QString refused;
    } cases[] = {
        {u"set_config('statement_timeout'::text, '0'::text, false)"_s, u"set_config"_s},
        {u"pg_catalog.set_config('a'::text, 'b'::text, false)"_s, u"set_config"_s},
        {u"lower((pg_sleep('1'::double precision))::text)"_s, u"pg_sleep"_s},
        {u"(\"产品\".\"产品名称\" || public.nap(1))"_s, u"public.nap"_s},
        // The program's own, unqualified or in its schema, and the engine's that compute.
        {u"(year(\"产品\".\"日期\") + mervanta.\"len\"((\"产品\".\"产品名称\")::text))"_s, {}},
        {u"concat(mervanta.\"left\"((\"产品\".\"产品名称\")::text, 1), pg_catalog.upper('a'))"_s,
         {}},
        // Texts and quoted names that read like calls.
        {u"('set_config(x)'::text || \"a(b\".\"c(\")"_s, {}},
        {u"'it''s pg_sleep(1)'::text"_s, {}},
        {u"E'it\\'s pg_sleep(1)'::text"_s, {}},
        // Casts with modifiers and the syntax written with a parenthesis.
        {u"((\"产品\".\"规格\")::character varying(10))::numeric(10,2)"_s, {}},
        {u"(now())::timestamp(0) without time zone"_s, {}},
        {u"CASE WHEN (x > 1) THEN COALESCE(y, 0) ELSE NULLIF(z, 1) END"_s, {}},
        {u"((x = ANY ('{1,2}'::integer[])) AND (NOT (hashed SubPlan 1)) AND EXISTS(SubPlan 2))"_s,
         {}},
        {u"ROW(1, 2), ARRAY(SubPlan 3), GREATEST(a, b), EXTRACT(year FROM d)"_s, {}},
        {u"(x OPERATOR(pg_catalog.~~*) 'a%'::text)"_s, {}},
        {u"row_number() OVER (?), count(*) FILTER (WHERE (g > 1))"_s, {}},
    };
    const db::PgReaderCalls calls(kOwn);
    for (const auto& c : cases)
        EXPECT_EQ(calls.refusedIn(PlanOf(c.expression)), c.refused) << c.expression.toStdString();
}

TEST(PgReaderCallsTest, AFunctionScanIsJudgedByItsFunctionANodesNamesAreNot)
{
    const db::PgReaderCalls calls(kOwn);
    const QJsonObject scan{{u"Node Type"_s, u"Function Scan"_s},
                           {u"Function Name"_s, u"pg_advisory_lock"_s},
                           {u"Schema"_s, u"pg_catalog"_s},
                           {u"Alias"_s, u"g"_s}};
    EXPECT_EQ(calls.refusedIn(PlanOf(u"1"_s, scan)), u"pg_advisory_lock"_s);
    const QJsonObject series{{u"Node Type"_s, u"Function Scan"_s},
                             {u"Function Name"_s, u"generate_series"_s},
                             {u"Schema"_s, u"pg_catalog"_s},
                             {u"Alias"_s, u"pg_sleep("_s},
                             {u"CTE Name"_s, u"set_config("_s}};
    EXPECT_EQ(calls.refusedIn(PlanOf(u"g.g"_s, series)), QString());
    EXPECT_EQ(calls.refusedIn("not a plan"), u"EXPLAIN"_s);
}

// The functions the server may run while it plans are refused by their name, however written;
// a name inside a text or a comment is no call.
TEST(PgReaderCallsTest, StatementRunnersAreFoundByTheirNameInAnySpelling)
{
    const struct
    {
        QString sql;
        QString found;
    } cases[] = {
        {u"SELECT query_to_xml('select 1', true, true, '')"_s, u"query_to_xml"_s},
        {u"SELECT * FROM t WHERE a = CAST(\"QUERY_TO_XML\" ('x', true, true, '') AS text)"_s,
         u"QUERY_TO_XML"_s},
        {u"SELECT pg_catalog.cursor_to_xml('c', 1, true, true, '')"_s, u"cursor_to_xml"_s},
        // a dollar-quoted text whose quote would hide the call from a reader of '' alone
        {u"SELECT $$'$$ || query_to_xml('x', true, true, '') || ''''"_s, u"query_to_xml"_s},
        {u"SELECT U&\"\\0071uery_to_xml\"('x', true, true, '')"_s, u"u&"_s},
        {u"SELECT 'query_to_xml(1)' AS a, $x$query_to_xml$x$ AS b /* query_to_xml */"_s, {}},
        {u"SELECT E'\\'query_to_xml' AS a -- query_to_xml\n FROM t"_s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::PgReaderCalls::runsStatementText(c.sql), c.found) << c.sql.toStdString();
}

// The plan does not show every expression it computes (LIMIT, VALUES lists, window frames): the
// statement's own calls are judged too, however they are spaced or quoted; an alias's column
// list and the syntax written before a parenthesis are no calls.
TEST(PgReaderCallsTest, TheStatementsOwnCallsAreJudgedToo)
{
    const struct
    {
        QString sql;
        QString refused;
    } cases[] = {
        {u"SELECT * FROM (VALUES (pg_sleep(1))) AS v"_s, u"pg_sleep"_s},
        {u"SELECT g FROM generate_series(1, 3) AS g LIMIT length(set_config('a.b', '1', "
         u"false))"_s,
         u"set_config"_s},
        {u"SELECT sum(g) OVER (ORDER BY g ROWS BETWEEN length(pg_catalog.set_config('a.b', '1', "
         u"false)) PRECEDING AND CURRENT ROW) FROM generate_series(1, 3) AS g"_s,
         u"set_config"_s},
        {u"SELECT \"SET_CONFIG\" /* */ ('a', 'b', false)"_s, u"set_config"_s},
        {u"SELECT query_to_xml('x', true, true, '')"_s, u"query_to_xml"_s},
        {u"SELECT a FROM generate_series(1, 3) AS g(a) WHERE a IN (1, 2) AND NOT EXISTS (SELECT "
         u"1) ORDER BY a LIMIT (2) OFFSET (0)"_s,
         {}},
        {u"SELECT CAST(x AS numeric(10,2)), COUNT(*) FILTER (WHERE x > 1), mervanta.\"left\"(y, "
         u"1), year(d) FROM t LEFT JOIN (SELECT 1) AS s ON (true)"_s,
         {}},
        {u"SELECT 'set_config(1)' AS \"pg_sleep(\", $$pg_sleep(1)$$ FROM t"_s, {}},
    };
    const db::PgReaderCalls calls(kOwn);
    for (const auto& c : cases)
        EXPECT_EQ(calls.refusedInStatement(c.sql), c.refused) << c.sql.toStdString();
}

// Functions that make values of any size or search without a cancel are refused by their name
// in the statement (in a plan they may stand inside the program's own functions); a name the
// server has no function of is left for the server to report.
TEST(PgReaderCallsTest, UnboundedFunctionsAreRefusedByNameUnknownOnesLeftToTheServer)
{
    const struct
    {
        QString sql;
        QString refused;
    } cases[] = {
        {u"SELECT repeat('x', 100000000) FROM t"_s, u"repeat"_s},
        {u"SELECT array_length(array_agg(a || b), 1) FROM t"_s, u"array_agg"_s},
        {u"SELECT \"STRING_AGG\"(a, ',') FROM t"_s, u"string_agg"_s},
        {u"SELECT pg_catalog.lpad(a, 1000000000) FROM t"_s, u"lpad"_s},
        {u"SELECT position('b' IN a), OVERLAY(a PLACING 'x' FROM 1) FROM t"_s, u"position"_s},
        {u"SELECT mervanta.strpos(a, 'b') FROM t"_s, u"mervanta.strpos"_s},
        {u"SELECT \"format\"('%s', a) FROM t"_s, u"format"_s},
        {u"SELECT mervanta.mv_plan('SELECT 1', 10) FROM t"_s, u"mervanta.mv_plan"_s},
        {u"SELECT public.nap(1) FROM t"_s, u"public.nap"_s},
        // The program's own Format, Replace and "&"; functions no engine has.
        {u"SELECT mervanta.\"format\"(d, 'yyyy'), mervanta.mv_replace(a, 'b', 'c'), "
         u"mervanta.mv_cat(a, 1) FROM t"_s,
         {}},
        {u"SELECT switch(a = 'x', 1) FROM t"_s, {}},
        {u"SELECT no_such.thing(1) FROM t"_s, {}},
    };
    const db::PgReaderCalls calls(
        {u"format"_s, u"strpos"_s, u"mv_plan"_s, u"mv_cat"_s, u"mv_replace"_s},
        {u"repeat"_s, u"array_agg"_s, u"array_length"_s, u"string_agg"_s, u"lpad"_s, u"position"_s,
         u"overlay"_s, u"strpos"_s, u"format"_s, u"nap"_s},
        u"shop"_s);
    for (const auto& c : cases)
        EXPECT_EQ(calls.refusedInStatement(c.sql), c.refused) << c.sql.toStdString();
    EXPECT_EQ(calls.refusedIn(PlanOf(u"mervanta.mv_plan('SELECT 1'::text, 10)"_s)),
              u"mervanta.mv_plan"_s);
}

// A LIKE matches without a cancel, for as long as the text's length times the pattern's: its
// pattern is a text written in the statement, and a short one.
TEST(PgReaderCallsTest, ALikePatternIsAShortText)
{
    const QString tooLong = u"LIKE 的模式太长：最多 100 个字符。"_s;
    const QString notText =
        u"LIKE 的模式只能是写在语句中的文字（最多 100 个字符），不能是字段或表达式。"_s;
    const struct
    {
        QString expression;
        QString refusal;
    } cases[] = {
        {u"(t.a ~~* 'a%'::text)"_s, {}},
        {u"(t.a ~~ '"_s + QString(99, u'x') + u"'''::text)"_s, {}},
        {u"(t.a !~~* '"_s + QString(101, u'x') + u"'::text)"_s, tooLong},
        {u"(t.a ~~* ANY ('{a,b}'::citext[]))"_s, {}},
        {u"(x OPERATOR(pg_catalog.~~*) 'a%'::text)"_s, {}},
        {u"(t.b ~~* like_escape((t.b || 'x'::text), ''::text))"_s, notText},
        {u"(t.a !~~ t.b)"_s, notText},
        {u"(t.a ~* '^a'::text) AND ('x ~~ y'::text = \"~~\")"_s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::PgReaderCalls::patternRefusalIn(c.expression), c.refusal)
            << c.expression.toStdString();
}

// The program's tables alone: a scan of any other schema's relation is refused as the local
// file refuses its catalogue.
TEST(PgReaderCallsTest, APlanReadsTheProgramsTablesAlone)
{
    const db::PgReaderCalls calls(kOwn, {}, u"shop"_s);
    const QJsonObject own{
        {u"Node Type"_s, u"Seq Scan"_s}, {u"Relation Name"_s, u"产品"_s}, {u"Schema"_s, u"shop"_s}};
    EXPECT_EQ(calls.refusalIn(PlanOf(u"\"产品\".\"产品名称\""_s, own)), QString());
    const QJsonObject catalogue{{u"Node Type"_s, u"Seq Scan"_s},
                                {u"Relation Name"_s, u"pg_authid"_s},
                                {u"Schema"_s, u"pg_catalog"_s}};
    EXPECT_EQ(calls.refusalIn(PlanOf(u"1"_s, catalogue)),
              u"只能查询程序的数据表，不能读取 pg_authid。"_s);
    EXPECT_EQ(calls.refusalIn(PlanOf(u"pg_sleep(1)"_s, own)),
              db::ReaderFunctionRefusal(u"pg_sleep"_s));
    // Named in a statement that cannot be planned.
    const struct
    {
        QString sql;
        QString named;
    } cases[] = {
        {u"SELECT * FROM pg_class ORDER BY pg_class._rowkey"_s, u"pg_class"_s},
        {u"SELECT * FROM \"PG_ROLES\""_s, u"PG_ROLES"_s},
        {u"SELECT x FROM pg_catalog . pg_proc"_s, u"pg_proc"_s},
        {u"SELECT * FROM information_schema.tables"_s, u"information_schema.tables"_s},
        {u"SELECT pg_sleep(1), pg_catalog.upper('a'), 'pg_class' AS \"a\" FROM 产品"_s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::PgReaderCalls::catalogueNamedIn(c.sql), c.named) << c.sql.toStdString();
}

// On the server: what the program's translation makes of an operator's statement, as the server
// resolves and plans it. Every spelling of a refused function is named; what operators read
// with the program's functions is not refused.
class PgReaderCallsServerTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!ready())
            return;
        conn().execute(u"CREATE TABLE 产品 (产品编码 int IDENTITY(1,1), 产品名称 varchar(50), "
                       u"规格 char(10), 零售价 double, 日期 datetime)"_s);
        QSet<QString> own;
        for (const QVariantList& row : db::QueryRows(
                 conn().backend(), u"SELECT p.proname::text FROM pg_proc p JOIN pg_namespace n ON "
                                   u"n.oid = p.pronamespace WHERE n.nspname = 'mervanta'"_s))
            own.insert(row.value(0).toString());
        m_calls = std::make_unique<db::PgReaderCalls>(own);
    }

    QString refusedIn(const QString& jetSql)
    {
        const QString sql = conn().backend().translated(jetSql).sql;
        const QString named = m_calls->refusedInStatement(sql);
        if (!named.isEmpty())
            return named;
        const QVector<QVariantList> plan =
            db::QueryRows(conn().backend(), u"EXPLAIN (VERBOSE, FORMAT JSON) "_s + sql);
        return m_calls->refusedIn(plan.value(0).value(0).toString().toUtf8());
    }

    std::unique_ptr<db::PgReaderCalls> m_calls;
};

TEST_P(PgReaderCallsServerTest, EverySpellingOfARefusedFunctionIsNamed)
{
    const struct
    {
        QString statement;
        QString refused;
    } cases[] = {
        {u"SELECT 产品名称 FROM 产品 WHERE 产品名称 <> set_config('statement_timeout', '0', "
         u"'false')"_s,
         u"set_config"_s},
        {u"SELECT g FROM generate_series(1, 3) AS g WHERE g > (SELECT Len(set_config('a.b', "
         u"'c', 'false')) FROM 产品)"_s,
         u"set_config"_s},
        {u"SELECT pg_sleep(1) AS s FROM 产品"_s, u"pg_sleep"_s},
        {u"SELECT * FROM pg_advisory_lock(1)"_s, u"pg_advisory_lock"_s},
        {u"SELECT pg_try_advisory_xact_lock(1) AS l FROM 产品"_s, u"pg_try_advisory_xact_lock"_s},
        {u"SELECT pg_notify('a', 'b') AS n FROM 产品"_s, u"pg_notify"_s},
        {u"SELECT lo_from_bytea(0, decode('00', 'hex')) AS o FROM 产品"_s, u"lo_from_bytea"_s},
        {u"SELECT pg_terminate_backend(1) AS t FROM 产品"_s, u"pg_terminate_backend"_s},
        {u"SELECT current_setting('statement_timeout') AS t FROM 产品"_s, u"current_setting"_s},
        {u"SELECT query_to_xml('select 1', 'true', 'true', '') AS x FROM 产品"_s,
         u"query_to_xml"_s},
        // Expressions the plan does not show.
        {u"SELECT * FROM (VALUES (pg_sleep(1))) AS v"_s, u"pg_sleep"_s},
        {u"SELECT 产品名称 FROM 产品 LIMIT Len(set_config('a.b', '1', 'false'))"_s,
         u"set_config"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusedIn(c.statement), c.refused) << c.statement.toStdString();
    for (const QString& statement : SetConfigSpellings())
        EXPECT_EQ(refusedIn(statement), u"set_config"_s) << statement.toStdString();
}

TEST_P(PgReaderCallsServerTest, WhatOperatorsReadIsNotRefused)
{
    for (const QString& statement : {
             u"SELECT Left(产品名称, 2) AS a, Mid(产品名称, 2, 1) AS b, Len(规格) AS c, "
             u"UCase(产品名称) & '-' & Trim(规格) AS d, InStr(产品名称, 'x') AS e FROM 产品"_s,
             u"SELECT Year(日期) AS y, Month(日期) AS m, DateAdd('d', 1, 日期) AS d, "
             u"DateDiff('m', 日期, #2012-5-3#) AS n, Format(日期, 'yyyy-mm') AS f, "
             u"DatePart('q', 日期) AS q, Now() AS t, Date() AS u FROM 产品"_s,
             u"SELECT Nz(零售价, 0) AS a, IIf(零售价 > 1, 'a', 'b') AS b, Val(规格) AS c, "
             u"Int(零售价) AS d, Round(零售价, 2) AS e, Abs(零售价) AS f, CStr(零售价) AS g, "
             u"零售价 \\ 2 AS h, 零售价 Mod 3 AS i FROM 产品"_s,
             u"SELECT 规格, COUNT(*) AS n, Sum(零售价) AS s, Max(日期) AS m, Avg(零售价) AS a "
             u"FROM 产品 WHERE 产品名称 LIKE '[a-c]*' AND 日期 BETWEEN #2012-1-1# AND #2012-12-31# "
             u"GROUP BY 规格 HAVING COUNT(*) > 1 ORDER BY 规格"_s,
             u"SELECT DISTINCT p.产品名称 FROM 产品 p INNER JOIN 产品 q ON p.产品编码 = q.产品编码 "
             u"WHERE p.零售价 IN (SELECT 零售价 FROM 产品 WHERE 规格 IS NULL) OR EXISTS (SELECT 1 "
             u"FROM 产品 r WHERE r.产品编码 = p.产品编码 + 1)"_s,
             u"SELECT TOP 5 产品名称, CDate('2012-5-3') AS d, CInt(零售价) AS i FROM 产品 ORDER BY "
             u"零售价 DESC"_s,
             u"SELECT g, 1 / (5000 - g) AS x FROM generate_series(1, 10) AS g"_s,
         })
        EXPECT_EQ(refusedIn(statement), QString()) << statement.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, PgReaderCallsServerTest, ::testing::Values(Engine::Postgres),
                         EngineParamName());

// The server's text of a parse tree: nodes, fields, lists with their marks, names with escaped
// blanks and brackets, and a constant's bytes read as the bytes they stand for.
// A plan with a subquery that gives output, hashed or scanned again for each row (filter); the
// subquery's rows and their width as the planner reckons them where given.
QByteArray PlanWithSubquery(const QString& filter, const QString& output, int rows = -1,
                            int width = 32)
{
    QJsonObject scan{{u"Node Type"_s, u"Seq Scan"_s},
                     {u"Relation Name"_s, u"产品"_s},
                     {u"Alias"_s, u"a"_s},
                     {u"Parent Relationship"_s, u"SubPlan"_s},
                     {u"Subplan Name"_s, u"SubPlan 1"_s},
                     {u"Output"_s, QJsonArray{output}}};
    if (rows >= 0) {
        scan.insert(u"Plan Rows"_s, rows);
        scan.insert(u"Plan Width"_s, width);
    }
    const QJsonObject plan{{u"Node Type"_s, u"Seq Scan"_s},
                           {u"Relation Name"_s, u"产品"_s},
                           {u"Alias"_s, u"产品"_s},
                           {u"Output"_s, QJsonArray{u"\"产品\".\"产品编码\""_s}},
                           {u"Filter"_s, filter},
                           {u"Plans"_s, QJsonArray{scan}}};
    return QJsonDocument(QJsonArray{QJsonObject{{u"Plan"_s, plan}}}).toJson();
}

// The nodes that hold their input in the server's memory whatever its size: a subquery hashed
// over what it computes, a recursive union, a hashed set operation, a hash join. A subquery
// hashed over a table's column or a constant holds no more than that column's values; one over
// what it computes runs where its rows, at the planner's width or a made text's bound, are few.
TEST(PgReaderCallsTest, APlanHoldsNothingInMemoryWithoutBound)
{
    using Node = db::PgReaderCalls::MemoryNode;
    const db::PgReaderCalls calls(kOwn);
    const QString hashed = u"(NOT (hashed SubPlan 1))"_s;
    const QString nz = u"COALESCE((a.\"产品代号\")::text, ''::text)"_s;
    const QString made = u"mervanta.mv_cat(mervanta.space('9000000'::double precision), "
                         u"a.\"产品代号\")"_s;
    const struct
    {
        QByteArray plan;
        QString refusal; // empty: runs
    } cases[] = {
        {PlanWithSubquery(hashed, u"mervanta.mv_cat(a.\"产品名称\", 'x'::text)"_s),
         db::PgReaderCalls::memoryNodeRefusal(Node::HashedSubquery)},
        {PlanWithSubquery(hashed, u"s.v"_s),
         db::PgReaderCalls::memoryNodeRefusal(Node::HashedSubquery)},
        {PlanWithSubquery(hashed, nz, 650), {}},
        {PlanWithSubquery(hashed, nz, 65536, 32), {}},
        {PlanWithSubquery(hashed, nz, 65537, 32),
         db::PgReaderCalls::memoryNodeRefusal(Node::HashedSubquery)},
        {PlanWithSubquery(hashed, nz, 100, 40000),
         db::PgReaderCalls::memoryNodeRefusal(Node::HashedSubquery)},
        {PlanWithSubquery(hashed, made, 1), db::PgReaderCalls::memoryNodeRefusal(Node::HashedSubquery)},
        {PlanWithSubquery(u"(SubPlan 1)"_s, u"mervanta.mv_cat(a.\"产品名称\", 'x'::text)"_s), {}},
        {PlanWithSubquery(hashed, u"a.\"产品名称\""_s), {}},
        {PlanWithSubquery(hashed, u"(a.\"库存数\")::text"_s), {}},
        {PlanWithSubquery(hashed, u"'abc'::text"_s), {}},
        {PlanWithSubquery(hashed, u"'a'' || x'::text"_s), {}},
        {PlanOf(u"1"_s, {{u"Node Type"_s, u"Recursive Union"_s}}),
         db::PgReaderCalls::memoryNodeRefusal(Node::RecursiveUnion)},
        {PlanOf(u"1"_s, {{u"Node Type"_s, u"SetOp"_s}, {u"Strategy"_s, u"Hashed"_s}}),
         db::PgReaderCalls::memoryNodeRefusal(Node::HashedSetOperation)},
        {PlanOf(u"1"_s, {{u"Node Type"_s, u"SetOp"_s}, {u"Strategy"_s, u"Sorted"_s}}), {}},
        {PlanOf(u"1"_s, {{u"Node Type"_s, u"Hash Join"_s}}),
         db::PgReaderCalls::memoryNodeRefusal(Node::HashJoin)},
        {PlanOf(u"1"_s, {{u"Node Type"_s, u"Merge Join"_s}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan.toStdString());
        EXPECT_EQ(calls.refusalIn(c.plan), c.refusal);
    }
}

// A node of a plan with its children (a union's parts, a subquery, an init plan).
QJsonObject Node(const QString& type, const QJsonArray& children = {}, QJsonObject more = {})
{
    more.insert(u"Node Type"_s, type);
    if (type == u"Seq Scan"_s) {
        more.insert(u"Relation Name"_s, u"产品"_s);
        more.insert(u"Alias"_s, u"a"_s);
    }
    if (!children.isEmpty())
        more.insert(u"Plans"_s, children);
    return more;
}

QByteArray PlanOfNode(const QJsonObject& node)
{
    return QJsonDocument(QJsonArray{QJsonObject{{u"Plan"_s, node}}}).toJson();
}

// n parts of a union, each made by part(i).
QJsonObject UnionOf(int n, const std::function<QJsonObject(int)>& part)
{
    QJsonArray parts;
    for (int i = 0; i < n; ++i)
        parts.append(part(i));
    return Node(u"Append"_s, parts);
}

// A statement's memory on the server is the sum of its nodes that keep rows until it ends,
// wherever they lie (a union's parts, derived tables, subqueries, init plans), a hash counting
// twice; its tables are counted over the whole statement too. Past either bound it is refused.
TEST(PgReaderCallsTest, APlansMemoryAndTablesAreCountedOverTheWholeStatement)
{
    const db::PgReaderCalls calls(kOwn);
    const QJsonObject scan = Node(u"Seq Scan"_s);
    auto sorted = [&](int) { return Node(u"Unique"_s, {Node(u"Sort"_s, {scan})}); };
    const QJsonObject initPlan = Node(u"Aggregate"_s, {Node(u"Materialize"_s, {scan})},
                                      {{u"Parent Relationship"_s, u"InitPlan"_s},
                                       {u"Subplan Name"_s, u"InitPlan 1 (returns $0)"_s}});
    const QJsonObject hashedTwice =
        Node(u"Result"_s,
             {Node(u"Seq Scan"_s, {},
                   {{u"Subplan Name"_s, u"SubPlan 1"_s},
                    {u"Parent Relationship"_s, u"SubPlan"_s},
                    {u"Output"_s, QJsonArray{u"a.x"_s}}}),
              scan},
             {{u"Output"_s, QJsonArray{u"(hashed SubPlan 1)"_s, u"NOT (hashed SubPlan 1)"_s}}});
    const QJsonObject distinctAggregates =
        Node(u"Aggregate"_s, {scan},
             {{u"Strategy"_s, u"Plain"_s},
              {u"Output"_s, QJsonArray{u"count(DISTINCT a.\"产品名称\")"_s,
                                       u"percentile_cont('0.5'::double precision) WITHIN GROUP "
                                       u"(ORDER BY a.\"零售价\")"_s,
                                       u"sum(a.\"库存数\")"_s}}});
    // Each of 32 tables sorted eight times over, in derived tables one inside the other.
    const QJsonObject eightSortsIn32Tables = UnionOf(32, [&](int) {
        QJsonObject n = scan;
        for (int i = 0; i < 8; ++i)
            n = Node(u"Sort"_s, {Node(u"Subquery Scan"_s, {n})});
        return n;
    });
    const QString memory =
        db::PgReaderCalls::memoryNodeRefusal(db::PgReaderCalls::MemoryNode::TooMany);
    const struct
    {
        const char* what;
        QJsonObject plan;
        int memoryNodes;
        int tables;
        QString refusal;
    } cases[] = {
        {"a scan", scan, 0, 1, {}},
        {"a sort in each of a union's parts", UnionOf(30, sorted), 30, 30, {}},
        {"33 tables in a union", UnionOf(33, [&](int) { return scan; }), 0, 33,
         db::PgReaderCalls::tablesRefusal()},
        {"32 tables in a union", UnionOf(32, [&](int) { return scan; }), 0, 32, {}},
        {"sorts in derived tables",
         Node(u"Sort"_s, {Node(u"Subquery Scan"_s, {sorted(0)})}),
         2,
         1,
         {}},
        {"an incremental sort, a window, a materialisation, a function's rows",
         Node(u"WindowAgg"_s, {Node(u"Incremental Sort"_s,
                                    {Node(u"Nested Loop"_s, {Node(u"Function Scan"_s),
                                                             Node(u"Materialize"_s, {scan})})})}),
         5,
         1,
         {}},
        {"a hash, a hashed aggregate",
         Node(u"Aggregate"_s, {Node(u"Hash"_s, {scan})}, {{u"Strategy"_s, u"Hashed"_s}}),
         4,
         1,
         {}},
        {"an init plan", Node(u"Result"_s, {initPlan, sorted(0)}), 2, 2, {}},
        {"a hashed subquery shown twice", hashedTwice, 2, 2, {}},
        {"an aggregate's sorted values", distinctAggregates, 2, 1, {}},
        {"256 sorts", eightSortsIn32Tables, 256, 32, {}},
        {"257 sorts", Node(u"Sort"_s, {eightSortsIn32Tables}), 257, 32, memory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db::PgReaderCalls::PlanShape shape;
        EXPECT_EQ(calls.refusalIn(PlanOfNode(c.plan), &shape), c.refusal);
        EXPECT_EQ(shape.memoryNodes, c.memoryNodes);
        EXPECT_EQ(shape.tables, c.tables);
    }
}

// Each node's work_mem: the role's while the nodes fit within the statement's bound together,
// else less, never below the least.
TEST(PgReaderCallsTest, EachNodeIsGivenWhatFitsWithinTheStatementsBound)
{
    constexpr qint64 role = 16 * 1024;
    const struct
    {
        int nodes;
        qint64 roleKb;
        qint64 kb;
    } cases[] = {
        {0, role, role},  {1, role, role},   {16, role, role}, {17, role, 15420},
        {30, role, 8738}, {256, role, 1024}, {257, role, 0},   {1, 1024 * 1024, 256 * 1024},
        {100, 512, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nodes);
        const qint64 kb = db::PgReaderCalls::nodeMemoryKb(c.nodes, c.roleKb);
        EXPECT_EQ(kb, c.kb);
        if (kb > 0) {
            EXPECT_LE(kb * 1024 * c.nodes, db::PgReaderCalls::kStatementMemoryBytes);
        }
    }
}

TEST(PgReaderCallsTest, AParseTreeIsReadAsTheServerWritesIt)
{
    const QByteArray text =
        "({QUERY :commandType 1 :rtable ({RANGETBLENTRY :alias {ALIAS :aliasname a\\ b\\(c "
        ":colnames (\"x\" \"\")} :rtekind 0 :relid 16390 :selectedCols (b 8 9)}) :targetList "
        "({TARGETENTRY :expr {CONST :consttype 25 :constlen -1 :constbyval false :constisnull "
        "false :constvalue 6 [ 24 0 0 0 97 -26 ]} :resname \\{n} {TARGETENTRY :expr {CONST "
        ":consttype 25 :constisnull true :constvalue <>} :resname <>}) :sortClause <>})";
    const std::optional<db::PgTreeValue> tree = db::PgTreeValue::parse(text);
    ASSERT_TRUE(tree.has_value());
    ASSERT_EQ(tree->items.size(), 1u);
    const db::PgTreeValue& query = tree->items[0];
    EXPECT_TRUE(query.isNode("QUERY"));
    const db::PgTreeValue& rte = query.field("rtable")->items[0];
    EXPECT_EQ(rte.field("alias")->field("aliasname")->text, QByteArray("a b(c"));
    EXPECT_EQ(rte.field("relid")->number(), 16390);
    EXPECT_EQ(rte.field("selectedCols")->items.size(), 3u);
    const db::PgTreeValue& constant =
        *query.field("targetList")->items[0].field("expr")->field("constvalue");
    EXPECT_EQ(constant.text, QByteArray("\x18\0\0\0a\xe6", 6));
    EXPECT_EQ(query.field("targetList")->items[0].field("resname")->text, QByteArray("{n"));
    EXPECT_TRUE(query.field("targetList")->items[1].field("expr")->field("constvalue")->text.isEmpty());
    EXPECT_EQ(db::PgReaderCalls::relationsInTree(*tree), QList<quint32>{16390});
    for (const QByteArray& broken :
         {QByteArray("({QUERY :a 1"), QByteArray("({QUERY :a 1})) x"),
          QByteArray("({CONST :constvalue 4 [ 1 2 x ]})"), QByteArray(5000, '(')})
        EXPECT_FALSE(db::PgTreeValue::parse(broken).has_value()) << broken.left(40).toStdString();
}

} // namespace
