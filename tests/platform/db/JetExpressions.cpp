/*
 * Makes pseudo-random SQL statements over three sample tables, holding each one's expression both
 * as a typed tree and as the text written from it. makeJetCase starts a Draw from a seed and a
 * case number, picks a table, a depth and a form of statement, and has a Maker grow the
 * expression, which jetCaseStatement then sets into a SELECT. Maker's methods hand one another a
 * shrinking depth until a column or a literal ends the branch. They share the one Draw, so a draw
 * added, removed or moved changes what the later ones give. The function table serves both the
 * calls written here and madeJetFunctions, which lists names and argument counts.
 */
#include "JetExpressions.h"

#include <QStringList>

#include <initializer_list>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// The same numbers for the same seed on every machine and library (the standard's distributions
// are not): SplitMix64.
class Draw
{
public:
    explicit Draw(quint64 seed) : m_state(seed) {}

    // Moves the state on by a fixed odd number, which takes it through all 2^64 values before it
    // repeats, and mixes the bits of a copy. The method counts on unsigned wrapping; with a signed
    // type the overflow would be undefined.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The remainder of a division, giving 0 to n - 1, so n must be above 0.
    int below(int n) { return int(next() % quint64(n)); }
    // below(100) gives 0 to 99, so percent(3) is true for 0, 1 and 2. One draw is used up whatever
    // p is.
    bool percent(int p) { return below(100) < p; }
    // Every entry has the same chance, so one that is listed twice comes twice as often. The list
    // must not be empty.
    QString pick(std::initializer_list<const char16_t*> from)
    {
        // With no length given, fromUtf16 reads up to the closing zero that a char16_t literal
        // carries.
        return QString::fromUtf16(from.begin()[below(int(from.size()))]);
    }

private:
    quint64 m_state;
};

// The shop's columns (JetShop.h), by table.
const std::vector<JetTable>& shopTables()
{
    // Each entry is a table's name, its key column and its columns with their types. The key is
    // what the WHERE and ORDER BY statements select, so it must be one of the columns. The types
    // decide which columns column() may use in a place. The list is static because a case keeps a
    // pointer into it after makeJetCase returns.
    static const std::vector<JetTable> tables = {
        {u"产品"_s,
         u"产品编码"_s,
         {{u"产品编码"_s, JetType::Number},
          {u"产品代号"_s, JetType::Text},
          {u"产品名称"_s, JetType::Text},
          {u"颜色"_s, JetType::Text},
          {u"零售价"_s, JetType::Number},
          {u"库存数"_s, JetType::Number}}},
        {u"销货单"_s,
         u"单号"_s,
         {{u"单号"_s, JetType::Number},
          {u"销货日期"_s, JetType::Date},
          {u"客户编号"_s, JetType::Text},
          {u"产品代号"_s, JetType::Text},
          {u"数量"_s, JetType::Number},
          {u"金额"_s, JetType::Number}}},
        {u"付款单"_s,
         u"付款号"_s,
         {{u"付款号"_s, JetType::Number},
          {u"付款日期"_s, JetType::Date},
          {u"客户编号"_s, JetType::Text},
          {u"金额"_s, JetType::Number},
          {u"件数"_s, JetType::Number},
          {u"已付"_s, JetType::Boolean},
          {u"备注"_s, JetType::Text}}},
    };
    return tables;
}

// What a function's argument takes: a value of a type, or one of a small set of its own.
enum class Arg {
    Text,
    Number,
    Date,
    Any,
    Condition,
    Count,     // a number of characters
    Start,     // a position in a text
    Interval,  // DateAdd's 'm', 'ww', ...
    Pattern,   // Format's, after the first argument's type
    FirstDay,  // of the week
    FirstWeek, // of the year
    Compare,   // binary or text
    Tristate,  // FormatNumber's
    Digits,    // after the point
    Month,
    Weekday,
    NamedDate, // FormatDateTime's
    CharCode,
    Positive,
    Small,
    Year,
    Day,
    Hour,
    Minute,
    Truth,
    Index,      // Choose's
    Fill,       // String's character
    Conversion, // StrConv's
    Bound,      // Partition's stop
};

// The type of what a function gives; Same: the type of the values it chooses from.
enum class Gives { Text, Number, Date, Boolean, Same };

// One way of calling a function. args lists the longest form, and a shorter call is made by
// cutting it off at the end, so optional arguments must stand last. A form with an optional
// argument in front needs a row of its own, as InStr has for its start position.
struct Function
{
    const char* name; // as an operator writes it
    Gives gives;
    std::vector<Arg> args;
    int least; // the arguments after it may be left out
};

