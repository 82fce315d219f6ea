#include "JetShop.h"

#include "platform/db/jet/JetParser.h"
#include "platform/db/jet/JetTranslator.h"

#include <algorithm>
#include <iostream>

// The shape of an operator's statement as a property of the translation: every kind of node the
// grammar reads, nested in itself or chained to itself up to the bounds, is translated with work
// in proportion to the statement's length (counted, see JetTranslator::lastWork) and a
// translation of bounded length; past the bounds, however far, it is refused with the bound's
// words, never by running out of stack.
namespace {

using Limits = db::JetLimits;

// A form of one kind of node around an expression: "%" stands for the expression it holds.
// Applied to itself n times, a prefix or a call nests, a suffix chains.
struct Shape
{
    const char* what;
    const char* form;
};

const Shape kShapes[] = {
    {"parentheses", "(%)"},
    {"sign", "- %"},
    {"Not", "Not %"},
    {"call", "Len(%)"},
    {"call of two", "Nz(%, 0)"},
    {"IIf", "IIf(%, 1, 0)"},
    {"sum", "% + 库存数"},
    {"difference", "库存数 - %"},
    {"product", "% * 2"},
    {"division by a column", "% / 库存数"},
    {"division of a column", "库存数 / (%)"},
    {"integer division", "% \\ 3"},
    {"Mod", "% Mod 7"},
    {"power", "% ^ 1"},
    {"join of texts", "% & 产品名称"},
    {"comparison", "% = 1"},
    {"comparison with a column", "% < 产品编码"},
    {"Like", "% Like 'a*'"},
    {"Is Null", "% Is Null"},
    {"In", "% In (1, 2)"},
    {"Between", "% Between 0 And 9"},
    {"In a subquery", "% In (SELECT 产品编码 FROM 产品)"},
    {"comparison with rows", "% > ALL (SELECT 库存数 FROM 产品)"},
    {"subquery", "(SELECT Max(%) FROM 产品)"},
    {"Exists", "Exists (SELECT * FROM 销货单 WHERE %)"},
    {"And", "% And 库存数 > 1"},
    {"Or", "% Or 库存数 > 1"},
    {"Xor", "% Xor 库存数 > 1"},
    {"Eqv", "% Eqv 库存数 > 1"},
    {"Imp", "% Imp 库存数 > 1"},
    {"every kind in turn", nullptr},
};

QString applied(const QString& form, const QString& inner)
{
    return QString(form).replace(u"%"_s, inner);
}

// The expression of a shape applied n times around a column; the mixed shape applies each of
// the others in turn.
QString expression(const Shape& shape, int n)
{
    QString e = u"库存数"_s;
    for (int i = 0; i < n; ++i) {
        const Shape& s = shape.form ? shape : kShapes[size_t(i) % (std::size(kShapes) - 1)];
        e = applied(QString::fromUtf8(s.form), e);
    }
    return e;
}

// The expression as a value and as a condition.
QString statement(const Shape& shape, int n)
{
    const QString e = expression(shape, n);
    return u"SELECT "_s + e + u" AS x FROM 产品 WHERE "_s + e;
}

struct Translation
{
    QString refusal;
    qint64 work = 0;
    qsizetype length = 0; // of the statement written for the engine
};

Translation translated(db::Backend& backend, const QString& statement)
{
    Translation t;
    try {
        t.length = db::JetTranslator(backend)
                       .translate(statement, false, db::JetTranslator::Author::Operator)
                       .sql.size();
    } catch (const db::DbError& e) {
        t.refusal = e.description();
    }
    t.work = db::JetTranslator::lastWork();
    return t;
}

// The refusals that name a bound.
bool namesABound(const QString& refusal)
{
    return refusal.contains(u"表达式太复杂"_s) || refusal.contains(u"子查询嵌套太深"_s) ||
           refusal.contains(u"查询语句太长"_s) || refusal.contains(u"个 AND"_s);
}

// The largest n a shape takes within the bounds: n + 1 is refused by one (at most 4,000, where
// the length alone bounds a chain long before).
int largestWithin(db::Backend& backend, const Shape& shape)
{
    int low = 0, high = 1;
    while (high < 4000 && !namesABound(translated(backend, statement(shape, high)).refusal)) {
        low = high;
        high *= 2;
    }
    if (high >= 4000 && !namesABound(translated(backend, statement(shape, high)).refusal))
        return high;
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (namesABound(translated(backend, statement(shape, middle)).refusal) ? high : low) = middle;
    }
    return low;
}

class JetShapePropertyTest : public DbTest
{
};

// From an eighth of the largest n a shape takes to the largest, the work and the translation's
// length per character of the statement stay within twice what they were at an eighth (growing
// with the square of the depth or length makes them 8 times), and the translation is at most 40
// characters for each one written. One past the largest, and far past, the statement is refused
// with a bound's words.
TEST_P(JetShapePropertyTest, EveryShapeTranslatesInLinearWorkAndIsRefusedPastTheBounds)
{
    if (!ready())
        return;
    createShop(conn());
    db::Backend& backend = conn().backend();
    for (const Shape& shape : kShapes) {
        const int largest = largestWithin(backend, shape);
        ASSERT_GE(largest, 8) << shape.what;
        double first = 0, firstLength = 0;
        for (int part : {8, 4, 2, 1}) {
            const int n = largest / part;
            const QString s = statement(shape, n);
            const Translation t = translated(backend, s);
            EXPECT_FALSE(namesABound(t.refusal)) << shape.what << " of " << n;
            const double perCharacter = double(t.work) / double(s.size());
            const double lengthPerCharacter = double(t.length) / double(s.size());
            if (part == 8) {
                first = perCharacter;
                firstLength = lengthPerCharacter;
            }
            EXPECT_LT(perCharacter, 2 * first)
                << shape.what << ": " << first << " units of work a character at " << largest / 8
                << ", " << perCharacter << " at " << n;
            EXPECT_LT(lengthPerCharacter, 2 * firstLength)
                << shape.what << ": " << firstLength << " characters written a character at "
                << largest / 8 << ", " << lengthPerCharacter << " at " << n;
            EXPECT_LE(t.length, 40 * s.size()) << shape.what << " of " << n;
        }
        std::cout << shape.what << ": " << largest << " at most, " << first
                  << " units a character\n";
        for (int n : {largest + 1, 2 * largest, 8 * largest}) {
            const Translation t = translated(backend, statement(shape, n));
            EXPECT_TRUE(namesABound(t.refusal))
                << shape.what << " of " << n << ": " << t.refusal.left(200).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Jet, JetShapePropertyTest, allEngines(), EngineParamName());

} // namespace
