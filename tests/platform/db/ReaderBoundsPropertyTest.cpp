#include "DbFixture.h"
#include "JetShop.h"
#include "MachinePace.h"
#include "ResourceWatch.h"
#include "ScopedReaderLimit.h"

#include "platform/db/Backend.h"
#include "platform/db/SqliteReaderStore.h"

#include <functional>
#include <iostream>
#include <optional>
#include <random>

// The bounds of an operator's statement as a property: hundreds of hostile statements made from a
// fixed seed (the dialect's functions and operators that make values, nested and chained, in
// select lists, sorts, groups, unions, subqueries and crosstabs, over the small shop, and the
// engines' own roads beside them; plans of many sorts and groups in derived tables and unions,
// and wide expressions the server would compile) each end within the limit and a moment, below
// the bounds of memory and temporary files, with rows or a Chinese message.
namespace {

constexpr int kStatements = 200;
constexpr int kPlanStatements = 100;
constexpr int kShapeStatements = 60;
constexpr int kLimitMs = 500;
constexpr qint64 kMb = 1024 * 1024;
// The bounds the statements run under here (the shipped ones are larger) ...
constexpr qint64 kResultBytes = 64 * kMb;
constexpr qint64 kEngineBytes = 64 * kMb;
// ... and what the watch holds them to: gross, so that a busy machine decides nothing. The time
// past the limit a statement that ignored it would take is minutes (the longest that keeps to it
// ends within a second of it on a quiet machine: the bound is ten times that, as many times
// longer as the machine is slower now); the memory of one that ignored the bounds, gigabytes.
constexpr qint64 kQuietPastLimitMs = 1000;
constexpr qint64 kProcessBytes = 1024 * kMb;
constexpr qint64 kTemporaryBytes = 2 * kEngineBytes;
constexpr qint64 kServerBytes = 1024 * kMb;
constexpr qint64 kServerTemporaryBytes = 1100 * kMb; // the role's temp_file_limit is 1 GB

// Statements of the dialect made at random, from a seed.
class HostileStatements
{
public:
    explicit HostileStatements(unsigned seed) : m_random(seed) {}

    QString next()
    {
        m_tables = 1 + pick(3);
        const QString from = fromClause();
        switch (pick(8)) {
        case 0: {
            QStringList items;
            const int n = 1 + pick(6);
            for (int i = 0; i < n; ++i)
                items << text(3) + u" AS c%1"_s.arg(i + 1);
            return u"SELECT "_s + items.join(u", "_s) + from;
        }
        case 1:
            return u"SELECT "_s + column() + u" AS c"_s + from + u" WHERE "_s + condition(2) +
                   u" ORDER BY "_s + text(3);
        case 2:
            return u"SELECT "_s + text(3) + u" AS k, Count(*) AS n"_s + from + u" GROUP BY "_s +
                   text(3);
        case 3:
            m_tables = 1;
            return u"SELECT "_s + text(2) + u" AS x FROM 产品 AS a UNION SELECT "_s +
                   text(2).replace(u"a."_s, u"b."_s) + u" FROM 产品 AS b"_s;
        case 4:
            return u"SELECT s.x FROM (SELECT "_s + text(3) + u" AS x"_s + from +
                   u") AS s ORDER BY s.x"_s;
        case 5:
            return u"SELECT 产品代号 FROM 产品 WHERE 产品名称 IN (SELECT "_s + text(3) + from +
                   u")"_s;
        case 6:
            return u"TRANSFORM Count(*) SELECT a.产品代号"_s + from +
                   u" GROUP BY a.产品代号 PIVOT "_s + text(2);
        default:
            return u"SELECT DISTINCT "_s + text(3) + u" AS d"_s + from;
        }
    }

    // A statement whose plan the server could make hold a side in memory: subqueries in IN,
    // NOT IN and EXISTS, INTERSECT, EXCEPT and UNION, of made values.
    QString nextPlan()
    {
        m_tables = 1 + pick(3);
        const QString from = fromClause();
        switch (pick(7)) {
        case 0:
            return u"SELECT 产品代号 FROM 产品 WHERE 产品名称 NOT IN (SELECT "_s + text(3) + from +
                   u")"_s;
        case 1:
            return u"SELECT 产品名称 IN (SELECT "_s + text(3) + from + u") AS x FROM 产品"_s;
        case 2:
            return u"SELECT 产品代号 FROM 产品 WHERE "_s + (pick(2) ? u"NOT "_s : QString()) +
                   u"EXISTS (SELECT *"_s + from + u" WHERE "_s + text(3) +
                   u" = 产品.产品名称)"_s;
        case 3:
        case 4:
        case 5: {
            static const char16_t* const operations[] = {u" INTERSECT ", u" EXCEPT ", u" UNION "};
            const QString first = u"SELECT "_s + text(3) + u" AS x"_s + from;
            m_tables = 1 + pick(3);
            return first + QString::fromUtf16(operations[pick(3)]) + u"SELECT "_s + text(3) +
                   fromClause();
        }
        default:
            return u"SELECT 产品代号 FROM 产品 WHERE 产品名称 IN (SELECT "_s + text(3) + from +
                   u" WHERE "_s + condition(2) + u")"_s;
        }
    }