// The dialect's expression functions, each in every argument form it is called with. IIf,
// Switch and Choose take the type of their values; Nz that of its first argument.
const std::vector<Function>& functions()
{
    using A = Arg;
    using G = Gives;
    // The rows that give Same are passed over by call() and written by choice() instead; they
    // stand here for madeJetFunctions. A row added with any other type is drawn by call() at once.
    static const std::vector<Function> list = {
        {"Year", G::Number, {A::Date}, 1},
        {"Month", G::Number, {A::Date}, 1},
        {"Day", G::Number, {A::Date}, 1},
        {"Hour", G::Number, {A::Date}, 1},
        {"Minute", G::Number, {A::Date}, 1},
        {"Second", G::Number, {A::Date}, 1},
        {"Weekday", G::Number, {A::Date, A::FirstDay}, 1},
        {"Val", G::Number, {A::Text}, 1},
        {"Left", G::Text, {A::Text, A::Count}, 2},
        {"Right", G::Text, {A::Text, A::Count}, 2},
        {"Mid", G::Text, {A::Text, A::Start, A::Count}, 2},
        {"Len", G::Number, {A::Text}, 1},
        {"Int", G::Number, {A::Number}, 1},
        {"Fix", G::Number, {A::Number}, 1},
        {"CInt", G::Number, {A::Number}, 1},
        {"CLng", G::Number, {A::Number}, 1},
        {"CDbl", G::Number, {A::Number}, 1},
        {"CSng", G::Number, {A::Number}, 1},
        {"CByte", G::Number, {A::Small}, 1},
        {"CCur", G::Number, {A::Number}, 1},
        {"CBool", G::Boolean, {A::Number}, 1},
        {"CStr", G::Text, {A::Any}, 1},
        {"Str", G::Text, {A::Number}, 1},
        {"Nz", G::Same, {A::Any, A::Any}, 1},
        {"UCase", G::Text, {A::Text}, 1},
        {"LCase", G::Text, {A::Text}, 1},
        {"Format", G::Text, {A::Any, A::Pattern, A::FirstDay, A::FirstWeek}, 1},
        {"DateAdd", G::Date, {A::Interval, A::Small, A::Date}, 3},
        {"DateDiff", G::Number, {A::Interval, A::Date, A::Date, A::FirstDay, A::FirstWeek}, 3},
        {"DatePart", G::Number, {A::Interval, A::Date, A::FirstDay, A::FirstWeek}, 2},
        {"DateSerial", G::Date, {A::Year, A::Month, A::Day}, 3},
        {"DateValue", G::Date, {A::Text}, 1},
        {"CDate", G::Date, {A::Text}, 1},
        {"IsNull", G::Boolean, {A::Any}, 1},
        {"Sgn", G::Number, {A::Number}, 1},
        {"Sqr", G::Number, {A::Positive}, 1},
        {"Space", G::Text, {A::Count}, 1},
        {"String", G::Text, {A::Count, A::Fill}, 2},
        {"Asc", G::Number, {A::Text}, 1},
        {"Chr", G::Text, {A::CharCode}, 1},
        {"InStr", G::Number, {A::Text, A::Text}, 2},
        {"InStr", G::Number, {A::Start, A::Text, A::Text, A::Compare}, 3},
        {"Round", G::Number, {A::Number, A::Digits}, 1},
        {"TimeSerial", G::Date, {A::Hour, A::Minute, A::Minute}, 3},
        {"TimeValue", G::Date, {A::Text}, 1},
        {"IsNumeric", G::Boolean, {A::Any}, 1},
        {"IsDate", G::Boolean, {A::Any}, 1},
        {"StrComp", G::Number, {A::Text, A::Text, A::Compare}, 2},
        {"MonthName", G::Text, {A::Month, A::Truth}, 1},
        {"WeekdayName", G::Text, {A::Weekday, A::Truth, A::FirstDay}, 1},
        {"Log", G::Number, {A::Positive}, 1},
        {"Exp", G::Number, {A::Small}, 1},
        {"Atn", G::Number, {A::Number}, 1},
        {"Cos", G::Number, {A::Number}, 1},
        {"Sin", G::Number, {A::Number}, 1},
        {"Tan", G::Number, {A::Number}, 1},
        {"Abs", G::Number, {A::Number}, 1},
        {"Hex", G::Text, {A::Number}, 1},
        {"Oct", G::Text, {A::Number}, 1},
        {"LTrim", G::Text, {A::Text}, 1},
        {"RTrim", G::Text, {A::Text}, 1},
        {"Trim", G::Text, {A::Text}, 1},
        {"StrReverse", G::Text, {A::Text}, 1},
        {"StrConv", G::Text, {A::Text, A::Conversion, A::Small}, 2},
        {"CVDate", G::Date, {A::Text}, 1},
        {"InStrRev", G::Number, {A::Text, A::Text, A::Start, A::Compare}, 2},
        {"FormatNumber", G::Text, {A::Number, A::Digits, A::Tristate, A::Tristate, A::Tristate}, 1},
        {"FormatCurrency",
         G::Text,
         {A::Number, A::Digits, A::Tristate, A::Tristate, A::Tristate},
         1},
        {"FormatPercent",
         G::Text,
         {A::Number, A::Digits, A::Tristate, A::Tristate, A::Tristate},
         1},
        {"FormatDateTime", G::Text, {A::Date, A::NamedDate}, 1},
        {"Replace", G::Text, {A::Text, A::Text, A::Text, A::Start, A::Count, A::Compare}, 3},
        {"IIf", G::Same, {A::Condition, A::Any, A::Any}, 3},
        {"Switch", G::Same, {A::Condition, A::Any, A::Condition, A::Any}, 2},
        {"Choose", G::Same, {A::Index, A::Any, A::Any, A::Any}, 2},
        {"Partition", G::Text, {A::Number, A::Start, A::Bound, A::Count}, 4},
    };
    return list;
}

struct Aggregate
{
    const char* name;
    bool numbers; // takes numbers alone (else any value)
};

// Each takes one argument, which madeJetFunctions states for all of them. aggregate() gives them
// equal chances and works out the result's type from the name and the flag.
const Aggregate kAggregates[] = {
    {"Sum", true},    {"Avg", true},    {"Count", false}, {"Min", false},
    {"Max", false},   {"First", false}, {"Last", false},  {"StDev", true},
    {"StDevP", true}, {"Var", true},    {"VarP", true},
};

// Same has no type of its own and comes out as Null. call() leaves such functions out before it
// compares types.
JetType typeOf(Gives g)
{
    switch (g) {
    case Gives::Text:
        return JetType::Text;
    case Gives::Number:
        return JetType::Number;
    case Gives::Date:
        return JetType::Date;
    case Gives::Boolean:
        return JetType::Boolean;
    case Gives::Same:
        break;
    }
    return JetType::Null;
}

// The type a function's argument of kind a takes.
JetType takenBy(Arg a)
{
    switch (a) {
    case Arg::Text:
    case Arg::Interval:
    case Arg::Pattern:
    case Arg::Fill:
        return JetType::Text;
    case Arg::Date:
        return JetType::Date;
    case Arg::Any:
        // No one type is asked for here, and Null says so.
        return JetType::Null;
    case Arg::Condition:
    case Arg::Truth:
        return JetType::Boolean;
    // What is left are counts, positions, codes and the like, all read as numbers. A new kind that
    // takes a text or a date needs a case above, or its argument is marked as a number.
    default:
        return JetType::Number;
    }
}

