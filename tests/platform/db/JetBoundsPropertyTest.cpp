#include "JetOperatorRun.h"
#include "JetShop.h"
#include "MachinePace.h"

#include "platform/db/PgReaderCalls.h"
#include "platform/db/jet/JetParser.h"
#include "platform/db/jet/JetTranslator.h"

#include <QElapsedTimer>


#include <algorithm>
#include <functional>
#include <iostream>

// The old engine's bounds of an operator's statement as a property of every family of statements
// that grows against one of them: below the bounds a statement is translated in time linear in
// its length, past them it is refused at once with a message that names the bound, however far
// past (megabytes, tens of thousands of levels), never by running out of stack or time.
namespace {

using Limits = db::JetLimits;

QString repeat(const QString& part, int times, const QString& separator = {})
{
    QString s;
    s.reserve(qsizetype(times) * (part.size() + separator.size()));
    for (int i = 0; i < times; ++i) {
        if (i > 0)
            s += separator;
        s += part;
    }
    return s;
}

// Copies of an expression, as many as make about 4,000 characters (one at least): a statement
// that grows in depth alone, the time of its translation not the translation's own overhead.
QString aboutSoLong(const QString& expression, const QString& separator)
{
    const qsizetype copies = std::max<qsizetype>(1, 4000 / (expression.size() + separator.size()));
    return repeat(expression, int(copies), separator);
}

// A family of statements: make(n) grows with n against one bound, reached at n == atBound.
struct Family
{
    const char* what;
    std::function<QString(int)> make;
    int atBound;      // the largest n an operator may write
    const char* said; // a part of the refusal one past it; null: the length's
    int farPast;      // the largest n tried past it
};

QString lengthText()
{
    return u"最多 "_s + QString::number(Limits::kStatementChars) + u" 个字符"_s;
}

// The largest n whose statement is at most the longest an operator may write.
int longestWithin(const std::function<QString(int)>& make)
{
    int low = 1, high = 2;
    while (make(high).size() <= Limits::kStatementChars)
        high *= 2;
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (make(middle).size() <= Limits::kStatementChars ? low : high) = middle;
    }
    return low;
}

std::vector<Family> families()
{
    std::vector<Family> list = {
        {"UNION parts",
         [](int n) {
             return repeat(u"SELECT 产品代号 FROM 产品 WHERE 产品编码 = 1"_s, n, u" UNION "_s);
         },
         Limits::kTables, "32 个表", 100000},
        {"nested calls",
         [](int n) {
             return u"SELECT "_s +
                    aboutSoLong(repeat(u"Len("_s, n) + u"产品名称"_s + repeat(u")"_s, n), u", "_s) +
                    u" FROM 产品"_s;
         },
         Limits::kExpressionDepth, "表达式太复杂", 50000},
        {"nested parentheses",
         [](int n) {
             return u"SELECT 产品代号 FROM 产品 WHERE "_s +
                    aboutSoLong(repeat(u"("_s, n) + u"库存数 > 1"_s + repeat(u")"_s, n), u" OR "_s);
         },
         Limits::kExpressionDepth, "表达式太复杂", 50000},
        {"nested subqueries",
         [](int n) {
             return repeat(u"SELECT 产品代号 FROM 产品 WHERE 产品代号 IN ("_s, n) +
                    u"SELECT 产品代号 FROM 产品"_s + repeat(u")"_s, n);
         },
         Limits::kSubqueryLevels, "子查询嵌套太深", 20000},
        {"AND chain",
         [](int n) {
             return u"SELECT 产品代号 FROM 产品 WHERE "_s +
                    repeat(u"库存数 > -1"_s, n + 1, u" AND "_s);
         },
         Limits::kAndsPerClause, "99 个 AND", 100000},
    };
    // Families bounded by the length alone.
    const std::function<QString(int)> inList = [](int n) {
        QStringList values;
        for (int i = 0; i < n; ++i)
            values << QString::number(1000 + i);
        return u"SELECT 产品代号 FROM 产品 WHERE 库存数 IN ("_s + values.join(u", "_s) + u")"_s;
    };
    const std::function<QString(int)> orChain = [](int n) {
        return u"SELECT 产品代号 FROM 产品 WHERE "_s +
               repeat(u"(产品名称 LIKE '*a*' OR Nz(库存数, 0) * 2 + 1 > 3)"_s, n, u" OR "_s);
    };
    list.push_back({"IN list", inList, longestWithin(inList), nullptr, 500000});
    list.push_back({"OR chain", orChain, longestWithin(orChain), nullptr, 40000});
    return list;
}

// Translated as an operator's statement: the refusal's message, if any.
QString refusalOf(db::Backend& backend, const QString& statement)
{
    try {
        db::JetTranslator(backend).translate(statement, false, db::JetTranslator::Author::Operator);
    } catch (const db::DbError& e) {
        return e.description();
    }
    return {};
}

