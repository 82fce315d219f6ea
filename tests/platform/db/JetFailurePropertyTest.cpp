#include "JetExpressions.h"
#include "JetShop.h"
#include "ProgramWords.h"

#include "platform/db/jet/JetFailure.h"

#include <QRandomGenerator>

#include <iostream>
#include <map>

namespace {

// A statement the engines refuse, made of an expression an operator might write over the small
// shop: a type the place does not take, a function given too many or too few arguments, a name
// that is not there or is there twice, shapes of UNION, subqueries, aggregates and crosstabs that
// do not fit, a statement cut short.
QString FailingStatement(const JetAgreementCase& c, QRandomGenerator& random)
{
    const QString e = c.expr.text;
    const QString t = c.table->name;
    const QString k = c.table->key;
    const QString item = u"SELECT "_s;
    switch (random.bounded(21)) {
    case 0:
        return item + u"("_s + e + u") * #2024-1-1# AS 值1 FROM "_s + t;
    case 1:
        return item + u"-(("_s + e + u") & 'x') AS 值1 FROM "_s + t;
    case 2: {
        static const std::vector<JetSignature> functions = madeJetFunctions();
        const JetSignature& f = functions[random.bounded(int(functions.size()))];
        const int count = f.most >= 0 ? f.most + 1 : 0;
        QStringList arguments;
        for (int i = 0; i < count; ++i)
            arguments << e;
        if (count == 0 && f.least == 0)
            arguments << e << e << e << e << e << e << e;
        return item + f.name + u"("_s + arguments.join(u", "_s) + u") AS 值1 FROM "_s + t;
    }
    case 3:
        return item + u"("_s + e + u") + 不存在的列 AS 值1 FROM "_s + t;
    case 4:
        return item + u"Frobnicate("_s + e + u") AS 值1 FROM "_s + t;
    case 5:
        return item + e +
               u" AS 值1, 产品代号 FROM 产品 INNER JOIN 销货单 ON 产品.产品代号 = 销货单.产品代号"_s;
    case 6:
        return item + e + u" AS 值1 FROM "_s + t + u" UNION SELECT 客户编号, 客户名称 FROM 客户"_s;
    case 7:
        return item + u"Sum(Sum("_s + e + u")) AS 值1 FROM "_s + t;
    case 8:
        return item + k + u" FROM "_s + t + u" WHERE "_s + k + u" IN (SELECT "_s + e + u", "_s + e +
               u" FROM "_s + t + u")"_s;
    case 9:
        return item + e + u" AS 值1 FROM "_s + t + u" WHERE"_s;
    case 10:
        return u"TRANSFORM Count(*) SELECT "_s + k + u" FROM "_s + t + u" GROUP BY "_s + k +
               u" PIVOT ("_s + e + u") * #2024-1-1#"_s;
    case 11:
        return u"TRANSFORM Count(*) SELECT "_s + k + u" FROM "_s + t + u" GROUP BY "_s + k +
               u" PIVOT Frobnicate("_s + e + u")"_s;
    case 12:
        return item + k + u" FROM "_s + t + u" WHERE ("_s + e + u") - #2024-1-1# > 'abc'"_s;
    case 13:
        return item + u"("_s + e + u") \\ 0 AS 值1 FROM "_s + t;
    case 14:
        return item + k + u" FROM "_s + t + u" WHERE Sum("_s + e + u") > 1"_s;
    case 15:
        return item + u"(SELECT "_s + k + u" FROM "_s + t + u") + 0 AS 值0, "_s + e +
               u" AS 值1 FROM "_s + t;
    case 16:
        return u"SELECT * FROM "_s + t + u" GROUP BY "_s + k;
    case 17:
        return item + e + u" AS 值1 FROM "_s + t + u" HAVING "_s + k + u" > 1"_s;
    case 18:
        return item + u"Left("_s + e + u", 'x') AS 值1 FROM "_s + t;
    case 19:
        return item + e + u" AS 值1 FROM "_s + t + u", "_s + t;
    default:
        return item + e + u" AS 值1 FROM "_s + t + u" ORDER BY 9"_s;
    }
}

// What the operator is told of a statement, as the query tool tells it; empty when it ran.
QString Told(db::Connection& reader, const QString& statement)
{
    try {
        db::Recordset rs(reader, statement);
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        }
        return {};
    } catch (const db::DbError& error) {
        return db::OperatorStatementFailure(error, statement).description();
    }
}

bool HasIdeograph(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar ch) { return ch.unicode() >= 0x4e00 && ch.unicode() <= 0x9fff; });
}

class JetFailurePropertyTest : public DbTest
{
};

// Whatever a few hundred failing statements are, each is told with a Chinese first line that says
// what the engine objected to, the engine's line at most, and his statement last; no line names a
// word of the translation's making or an engine's type.
TEST_P(JetFailurePropertyTest, NoFailureTellsAWordOfTheTranslation)
{
    if (!ready())
        return;
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    const quint64 seed = qEnvironmentVariableIntValue("MERVANTA_FAILURE_SEED") > 0
                             ? quint64(qEnvironmentVariableIntValue("MERVANTA_FAILURE_SEED"))
                             : 70;
    QRandomGenerator random(seed);
    int failed = 0;
    std::map<QString, int> leads;
    for (int n = 0; n < 400; ++n) {
        const QString statement = FailingStatement(makeJetCase(seed, n), random);
        const QString told = Told(*reader, statement);
        if (told.isEmpty())
            continue;
        ++failed;
        const QStringList lines = told.split(u'\n');
        ++leads[lines.first().left(12)];
        EXPECT_TRUE(HasIdeograph(lines.first())) << told.toStdString();
        // What the engine objected to is said, not only that it did.
        EXPECT_NE(lines.first(), u"数据库不能执行这条语句。"_s) << told.toStdString();
        EXPECT_LE(lines.size(), 3) << told.toStdString();
        EXPECT_EQ(lines.last(), u"语句："_s + statement) << told.toStdString();
        for (const QString& line : lines)
            EXPECT_EQ(ProgramWordIn(line, statement), QString()) << told.toStdString();
    }
    EXPECT_GE(failed, 250);
    for (const auto& [lead, count] : leads)
        std::cout << count << "  " << lead.toStdString() << "\n";
}

INSTANTIATE_TEST_SUITE_P(Engines, JetFailurePropertyTest, allEngines(), EngineParamName());

} // namespace