// The text goes into the statement as it is given, so a text literal must come with its quotes and
// a date with its # signs. What the surroundings read it as is left for the caller to set in
// taken.
JetExpr leaf(JetExpr::Kind kind, JetType type, const QString& text)
{
    JetExpr e;
    e.kind = kind;
    e.type = type;
    e.name = text;
    e.text = text;
    return e;
}

// Type, condition and taken are copied outwards, so the parentheses look to a caller like the
// expression within them. The inner expression is moved last, since the lines before still read
// it.
JetExpr parens(JetExpr inner)
{
    JetExpr e;
    e.kind = JetExpr::Kind::Parens;
    e.type = inner.type;
    e.condition = inner.condition;
    e.text = u'(' + inner.text + u')';
    e.taken = inner.taken;
    e.parts.push_back(std::move(inner));
    return e;
}

// Grows one expression over one table. Each expression comes back with its text complete, put
// together from the texts of its parts, while parts keeps the tree. type is what the expression
// gives, taken what its place reads it as: in 1 + '12' the literal has type Text and is taken as
// Number.
class Maker
{
public:
    Maker(Draw& draw, const JetTable& table) : m_draw(draw), m_table(table) {}

    // The type must be Text, Number, Date or Boolean, as call() has no function to offer for Null.
    // Three in a hundred results are the literal Null whatever was asked for, so a caller that
    // needs the real type must read it from the result. At depth 0 or below only a column or a
    // literal can come, which is what ends the growth.
    JetExpr value(JetType type, int depth)
    {
        if (m_draw.percent(3))
            return leaf(JetExpr::Kind::Literal, JetType::Null, u"Null"_s);
        if (type == JetType::Boolean)
            return truth(depth);
        if (depth <= 0 || m_draw.percent(25))
            return m_draw.percent(50) ? column(type) : literal(type);
        // One number decides among all the ways, so each limit below counts on from the one
        // before. For Text, 0 to 9 is a choice, 10 to 34 joins with &, 35 to 39 joins with +, and
        // 40 to 99 calls a function.
        const int way = m_draw.below(100);
        if (way < 10)
            return choice(type, depth);
        switch (type) {
        case JetType::Text:
            if (way < 35)
                return operation(u"&"_s, JetType::Text, anyValue(depth - 1), anyValue(depth - 1));
            if (way < 40)
                return operation(u"+"_s, JetType::Text, value(JetType::Text, depth - 1),
                                 value(JetType::Text, depth - 1));
            break;
        case JetType::Number:
            if (way < 40)
                return arithmetic(depth);
            if (way < 45)
                return sign(depth);
            // A date less a date is a number of days, so this way stands among the numbers though
            // both operands are dates.
            if (way < 48)
                return operation(u"-"_s, JetType::Number, value(JetType::Date, depth - 1),
                                 value(JetType::Date, depth - 1));
            break;
        case JetType::Date:
            // The days to add or take away come mostly from a short list between -7 and 30, but
            // now and then they are any number expression or Null.
            if (way < 40)
                return operation(m_draw.percent(50) ? u"+"_s : u"-"_s, JetType::Date,
                                 value(JetType::Date, depth - 1), argument(Arg::Small, depth - 1));
            break;
        default:
            break;
        }
        return call(type, depth);
    }

    // Out of a hundred, 35 are texts, 35 numbers, 20 dates and 10 truth values. The caller learns
    // which from the result's type.
    JetExpr anyValue(int depth)
    {
        const int way = m_draw.below(100);
        return value(way < 35   ? JetType::Text
                     : way < 70 ? JetType::Number
                     : way < 90 ? JetType::Date
                                : JetType::Boolean,
                     depth);
    }

    // At depth 0 or below the draw stops at 39, which leaves the ways that need no further
    // condition. Above that NOT, AND and OR come back here with depth - 1. A new way that calls
    // condition() must therefore stand at 40 or higher.
    JetExpr condition(int depth)
    {
        const int way = depth <= 0 ? m_draw.below(40) : m_draw.below(100);
        if (way < 25)
            return comparison(depth);
        if (way < 32)
            return isNull(depth);
        if (way < 36)
            return m_draw.percent(50) ? column(JetType::Boolean) : truthLiteral();
        if (way < 40)
            return value(JetType::Number, depth - 1); // a number is true when not 0
        if (way < 52)
            return like(depth);
        if (way < 60)
            return in(depth);
        if (way < 68)
            return between(depth);
        if (way < 76) {
            // Any parentheses are put on before taken is set, so the mark lands on the node that
            // NOT really holds.
            JetExpr inner = operand(condition(depth - 1));
            inner.taken = JetType::Boolean;
            return make(JetExpr::Kind::Operator, u"not"_s, JetType::Boolean, u"NOT "_s + inner.text,
                        {inner}, true);
        }
        if (way < 92) {
            const bool both = m_draw.percent(50);
            return operation(both ? u"and"_s : u"or"_s, JetType::Boolean, condition(depth - 1),
                             condition(depth - 1), true);
        }
        return call(JetType::Boolean, depth);
    }