// The work of translating a over the work of translating b (see JetTranslator::lastWork).
double translationRatio(db::Backend& backend, const QString& a, const QString& b)
{
    refusalOf(backend, a);
    const double workA = double(db::JetTranslator::lastWork());
    refusalOf(backend, b);
    return workA / std::max(1.0, double(db::JetTranslator::lastWork()));
}

// The calibration: a flat select list of as many characters, each item a column and a number.
QString calibration(qsizetype length)
{
    const QString item = u"库存数 + 1"_s;
    const int items = std::max(1, int((length - 20) / (item.size() + 2)));
    return u"SELECT "_s + repeat(item, items, u", "_s) + u" FROM 产品"_s;
}

class JetBoundsPropertyTest : public DbTest
{
};

// Below the bounds, at an eighth, a quarter, a half of the bound and at it: the work to translate
// a member of a family, over the work to translate the calibration of the same length, stays
// within a small factor of what it was at an eighth. The nested calls and parentheses grow in depth
// at one length: work per level that grows with the depth shows as it would in a longer statement.
// Work growing with the square of the length or depth makes the factor 8 or more at the bound; the
// work is counted, not timed, so that the load of the machine cannot move it.
TEST_P(JetBoundsPropertyTest, BelowTheBoundsTranslationIsLinearInTheStatement)
{
    if (!ready())
        return;
    db::Backend& backend = conn().backend();
    for (const Family& f : families()) {
        QElapsedTimer clock;
        clock.start();
        std::vector<double> ratios;
        std::vector<int> sizes;
        for (int part : {8, 4, 2, 1}) {
            const int n = std::max(1, f.atBound / part);
            const QString statement = f.make(n);
            ASSERT_LE(statement.size(), Limits::kStatementChars) << f.what;
            const QString refusal = refusalOf(backend, statement);
            EXPECT_TRUE(refusal.isEmpty())
                << f.what << " of " << n << ": " << refusal.left(200).toStdString();
            ratios.push_back(translationRatio(backend, statement, calibration(statement.size())));
            sizes.push_back(n);
        }
        const double growth = ratios.back() / ratios.front();
        std::cout << f.what << ": " << sizes.front() << " to " << sizes.back() << ", "
                  << ratios.front() << " to " << ratios.back() << " times the calibration, in "
                  << clock.elapsed() << " ms\n";
        EXPECT_LT(growth, 4.0) << f.what << ": " << sizes.front() << " to " << sizes.back()
                               << " took " << ratios.front() << " then " << ratios.back()
                               << " times the calibration's work";
    }
}

// Past the bounds, from one past to megabytes or tens of thousands of levels: refused, with the
// bound's words, within ten times a second of a quiet machine.
TEST_P(JetBoundsPropertyTest, PastTheBoundsAStatementIsRefusedAtOnce)
{
    if (!ready())
        return;
    db::Backend& backend = conn().backend();
    const MachinePace pace;
    for (const Family& f : families()) {
        std::vector<int> sizes = {f.atBound + 1, 2 * f.atBound, 8 * f.atBound, f.farPast};
        for (int n : sizes) {
            const QString statement = f.make(n);
            QElapsedTimer clock;
            clock.start();
            const QString refusal = refusalOf(backend, statement);
            const qint64 ms = clock.elapsed();
            const bool tooLong = statement.size() > Limits::kStatementChars;
            const QString said = tooLong || !f.said ? lengthText() : QString::fromUtf8(f.said);
            EXPECT_TRUE(refusal.contains(said))
                << f.what << " of " << n << " (" << statement.size()
                << " characters): " << refusal.left(200).toStdString();
            // (the pace is measured only for a time past the quiet bound)
            EXPECT_TRUE(ms < 10 * 1000 || ms < pace.bound(1000))
                << f.what << " of " << n << ": " << ms << " ms";
        }
    }
}

// On the engines: at the bound a statement runs (or the local file's own parser tells that it
// reads fewer levels than the old engine did, or the server that the tables of the whole
// statement pass its bound: fifty subqueries one inside the other read 51), past it the operator
// is told the bound.
TEST_P(JetBoundsPropertyTest, TheEnginesTellTheBound)
{
    if (!ready())
        return;
    createShop(conn());
    const std::unique_ptr<db::Connection> reader = conn().openReader(kShopTables);
    for (const Family& f : families()) {
        const QString at = operatorGridOf(*reader, f.make(f.atBound));
        EXPECT_TRUE(!at.startsWith(u'!') || at.contains(u"本地数据文件读不了这么多层"_s) ||
                    at.contains(db::PgReaderCalls::tablesRefusal()))
            << f.what << ": " << at.left(300).toStdString();
        const QString past = operatorGridOf(*reader, f.make(f.atBound + 1));
        const QString said = f.said ? QString::fromUtf8(f.said) : lengthText();
        EXPECT_TRUE(past.startsWith(u'!') && past.contains(said))
            << f.what << ": " << past.left(300).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Jet, JetBoundsPropertyTest, allEngines(), EngineParamName());

} // namespace