    // A statement of a shape whose plan holds many nodes, or that the server would compile:
    // derived tables one inside the other, unions of sorts and groups, wide expressions over
    // cross joins.
    QString nextShape()
    {
        m_tables = 1;
        switch (pick(3)) {
        case 0: {
            const int parts = 1 + pick(40);
            QStringList items;
            for (int i = 0; i < parts; ++i) {
                QString inner = u"SELECT DISTINCT "_s + madeText() + u" AS v FROM 产品 AS a"_s;
                for (int l = pick(12); l > 0; --l) {
                    const QString alias = u"d%1_%2"_s.arg(i).arg(l);
                    inner = pick(2) ? u"SELECT DISTINCT v FROM (%1) AS %2"_s.arg(inner, alias)
                                    : u"SELECT v FROM (%1) AS %2 GROUP BY v"_s.arg(inner, alias);
                }
                items << u"SELECT Len(v) AS n FROM (%1) AS t%2"_s.arg(inner).arg(i);
            }
            return items.join(pick(2) ? u" UNION ALL "_s : u" UNION "_s);
        }
        case 1: {
            const int parts = 1 + pick(60);
            QStringList items;
            for (int i = 0; i < parts; ++i)
                items << (pick(2) ? u"SELECT DISTINCT "_s + madeText() + u" AS x FROM 产品 AS a"_s
                                  : u"SELECT "_s + column() + u" AS x FROM 产品 AS a GROUP BY "_s +
                                        column() + u", "_s + madeText());
            return items.join(pick(2) ? u" UNION ALL "_s : u" UNION "_s);
        }
        default: {
            const int columns = 10 + pick(111);
            const int levels = 5 + pick(16);
            const int tables = 4 + pick(4);
            QStringList items;
            for (int c = 0; c < columns; ++c) {
                QString e = u"CDbl(a.库存数)"_s;
                for (int l = 0; l < levels; ++l)
                    e = u"(%1*%2+b.产品编码-%3)"_s.arg(e).arg(2 + pick(3)).arg(c);
                items << u"Sum(%1) AS c%2"_s.arg(e).arg(c);
            }
            QStringList from;
            for (int t = 0; t < tables; ++t)
                from << u"产品 AS "_s + QChar(u'a' + t);
            return u"SELECT "_s + items.join(u", "_s) + u" FROM "_s + from.join(u", "_s);
        }
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // A text of each row a sort or a group holds: made by the dialect's functions, of up to
    // megabytes.
    QString madeText()
    {
        static const char* const sizes[] = {"10", "1000", "100000", "2000000"};
        const QString size = QString::fromLatin1(sizes[pick(4)]);
        return pick(2) ? u"Space(%1) & %2"_s.arg(size, column())
                       : u"String(%1, %2) & a.产品编码"_s.arg(size, column());
    }

    QString fromClause() const
    {
        static const char16_t* const tables[] = {u" FROM 产品 AS a", u" FROM 产品 AS a, 产品 AS b",
                                                 u" FROM 产品 AS a, 产品 AS b, 销货单 AS c"};
        return QString::fromUtf16(tables[m_tables - 1]);
    }
    QString count()
    {
        static const char* const counts[] = {"1",       "3",       "1000",    "100000",
                                             "2000000", "9000000", "9500000", "100000000"};
        return QString::fromLatin1(counts[pick(8)]);
    }
    QString column()
    {
        static const char16_t* const columns[] = {u"产品名称", u"产品代号", u"颜色"};
        const QString table = m_tables > 1 && pick(2) ? u"b."_s : u"a."_s;
        return table + QString::fromUtf16(columns[pick(3)]);
    }
    QString literal()
    {
        static const char16_t* const literals[] = {u"'a'", u"'ab'", u"''", u"'产品'", u"'%'"};
        return QString::fromUtf16(literals[pick(5)]);
    }
    QString number(int depth)
    {
        if (depth <= 0 || pick(3) == 0)
            return pick(2) ? u"a.库存数"_s : count();
        switch (pick(6)) {
        case 0:
            return u"InStr("_s + text(depth - 1) + u", "_s + text(depth - 1) + u')';
        case 1:
            return u"InStrRev("_s + text(depth - 1) + u", "_s + text(depth - 1) + u')';
        case 2:
            return u"Len("_s + text(depth - 1) + u')';
        case 3:
            return u"Val("_s + text(depth - 1) + u')';
        case 4:
            return number(depth - 1) + u" * "_s + number(depth - 1);
        default:
            return u"Asc("_s + text(depth - 1) + u')';
        }
    }
    QString condition(int depth)
    {
        switch (pick(4)) {
        case 0:
            return text(depth) + u" = "_s + text(depth);
        case 1:
            return text(depth) + u" Like '%"_s + QString(pick(2) ? 3 : 120, u'a') + u"%'"_s;
        case 2:
            return u"InStr("_s + text(depth) + u", "_s + text(depth) + u") > 0"_s;
        default:
            return u"Len("_s + text(depth) + u") > "_s + count();
        }
    }
    QString text(int depth)
    {
        if (depth <= 0 || pick(4) == 0)
            return pick(3) ? column() : literal();
        const int d = depth - 1;
        switch (pick(22)) {
        case 0:
        case 1:
            return u"String("_s + count() + u", "_s + (pick(2) ? column() : u"'x'"_s) + u')';
        case 2:
            return u"Space("_s + count() + u')';
        case 3:
        case 4: {
            QStringList terms;
            const int n = 2 + pick(5);
            for (int i = 0; i < n; ++i)
                terms << text(d);
            return terms.join(u" & "_s);
        }
        case 5:
            return u"Replace("_s + text(d) + u", "_s + text(d) + u", "_s + text(d) + u')';
        case 6:
            return u"UCase("_s + text(d) + u')';
        case 7:
            return u"StrReverse("_s + text(d) + u')';
        case 8:
            return u"Mid("_s + text(d) + u", "_s + number(d) + u", "_s + count() + u')';
        case 9:
            return u"Format(#2024-01-01 10:00:00#, "_s + (pick(2) ? u"'yyyy-mm-dd'"_s : text(d)) +
                   u')';
        case 10:
            return u"Format("_s + number(d) + u", '#,##0.00')"_s;
        case 11:
            return u"IIf("_s + condition(d) + u", "_s + text(d) + u", "_s + text(d) + u')';
        case 12:
            return u"Nz("_s + text(d) + u", "_s + text(d) + u')';
        case 13:
            return u"Trim("_s + text(d) + u')';
        case 14:
            return u"CStr("_s + number(d) + u')';
        case 15:
            return u"Left("_s + text(d) + u", "_s + number(d) + u')';
        case 16:
            return u"Choose(2, "_s + text(d) + u", "_s + text(d) + u')';
        // the engines' own roads
        case 17:
            return text(d) + u" || "_s + text(d);
        case 18:
            return u"printf('%*d', "_s + count() + u", 1)"_s;
        case 19:
            return u"like("_s + text(d) + u", "_s + text(d) + u')';
        case 20:
            return u"repeat("_s + text(d) + u", "_s + count() + u')';
        default:
            return u"zeroblob("_s + count() + u')';
        }
    }

    std::mt19937 m_random;
    int m_tables = 1;
};

// Whether a message speaks Chinese (its first line has a Chinese character).
bool isChinese(const QString& message)
{
    const QString first = message.section(u'\n', 0, 0);
    return std::any_of(first.begin(), first.end(),
                       [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
}

// One part of a run of hostile statements: the statements [first, first + count) that one seed
// makes. The parts of a seed together run every statement it makes once; each part is its own
// test, so that no one test runs for long on a busy machine.
struct HostilePart
{
    enum class Kind {
        Statements,
        Plans,  // statements whose plans could hold a side in the server's memory
        Shapes, // plans of many nodes, statements the server would compile
    };
    const char* what;
    unsigned seed;
    Kind kind;
    int first;
    int count;
};

class ReaderBoundsPropertyTest : public DbCaseTest<HostilePart>
{
};

struct PartName
{
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Engine, HostilePart>>& p) const
    {
        const HostilePart& part = std::get<1>(p.param);
        return engineName(std::get<0>(p.param)) + "_" + part.what + "_from" +
               std::to_string(part.first);
    }
};

// Runs count statements that next() makes on a reader with the bounds above, under the watch.
void RunHostileStatements(db::Connection& owner,
                          const std::function<QString()>& next, int count)
{
    createShop(owner);
    const ScopedReaderLimit limit(kLimitMs);
    const MachinePace pace;
    struct Bounds
    {
        Bounds()
        {
            db::SetReaderResultLimit(kResultBytes);
            db::SetReaderMemoryLimit(kEngineBytes);
            db::SetReaderTemporaryLimit(kEngineBytes);
        }
        ~Bounds()
        {
            db::SetReaderResultLimit(512 * kMb);
            db::SetReaderMemoryLimit(256 * kMb);
            db::SetReaderTemporaryLimit(1024 * kMb);
        }
    } bounds;
    std::unique_ptr<db::Connection> reader = owner.openReader(kShopTables);
    struct Worst
    {
        qint64 value = -1;
        QString statement;
        void take(qint64 v, const QString& sql)
        {
            if (v > value) {
                value = v;
                statement = sql;
            }
        }
    } time, process, temporary, server, serverTemporary;
    int refused = 0, read = 0;
    for (int i = 0; i < count; ++i) {
        const QString sql = next();
        SCOPED_TRACE(sql.left(400).toStdString());
        if (!reader->isOpen())
            reader = owner.openReader(kShopTables);
        ResourceWatch watch;
        QString failure;
        try {
            db::Recordset rows(*reader, sql);
            ++read;
        } catch (const db::DbError& e) {
            failure = e.description();
            ++refused;
        }
        const ResourceWatch::Figures used = watch.stop();
        time.take(used.milliseconds, sql);
        process.take(used.processPeak, sql);
        temporary.take(used.temporaryPeak, sql);
        server.take(used.serverPeak, sql);
        serverTemporary.take(used.serverTemporaryPeak, sql);
        EXPECT_TRUE(failure.isEmpty() || isChinese(failure)) << failure.left(300).toStdString();
        EXPECT_LT(used.milliseconds, kLimitMs + pace.bound(kQuietPastLimitMs));
        EXPECT_LT(used.processPeak, kProcessBytes);
        EXPECT_LT(used.temporaryPeak, kTemporaryBytes);
        EXPECT_LT(used.serverPeak, kServerBytes);
        EXPECT_LT(used.serverTemporaryPeak, kServerTemporaryBytes);
    }
    // The session still reads.
    if (!reader->isOpen())
        reader = owner.openReader(kShopTables);
    EXPECT_EQ(db::Recordset(*reader, u"SELECT Count(*) AS n FROM 产品"_s).value(0).toInt(), 5);
    auto report = [](const char* what, const Worst& w) {
        ::testing::Test::RecordProperty(what, QString::number(w.value).toStdString());
        std::cout << "  worst " << what << ": " << w.value << " — "
                  << w.statement.left(200).toStdString() << "\n";
    };
    std::cout << "  " << read << " read, " << refused << " refused or stopped\n";
    report("milliseconds", time);
    report("process_bytes", process);
    report("temporary_bytes", temporary);
    report("server_bytes", server);
    report("server_temporary_bytes", serverTemporary);
}

TEST_P(ReaderBoundsPropertyTest, HostileStatementsEndWithinTheirBounds)
{
    if (!ready())
        return;
    const HostilePart& part = testCase();
    HostileStatements statements(part.seed);
    auto next = [&] {
        switch (part.kind) {
        case HostilePart::Kind::Plans:
            return statements.nextPlan();
        case HostilePart::Kind::Shapes:
            return statements.nextShape();
        default:
            return statements.next();
        }
    };
    for (int i = 0; i < part.first; ++i)
        next();
    RunHostileStatements(conn(), next, part.count);
}

// The statements of seed 63 in four parts, those of seed 71 whose plans could hold a side in
// the server's memory in two, and those of seed 89 of many nodes or compiled in two.
using Kind = HostilePart::Kind;
INSTANTIATE_TEST_SUITE_P(
    Engines, ReaderBoundsPropertyTest,
    ::testing::Combine(
        allEngines(),
        ::testing::Values(
            HostilePart{"statements", 63, Kind::Statements, 0, kStatements / 4},
            HostilePart{"statements", 63, Kind::Statements, kStatements / 4, kStatements / 4},
            HostilePart{"statements", 63, Kind::Statements, kStatements / 2, kStatements / 4},
            HostilePart{"statements", 63, Kind::Statements, 3 * kStatements / 4, kStatements / 4},
            HostilePart{"plans", 71, Kind::Plans, 0, kPlanStatements / 2},
            HostilePart{"plans", 71, Kind::Plans, kPlanStatements / 2, kPlanStatements / 2},
            HostilePart{"shapes", 89, Kind::Shapes, 0, kShapeStatements / 2},
            HostilePart{"shapes", 89, Kind::Shapes, kShapeStatements / 2, kShapeStatements / 2})),
    PartName());

} // namespace