    // The depth may be 0, and the argument is then a column or a literal. Count gives a number
    // whatever it counts, the functions that take numbers alone give a number, and Min, Max, First
    // and Last give the type of their argument.
    JetExpr aggregate(int depth)
    {
        const Aggregate& a = kAggregates[m_draw.below(int(std::size(kAggregates)))];
        JetExpr arg = a.numbers ? value(JetType::Number, depth) : anyValue(depth);
        if (a.numbers)
            arg.taken = JetType::Number;
        const JetType type = QString::fromLatin1(a.name) == u"Count"_s ? JetType::Number
                             : a.numbers                               ? JetType::Number
                                                                       : arg.type;
        return make(JetExpr::Kind::Call, QString::fromLatin1(a.name).toLower(), type,
                    QString::fromLatin1(a.name) + u'(' + arg.text + u')', {arg});
    }

private:
    // The operators that give a truth value pass true for condition. A function call leaves it
    // false even when its type is Boolean, so the type alone does not tell whether an expression
    // is a condition.
    static JetExpr make(JetExpr::Kind kind, const QString& name, JetType type, const QString& text,
                        std::vector<JetExpr> parts, bool condition = false)
    {
        JetExpr e;
        e.kind = kind;
        e.name = name;
        e.type = type;
        e.text = text;
        e.parts = std::move(parts);
        e.condition = condition;
        return e;
    }

    // An operand of an operator: an operation mostly in parentheses, anything now and then.
    JetExpr operand(JetExpr e)
    {
        // An operation gets parentheses 70 times in a hundred, and the second draw adds 5 in a
        // hundred of the rest, 71.5 in all. Left bare, it falls under the precedence of the
        // operators: 1 + 2 as the left side of * is written 1 + 2 * 3, while parts still holds 1 +
        // 2 as one operand.
        if ((e.kind == JetExpr::Kind::Operator && m_draw.percent(70)) || m_draw.percent(5))
            return parens(std::move(e));
        return e;
    }

    // Writes an operation with two sides and marks what each side is read as. The sides go through
    // operand() first, since taken has to be set on the outermost node. AND and OR also come with
    // condition set, so they are tested before the comparisons; the other way round their sides
    // would be marked with each other's types.
    JetExpr operation(const QString& op, JetType type, JetExpr left, JetExpr right,
                      bool condition = false)
    {
        left = operand(std::move(left));
        right = operand(std::move(right));
        if (op == u"&"_s) {
            left.taken = right.taken = JetType::Text;
        } else if (op == u"and"_s || op == u"or"_s) {
            left.taken = right.taken = JetType::Boolean;
        } else if (condition) { // a comparison: each side read as the other's type
            // For 库存数 = '12' the column is marked as taken as Text and the literal as taken as
            // Number. The marks only cross the two types over; which one the comparison is made in
            // is not settled here.
            left.taken = right.type;
            right.taken = left.type;
        } else if (type == JetType::Date) { // a date and a number of days
            left.taken = JetType::Date;
            right.taken = JetType::Number;
        } else if (type == JetType::Text) {
            left.taken = right.taken = JetType::Text;
        } else {
            // Dates reach this branch only from a date less a date. A side that came out as a text
            // or as Null is marked as a number.
            left.taken = left.type == JetType::Date ? JetType::Date : JetType::Number;
            right.taken = right.type == JetType::Date ? JetType::Date : JetType::Number;
        }
        QString written = op;
        if (op == u"and"_s || op == u"or"_s || op == u"like"_s)
            written = op.toUpper();
        else if (op == u"mod"_s)
            written = u"Mod"_s;
        // The spaces matter: 5 less -1 is written 5 - -1, and without them the two signs would
        // meet and begin a comment in SQL.
        const QString text = left.text + u' ' + written + u' ' + right.text;
        return make(JetExpr::Kind::Operator, op, type, text, {left, right}, condition);
    }

    // The columns that fit have equal chances. The pointers gathered here stay good because the
    // table's columns do not change while a Maker works.
    JetExpr column(JetType type)
    {
        std::vector<const JetColumn*> fitting;
        for (const JetColumn& c : m_table.columns) {
            if (c.type == type)
                fitting.push_back(&c);
        }
        // 产品 has no Date or Boolean column and 销货单 no Boolean one, so a literal of the type takes
        // the place and the caller still gets an expression.
        if (fitting.empty())
            return literal(type);
        const JetColumn* c = fitting[size_t(m_draw.below(int(fitting.size())))];
        return leaf(JetExpr::Kind::Column, type, c->name);
    }

    // The entries are in the form the statement needs: a doubled quote stands for one, so 'a''b'
    // is the text a'b. A negative number is a single Literal and not a sign over a number, which
    // sign() has to allow for.
    JetExpr literal(JetType type)
    {
        switch (type) {
        case JetType::Text:
            return leaf(JetExpr::Kind::Literal, type,
                        m_draw.pick({u"'abc'",
                                     u"'Oak'",
                                     u"'oak chair'",
                                     u"'OAK'",
                                     u"'12'",
                                     u"'-3.5'",
                                     u"'0'",
                                     u"'1,234'",
                                     u"'1e3'",
                                     u"'2024-2-1'",
                                     u"'2024-1-31 18:05:09'",
                                     u"'2024/2/29'",
                                     u"''",
                                     u"' a '",
                                     u"'原木色'",
                                     u"'A01'",
                                     u"'K001'",
                                     u"'a''b'",
                                     u"'12:30'",
                                     u"'Äpfel'",
                                     u"'äPFEL'",
                                     u"'ｏａｋ'",
                                     u"'ＯＡＫ'"}));
        case JetType::Number:
            return leaf(
                JetExpr::Kind::Literal, type,
                m_draw.pick({u"0",   u"1",     u"2",   u"3",    u"5",      u"10",   u"12",
                             u"-1",  u"-2.5",  u"0.5", u"1.13", u"1899.5", u"3980", u"0.125",
                             u"100", u"45296", u"2.5", u"3.5",  u"-0.5",   u"1E3"}));
        case JetType::Date:
            return leaf(
                JetExpr::Kind::Literal, type,
                m_draw.pick({u"#2024-1-5#", u"#2024-2-29#", u"#2024-1-20 12:00#",
                             u"#2024-2-3 9:05:03#", u"#2023-12-31#", u"#2024-1-31 18:05:09#",
                             u"#1899-12-30#", u"#12:30#", u"#3/5/2024#"}));
        case JetType::Boolean:
            return truthLiteral();
        case JetType::Null:
            break;
        }
        return leaf(JetExpr::Kind::Literal, JetType::Null, u"Null"_s);
    }

    JetExpr truthLiteral()
    {
        return leaf(JetExpr::Kind::Literal, JetType::Boolean,
                    m_draw.pick({u"True", u"False", u"true", u"FALSE"}));
    }

    // A truth value where a value stands.
    JetExpr truth(int depth)
    {
        // At depth 0 or below the draw stops at 49, so only a literal or a column can come and
        // neither condition() nor call() is entered.
        const int way = depth <= 0 ? m_draw.below(50) : m_draw.below(100);
        if (way < 25)
            return truthLiteral();
        if (way < 50)
            return column(JetType::Boolean);
        if (way < 80) {
            JetExpr c = condition(depth - 1);
            return m_draw.percent(50) ? parens(std::move(c)) : c;
        }
        return call(JetType::Boolean, depth);
    }

    // Among the ten entries +, - and * stand twice, so each of them comes 2 times in 10 and the
    // other operators once. Only the right side goes through argument(), so a text to be read as a
    // number can stand on the right but not on the left.
    JetExpr arithmetic(int depth)
    {
        const QString op =
            m_draw.pick({u"+", u"-", u"*", u"/", u"\\", u"mod", u"^", u"+", u"-", u"*"});
        JetExpr left = value(JetType::Number, depth - 1);
        // The exponent is one of six literals from -1 to 3 and not a computed value, so a single
        // power raises its left side to the third at most.
        JetExpr right = op == u"^"_s ? leaf(JetExpr::Kind::Literal, JetType::Number,
                                            m_draw.pick({u"0", u"1", u"2", u"3", u"0.5", u"-1"}))
                                     : argument(Arg::Number, depth - 1);
        return operation(op, JetType::Number, left, right);
    }

    JetExpr sign(int depth)
    {
        JetExpr inner = value(JetType::Number, depth - 1);
        // Without parentheses a minus before -2.5 would give two signs in a row, which begin a
        // comment in SQL, so it is written -(-2.5). An operation needs them as well, since the
        // sign would otherwise bind to its first operand alone: -(a + b) is not -a + b.
        if (inner.kind == JetExpr::Kind::Operator || inner.text.startsWith(u'-') ||
            m_draw.percent(20))
            inner = parens(std::move(inner));
        inner.taken = JetType::Number;
        return make(JetExpr::Kind::Operator, u"neg"_s, JetType::Number, u'-' + inner.text, {inner});
    }

    JetExpr comparison(int depth)
    {
        const int way = m_draw.below(100);
        const JetType type = way < 40 ? JetType::Text : way < 75 ? JetType::Number : JetType::Date;
        JetExpr left = value(type, depth - 1);
        // One right side in five comes from convertible(), so a date column can be set against the
        // text '2024-2-1' or the number 45296.
        JetExpr right = m_draw.percent(80) ? value(type, depth - 1) : convertible(type, depth - 1);
        const QString op = m_draw.pick({u"=", u"<>", u"<", u"<=", u">", u">="});
        return operation(op, JetType::Boolean, left, right, true);
    }

    // A value of another type the old engine reads as one of type: a text that reads as a number
    // or a date, a number for a date.
    JetExpr convertible(JetType type, int depth)
    {
        // The listed texts are not all that can come: 30 in a hundred for a number, and 20 in a
        // hundred for a date, are any expression of the other type. A text such as 'abc' can thus
        // be set against a number. Boolean has no case of its own and gets an ordinary value.
        switch (type) {
        case JetType::Number:
            if (m_draw.percent(70))
                return leaf(JetExpr::Kind::Literal, JetType::Text,
                            m_draw.pick({u"'12'", u"'-3.5'", u"'0'", u"' 5 '", u"'1,234'", u"'1e3'",
                                         u"'3980'"}));
            return value(JetType::Text, depth);
        case JetType::Date:
            if (m_draw.percent(80))
                return leaf(JetExpr::Kind::Literal, JetType::Text,
                            m_draw.pick({u"'2024-2-1'", u"'2024-1-5'", u"'2024-1-31 18:05:09'",
                                         u"'2024/2/29'", u"'3/5/2024'", u"'2024-01-20'"}));
            return value(JetType::Number, depth);
        case JetType::Text:
            return m_draw.percent(50) ? value(JetType::Number, depth) : value(JetType::Date, depth);
        default:
            return value(type, depth);
        }
    }

    JetExpr isNull(int depth)
    {
        JetExpr inner = operand(anyValue(depth - 1));
        // The name itself tells the two forms apart. LIKE, IN and BETWEEN keep one name with or
        // without NOT, and there only the text shows the negation.
        const QString op = m_draw.percent(60) ? u"is null"_s : u"is not null"_s;
        return make(JetExpr::Kind::Operator, op, JetType::Boolean,
                    inner.text + (op == u"is null"_s ? u" IS NULL"_s : u" IS NOT NULL"_s), {inner},
                    true);
    }

    // The left side is a text 75 times in a hundred, a number 15 and a date 10, and is marked as
    // read as text in each case. The patterns mix the wildcards of standard SQL, % and _, with
    // those of Access, *, ? and #, and the bracketed [*] means a star itself.
    JetExpr like(int depth)
    {
        const int way = m_draw.below(100);
        JetExpr left = operand(value(way < 75   ? JetType::Text
                                     : way < 90 ? JetType::Number
                                                : JetType::Date,
                                     depth - 1));
        JetExpr pattern =
            m_draw.percent(90)
                ? leaf(
                      JetExpr::Kind::Literal, JetType::Text,
                      m_draw.pick({u"'A%'",       u"'%a%'", u"'*a*'",  u"'a*'",       u"'[A-C]*'",
                                   u"'[!A]*'",    u"'?0#'", u"'O_k%'", u"'%1%'",      u"'2024-2-%'",
                                   u"'2024-01%'", u"'%'",   u"'*'",    u"''",         u"'K00?'",
                                   u"'*.5'",      u"'1*'",  u"'ä*'",   u"'[*]*'",     u"'*[*]'",
                                   u"'ＯＡ*'",    u"'%a_'", u"'*#'",   u"'[!a-c]?*'", u"'*Ä%'"}))
                : operand(value(JetType::Text, depth - 1));
        left.taken = pattern.taken = JetType::Text;
        const bool negated = m_draw.percent(20);
        return make(JetExpr::Kind::Operator, u"like"_s, JetType::Boolean,
                    left.text + (negated ? u" NOT LIKE "_s : u" LIKE "_s) + pattern.text,
                    {left, pattern}, true);
    }

    JetExpr in(int depth)
    {
        const int way = m_draw.below(100);
        const JetType type = way < 45 ? JetType::Text : way < 85 ? JetType::Number : JetType::Date;
        JetExpr left = operand(value(type, depth - 1));
        left.taken = type;
        // The left side is copied here, so its taken must be set before this line. The items
        // follow it, which puts the first of them at parts[1].
        std::vector<JetExpr> parts = {left};
        QStringList items;
        const int n = 1 + m_draw.below(3);
        for (int i = 0; i < n; ++i) {
            JetExpr item = m_draw.percent(85) ? literal(type) : value(type, depth - 1);
            // An item is read as the type the left side really has, and that is Null when the left
            // side was drawn as the literal Null.
            item.taken = left.type;
            items << item.text;
            parts.push_back(item);
        }
        const bool negated = m_draw.percent(20);
        return make(JetExpr::Kind::Operator, u"in"_s, JetType::Boolean,
                    left.text + (negated ? u" NOT IN ("_s : u" IN ("_s) + items.join(u", "_s) +
                        u')',
                    parts, true);
    }

    JetExpr between(int depth)
    {
        const int way = m_draw.below(100);
        const JetType type = way < 30 ? JetType::Text : way < 70 ? JetType::Number : JetType::Date;
        JetExpr left = operand(value(type, depth - 1));
        // The two bounds are drawn apart and nothing puts them in order, so BETWEEN 12 AND 3 can
        // come out. A depth of 0 keeps a bound of another type down to a column or a literal.
        JetExpr low = m_draw.percent(80) ? literal(type) : convertible(type, 0);
        JetExpr high = m_draw.percent(80) ? literal(type) : convertible(type, 0);
        left.taken = type;
        low.taken = high.taken = left.type;
        const bool negated = m_draw.percent(20);
        return make(JetExpr::Kind::Operator, u"between"_s, JetType::Boolean,
                    left.text + (negated ? u" NOT BETWEEN "_s : u" BETWEEN "_s) + low.text +
                        u" AND "_s + high.text,
                    {left, low, high}, true);
    }

    // IIf, Nz, Switch or Choose giving a value of type.
    JetExpr choice(JetType type, int depth)
    {
        // 40 in a hundred are IIf, 25 Nz, 20 Switch and 15 Choose. The call is marked with the
        // type asked for, though a value in it may be Null and the last argument of IIf may, one
        // time in five, be drawn from any type.
        const int way = m_draw.below(100);
        if (way < 40) {
            JetExpr c = condition(depth - 1);
            c.taken = JetType::Boolean;
            JetExpr a = value(type, depth - 1);
            JetExpr b = m_draw.percent(80) ? value(type, depth - 1) : anyValue(depth - 1);
            return make(JetExpr::Kind::Call, u"iif"_s, type,
                        u"IIf("_s + c.text + u", "_s + a.text + u", "_s + b.text + u')', {c, a, b});
        }
        if (way < 65) {
            JetExpr a = value(type, depth - 1);
            if (m_draw.percent(40))
                return make(JetExpr::Kind::Call, u"nz"_s, type, u"Nz("_s + a.text + u')', {a});
            JetExpr b = value(type, depth - 1);
            return make(JetExpr::Kind::Call, u"nz"_s, type,
                        u"Nz("_s + a.text + u", "_s + b.text + u')', {a, b});
        }
        std::vector<JetExpr> parts;
        QStringList args;
        if (way < 85) {
            // One to three pairs, so parts holds conditions at the even places and values at the
            // odd ones. Three pairs make six arguments, more than the four in the function table.
            const int pairs = 1 + m_draw.below(3);
            for (int i = 0; i < pairs; ++i) {
                parts.push_back(condition(depth - 1));
                parts.back().taken = JetType::Boolean;
                parts.push_back(value(type, depth - 1));
            }
            for (const JetExpr& p : parts)
                args << p.text;
            return make(JetExpr::Kind::Call, u"switch"_s, type,
                        u"Switch("_s + args.join(u", "_s) + u')', parts);
        }
        // The index is drawn without regard to how many values follow. Its list runs from 0 to 4
        // while there are at most three values, so it may point at none of them.
        parts.push_back(argument(Arg::Index, depth - 1));
        parts.back().taken = JetType::Number;
        const int n = 1 + m_draw.below(3);
        for (int i = 0; i < n; ++i)
            parts.push_back(value(type, depth - 1));
        for (const JetExpr& p : parts)
            args << p.text;
        return make(JetExpr::Kind::Call, u"choose"_s, type,
                    u"Choose("_s + args.join(u", "_s) + u')', parts);
    }

    // A call of one of the dialect's functions that gives type.
    JetExpr call(JetType type, int depth)
    {
        std::vector<const Function*> fitting;
        // Each of the four types has at least one function here. If a change left a type with
        // none, below(0) would divide by zero.
        for (const Function& f : functions()) {
            if (f.gives != Gives::Same && typeOf(f.gives) == type)
                fitting.push_back(&f);
        }
        const Function& f = *fitting[size_t(m_draw.below(int(fitting.size())))];
        // Adds from none to all of the optional arguments. Mid has a least of 2 and three
        // arguments, so 2 + below(2) gives 2 or 3; Partition needs all four, and 4 + below(1) can
        // only be 4.
        const int count = f.least + m_draw.below(int(f.args.size()) - f.least + 1);
        std::vector<JetExpr> parts;
        QStringList args;
        JetType first = JetType::Null;
        for (int i = 0; i < count; ++i) {
            const Arg a = f.args[size_t(i)];
            // A pattern is chosen by the type of the argument before it, so that argument must
            // already be made. This holds because the table has Pattern only as Format's second
            // argument and first is set at the end of the first round.
            JetExpr part = a == Arg::Pattern ? pattern(first) : argument(a, depth - 1);
            // CStr takes any value, and makes it its text.
            part.taken = f.name == std::string_view("CStr") ? JetType::Text : takenBy(a);
            if (i == 0)
                first = part.type;
            args << part.text;
            parts.push_back(std::move(part));
        }
        const QString name = QString::fromLatin1(f.name);
        return make(JetExpr::Kind::Call, name.toLower(), type,
                    name + u'(' + args.join(u", "_s) + u')', parts);
    }

    // Gives a pattern for Format that suits a value of type. Numbers, truth values and Null share
    // the last list.
    JetExpr pattern(JetType type)
    {
        // One time in ten the type is replaced by one of the JetType values numbered 0 to 2, so
        // the pattern may not suit the value it is used on.
        if (m_draw.percent(10))
            type = JetType(m_draw.below(3));
        switch (type) {
        case JetType::Date:
            return leaf(
                JetExpr::Kind::Literal, JetType::Text,
                m_draw.pick({u"'yyyy-mm-dd'", u"'Short Date'", u"'Long Date'", u"'Medium Date'",
                             u"'Short Time'", u"'Long Time'", u"'Medium Time'", u"'General Date'",
                             u"'hh:nn:ss'", u"'yyyy年m月d日'", u"'ddd'", u"'dddd'", u"'mmmm'",
                             u"'mmm'", u"'q'", u"'ww'", u"'y'", u"'h:nn AM/PM'", u"'yy/m/d'"}));
        case JetType::Text:
            return leaf(JetExpr::Kind::Literal, JetType::Text,
                        m_draw.pick({u"'>'", u"'<'", u"'@@@@@'", u"'!@@@@@@'"}));
        default:
            return leaf(
                JetExpr::Kind::Literal, JetType::Text,
                m_draw.pick({u"'0'", u"'0.00'", u"'#,##0'", u"'#,##0.00'", u"'0%'", u"'0.0%'",
                             u"'Fixed'", u"'Standard'", u"'Percent'", u"'Currency'",
                             u"'General Number'", u"'Yes/No'", u"'True/False'", u"'On/Off'",
                             u"'0;(0)'", u"'00.000'", u"'#.##'", u"'¥#,##0.00'", u"'Scientific'"}));
        }
    }

    // The mark is Number whatever the entry says, so the True and False in the list for Tristate
    // count as numbers too.
    JetExpr number(std::initializer_list<const char16_t*> from)
    {
        return leaf(JetExpr::Kind::Literal, JetType::Number, m_draw.pick(from));
    }

    // Draws an argument of kind a. Two in a hundred are Null, required arguments included. The
    // kinds that have a type of their own are answered in the first switch; those with a short
    // range of numbers leave it by the default and reach the second.
    JetExpr argument(Arg a, int depth)
    {
        if (m_draw.percent(2))
            return leaf(JetExpr::Kind::Literal, JetType::Null, u"Null"_s);
        switch (a) {
        case Arg::Text:
            return m_draw.percent(12) ? convertible(JetType::Text, depth)
                                      : value(JetType::Text, depth);
        case Arg::Number:
            return m_draw.percent(10) ? convertible(JetType::Number, depth)
                                      : value(JetType::Number, depth);
        case Arg::Date:
            return m_draw.percent(10) ? convertible(JetType::Date, depth)
                                      : value(JetType::Date, depth);
        case Arg::Any:
            return anyValue(depth);
        case Arg::Condition:
            return condition(depth);
        case Arg::Interval:
            return leaf(JetExpr::Kind::Literal, JetType::Text,
                        m_draw.pick({u"'yyyy'", u"'q'", u"'m'", u"'y'", u"'d'", u"'w'", u"'ww'",
                                     u"'h'", u"'n'", u"'s'", u"'d'", u"'m'", u"'x'"}));
        case Arg::Pattern:
            return pattern(JetType::Number);
        case Arg::Truth:
            return truthLiteral();
        case Arg::Fill:
            // 65 stands without quotes, a number in the statement, but is marked as Text like the
            // other entries.
            return leaf(JetExpr::Kind::Literal, JetType::Text,
                        m_draw.pick({u"'x'", u"'*'", u"'ab'", u"'0'", u"65", u"'中'"}));
        default:
            break;
        }
        // A number of a small range of its own, now and then computed.
        if (m_draw.percent(15))
            return value(JetType::Number, depth);
        // Many lists reach past the usual range on purpose of the draw: months 1 to 12 stand
        // beside 0 and 13, hours up to 23 beside 25 and -1. An engine may therefore answer such a
        // statement with an error. An entry written twice, as 0 and 1 are for Compare, is twice as
        // likely.
        switch (a) {
        case Arg::Count:
            return number({u"0", u"1", u"2", u"3", u"4", u"6", u"20", u"-1", u"2.5"});
        case Arg::Start:
            return number({u"1", u"2", u"3", u"5", u"10", u"0", u"1.5"});
        case Arg::FirstDay:
            return number({u"0", u"1", u"2", u"3", u"7", u"8"});
        case Arg::FirstWeek:
            return number({u"0", u"1", u"2", u"3", u"4"});
        case Arg::Compare:
            return number({u"0", u"1", u"0", u"1", u"2"});
        case Arg::Tristate:
            return number({u"-2", u"-1", u"0", u"True", u"False"});
        case Arg::Digits:
            return number({u"0", u"1", u"2", u"3", u"-1", u"1.5"});
        case Arg::Month:
            return number({u"1", u"2", u"6", u"12", u"0", u"13"});
        case Arg::Weekday:
            return number({u"1", u"2", u"5", u"7", u"0", u"8"});
        case Arg::NamedDate:
            return number({u"0", u"1", u"2", u"3", u"4", u"5"});
        case Arg::CharCode:
            return number({u"65", u"97", u"48", u"32", u"126", u"0", u"256"});
        case Arg::Positive:
            return number({u"1", u"2", u"100", u"0.5", u"10", u"0", u"-1"});
        case Arg::Small:
            return number({u"0", u"1", u"2", u"-1", u"3", u"0.5", u"30", u"-7", u"1.5"});
        case Arg::Year:
            return number({u"2024", u"2023", u"1999", u"24", u"2024.5"});
        case Arg::Day:
            return number({u"1", u"15", u"28", u"29", u"31", u"0", u"32", u"-1"});
        case Arg::Hour:
            return number({u"0", u"9", u"12", u"23", u"25", u"-1"});
        case Arg::Minute:
            return number({u"0", u"5", u"30", u"59", u"90", u"-30"});
        case Arg::Index:
            return number({u"1", u"2", u"3", u"4", u"0", u"1.7"});
        case Arg::Conversion:
            return number({u"1", u"2", u"3", u"4", u"8", u"5", u"10", u"0", u"64"});
        case Arg::Bound:
            return number({u"9", u"99", u"100", u"1010", u"5", u"0"});
        default:
            return number({u"1"});
        }
    }

    // A reference and not a copy, so that makeJetCase and the Maker draw from one sequence. With a
    // copy, the draw for descending would repeat numbers the expression was already made from.
    Draw& m_draw;
    // Must outlive the Maker; the tables in use are static and do.
    const JetTable& m_table;
};

} // namespace

// The draws run in a fixed order: table, depth, form, then the expression, and for ORDER BY the
// direction. A draw put in between gives other statements for the same seed and number.
JetAgreementCase makeJetCase(quint64 seed, int number)
{
    // The product wraps at 2^64. The factor keeps neighbouring seeds apart: with a plain sum, seed
    // 1 with number 2 and seed 2 with number 1 would start alike.
    Draw draw(seed * 0x100000001B3ull + quint64(number));
    JetAgreementCase c;
    c.number = number;
    const int table = draw.below(4);
    // 2 and 3 both lead to 付款单, which so gets half of the cases, while the other two tables get a
    // quarter each.
    c.table = &shopTables()[size_t(table == 3 ? 2 : table)];
    Maker maker(draw, *c.table);
    const int depth = 1 + draw.below(3);
    // Out of a hundred, 50 are select items, 8 aggregates, 22 WHERE conditions, 10 ORDER BY and 10
    // GROUP BY keys.
    const int form = draw.below(100);
    if (form < 50) {
        c.form = JetForm::Item;
        c.expr = maker.anyValue(depth);
    } else if (form < 58) {
        c.form = JetForm::Aggregate;
        c.expr = maker.aggregate(depth - 1);
    } else if (form < 80) {
        c.form = JetForm::Where;
        c.expr = maker.condition(depth);
    } else {
        // A key that reads the rows, as an operator sorts or groups by.
        c.form = form < 90 ? JetForm::OrderBy : JetForm::GroupBy;
        // Draws again until the key has a column somewhere in it, since a bare number there would
        // be read in SQL as the position of a selected column. Each table has Text and Number
        // columns and each round goes on with fresh draws, so the loop comes to an end even at
        // depth 0.
        do
            c.expr = maker.anyValue(depth - 1);
        while (!anyPart(c.expr, [](const JetExpr& e, const JetExpr*) {
            return e.kind == JetExpr::Kind::Column;
        }));
        // The direction is drawn for ORDER BY alone; for GROUP BY the draw is not made and
        // descending is false.
        c.descending = c.form == JetForm::OrderBy && draw.percent(30);
    }
    return c;
}

// Builds the whole statement from the text of the expression and does not look at its parts. WHERE
// and ORDER BY select the key column, so the answer shows which rows were kept or in what order
// they came.
QString jetCaseStatement(const JetAgreementCase& c)
{
    const QString from = u" FROM "_s + c.table->name;
    switch (c.form) {
    case JetForm::Item:
    case JetForm::Aggregate:
        return u"SELECT "_s + c.expr.text + u" AS 值1"_s + from;
    case JetForm::Where:
        return u"SELECT "_s + c.table->key + from + u" WHERE "_s + c.expr.text;
    case JetForm::OrderBy:
        return u"SELECT "_s + c.table->key + from + u" ORDER BY "_s + c.expr.text +
               (c.descending ? u" DESC"_s : QString());
    case JetForm::GroupBy:
        // The expression is written twice, word for word, because the selected value has to be the
        // same expression the rows are grouped by. Count(*) adds the size of each group.
        return u"SELECT "_s + c.expr.text + u" AS 值, Count(*) AS 数"_s + from + u" GROUP BY "_s +
               c.expr.text;
    }
    return {};
}

// Lists the functions and aggregates a statement can be made from, with names in lower case as in
// the expression tree. A function with two rows in the table appears twice: instr once with 2 to 2
// arguments and once with 3 to 4.
std::vector<JetSignature> madeJetFunctions()
{
    std::vector<JetSignature> made;
    for (const Function& f : functions())
        made.push_back({QString::fromLatin1(f.name).toLower(), f.least, int(f.args.size())});
    // Switch and Choose take any number of values.
    for (JetSignature& s : made) {
        // -1 stands for no upper limit. The counts in the table would be too low here, as choice()
        // writes Switch with up to six arguments.
        if (s.name == u"switch"_s || s.name == u"choose"_s)
            s.most = -1;
    }
    for (const Aggregate& a : kAggregates)
        made.push_back({QString::fromLatin1(a.name).toLower(), 1, 1});
    return made;
}
