#include "platform/db/jet/JetFunctionTable.h"

using namespace Qt::StringLiterals;

namespace db {

namespace {

using R = JetResult;
constexpr JetNulls kNullOut = JetNulls::Propagate;
constexpr JetNulls kNullIn = JetNulls::Absorb;

// The dialect's functions: name, result, parameters, Null rule.
constexpr JetFunction kFunctions[] = {
    // dates
    {u"date", R::Date, u"", {0, 0}, kNullOut},
    {u"now", R::Date, u"", {0, 0}, kNullOut},
    {u"time", R::Date, u"", {0, 0}, kNullOut},
    {u"dateserial", R::Date, u"nnn", {3, 3}, kNullOut},
    {u"timeserial", R::Date, u"nnn", {3, 3}, kNullOut},
    {u"dateadd", R::Date, u"tnd", {3, 3}, kNullOut},
    {u"cdate", R::Date, u"a", {1, 1}, kNullOut},
    {u"cvdate", R::Date, u"a", {1, 1}, kNullOut},
    {u"datevalue", R::Date, u"a", {1, 1}, kNullOut},
    {u"timevalue", R::Date, u"a", {1, 1}, kNullOut},
    {u"year", R::Number, u"d", {1, 1}, kNullOut},
    {u"month", R::Number, u"d", {1, 1}, kNullOut},
    {u"day", R::Number, u"d", {1, 1}, kNullOut},
    {u"hour", R::Number, u"d", {1, 1}, kNullOut},
    {u"minute", R::Number, u"d", {1, 1}, kNullOut},
    {u"second", R::Number, u"d", {1, 1}, kNullOut},
    {u"weekday", R::Number, u"dn", {1, 2}, kNullOut},
    {u"datediff", R::Number, u"tddnn", {3, 5}, kNullOut},
    {u"datepart", R::Number, u"tdnn", {2, 4}, kNullOut},
    {u"monthname", R::Text, u"na", {1, 2}, kNullOut},
    {u"weekdayname", R::Text, u"nan", {1, 3}, kNullOut},
    {u"formatdatetime", R::Text, u"dn", {1, 2}, kNullOut},
    // texts
    {u"trim", R::Text, u"t", {1, 1}, kNullOut},
    {u"ltrim", R::Text, u"t", {1, 1}, kNullOut},
    {u"rtrim", R::Text, u"t", {1, 1}, kNullOut},
    {u"ucase", R::Text, u"t", {1, 1}, kNullOut},
    {u"lcase", R::Text, u"t", {1, 1}, kNullOut},
    {u"left", R::Text, u"tn", {2, 2}, kNullOut},
    {u"right", R::Text, u"tn", {2, 2}, kNullOut},
    {u"mid", R::Text, u"tnn", {2, 3}, kNullOut},
    {u"replace", R::Text, u"tttnnn", {3, 6}, kNullOut},
    {u"space", R::Text, u"n", {1, 1}, kNullOut},
    {u"string", R::Text, u"na", {2, 2}, kNullOut},
    {u"strreverse", R::Text, u"t", {1, 1}, kNullOut},
    {u"strconv", R::Text, u"tnn", {2, 3}, kNullOut},
    {u"len", R::Number, u"t", {1, 1}, kNullOut},
    // InStr's start comes first when it is given: every argument that is a date is its text.
    {u"instr", R::Number, u"+t", {2, 4}, kNullOut},
    {u"instrrev", R::Number, u"ttnn", {2, 4}, kNullOut},
    {u"strcomp", R::Number, u"ttn", {2, 3}, kNullOut},
    {u"asc", R::Number, u"t", {1, 1}, kNullOut},
    {u"val", R::Number, u"t", {1, 1}, kNullOut},
    {u"chr", R::Text, u"n", {1, 1}, kNullOut},
    // (the texts of numbers and dates: each function writes what it is given itself)
    {u"format", R::Text, u"atnn", {1, 4}, kNullOut},
    {u"formatnumber", R::Text, u"annnn", {1, 5}, kNullOut},
    {u"formatcurrency", R::Text, u"annnn", {1, 5}, kNullOut},
    {u"formatpercent", R::Text, u"annnn", {1, 5}, kNullOut},
    {u"cstr", R::Text, u"t", {1, 1}, kNullOut},
    {u"str", R::Text, u"a", {1, 1}, kNullOut},
    {u"hex", R::Text, u"a", {1, 1}, kNullOut},
    {u"oct", R::Text, u"a", {1, 1}, kNullOut},
    // numbers
    {u"abs", R::Number, u"n", {1, 1}, kNullOut},
    {u"sgn", R::Number, u"n", {1, 1}, kNullOut},
    {u"sqr", R::Number, u"n", {1, 1}, kNullOut},
    {u"log", R::Number, u"n", {1, 1}, kNullOut},
    {u"exp", R::Number, u"n", {1, 1}, kNullOut},
    {u"atn", R::Number, u"n", {1, 1}, kNullOut},
    {u"cos", R::Number, u"n", {1, 1}, kNullOut},
    {u"sin", R::Number, u"n", {1, 1}, kNullOut},
    {u"tan", R::Number, u"n", {1, 1}, kNullOut},
    {u"round", R::Rounded, u"nn", {1, 2}, kNullOut},
    {u"partition", R::Text, u"nnnn", {4, 4}, kNullOut},
    {u"int", R::Whole, u"a", {1, 1}, kNullOut},
    {u"fix", R::Whole, u"a", {1, 1}, kNullOut},
    // conversions: a text is read by the function, a date is its day number
    {u"cint", R::Number, u"n", {1, 1}, kNullOut},
    {u"clng", R::Number, u"n", {1, 1}, kNullOut},
    {u"cbyte", R::Number, u"n", {1, 1}, kNullOut},
    {u"csng", R::Number, u"n", {1, 1}, kNullOut},
    {u"cdbl", R::Number, u"n", {1, 1}, kNullOut},
    {u"ccur", R::Currency, u"n", {1, 1}, kNullOut},
    {u"cbool", R::Boolean, u"a", {1, 1}, kNullOut},
    // tests of a value
    {u"isnull", R::Boolean, u"a", {1, 1}, kNullIn, false, true},
    {u"isnumeric", R::Boolean, u"a", {1, 1}, kNullIn},
    {u"isdate", R::Boolean, u"a", {1, 1}, kNullIn},
    // choices
    {u"iif", R::Arms, u"caa", {3, 3}, kNullIn},
    {u"nz", R::Nz, u"aa", {1, 2}, kNullIn},
    {u"switch", R::Pairs, u"+ca", {2, -1}, kNullIn},
    {u"choose", R::Choices, u"n+a", {2, -1}, kNullIn},
    // aggregates (a Null row is left out)
    {u"count", R::Number, u"a", {1, 1}, kNullIn},
    {u"sum", R::Sum, u"a", {1, 1}, kNullIn},
    {u"avg", R::Average, u"a", {1, 1}, kNullIn},
    {u"max", R::Argument, u"a", {1, 1}, kNullIn},
    {u"min", R::Argument, u"a", {1, 1}, kNullIn},
    {u"first", R::Argument, u"a", {1, 1}, kNullIn, true},
    {u"last", R::Argument, u"a", {1, 1}, kNullIn, true},
    {u"stdev", R::Number, u"n", {1, 1}, kNullIn},
    {u"stdevp", R::Number, u"n", {1, 1}, kNullIn},
    {u"var", R::Number, u"n", {1, 1}, kNullIn},
    {u"varp", R::Number, u"n", {1, 1}, kNullIn},
};

// The operators. "+" and "-" are declared for numbers; a date moved by days, two texts joined
// by "+" and a date's difference are their results' own rules.
constexpr JetFunction kOperators[] = {
    {u"^", R::Arithmetic, u"nn", {2, 2}, kNullOut},
    {u"*", R::Arithmetic, u"nn", {2, 2}, kNullOut},
    {u"/", R::Arithmetic, u"nn", {2, 2}, kNullOut},
    {u"\\", R::Arithmetic, u"nn", {2, 2}, kNullOut},
    {u"mod", R::Arithmetic, u"nn", {2, 2}, kNullOut},
    {u"+", R::Plus, u"nn", {2, 2}, kNullOut},
    {u"-", R::Minus, u"nn", {2, 2}, kNullOut},
    // "&" of two Nulls is Null, of one Null the other's text
    {u"&", R::Text, u"tt", {2, 2}, kNullIn},
    {u"||", R::Text, u"tt", {2, 2}, kNullIn},
    {u"=", R::Boolean, u"aa", {2, 2}, kNullOut},
    {u"==", R::Boolean, u"aa", {2, 2}, kNullOut},
    {u"<>", R::Boolean, u"aa", {2, 2}, kNullOut},
    {u"!=", R::Boolean, u"aa", {2, 2}, kNullOut},
    {u"<", R::Boolean, u"aa", {2, 2}, kNullOut},
    {u">", R::Boolean, u"aa", {2, 2}, kNullOut},
    {u"<=", R::Boolean, u"aa", {2, 2}, kNullOut},
    {u">=", R::Boolean, u"aa", {2, 2}, kNullOut},
    {u"like", R::Boolean, u"tt", {2, 2}, kNullOut},
    {u"not", R::Boolean, u"c", {1, 1}, kNullOut},
    {u"and", R::Boolean, u"cc", {2, 2}, kNullIn},
    {u"or", R::Boolean, u"cc", {2, 2}, kNullIn},
    {u"xor", R::Boolean, u"cc", {2, 2}, kNullOut},
    {u"eqv", R::Boolean, u"cc", {2, 2}, kNullOut},
    {u"imp", R::Boolean, u"cc", {2, 2}, kNullIn},
};

template <size_t N> const JetFunction* find(const JetFunction (&table)[N], QStringView name)
{
    for (const JetFunction& f : table) {
        if (name.compare(QStringView(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

bool isNumeric(JetType type)
{
    return isNumericJetType(type);
}

// The type of a + b, a - b and the other arithmetic of two values.
JetType arithmeticType(JetResult rule, JetType left, JetType right)
{
    // Null computed with is Null.
    if (left == JetType::Null || right == JetType::Null)
        return JetType::Null;
    if (rule == R::Arithmetic)
        return JetType::Number;
    const bool minus = rule == R::Minus;
    if (left == JetType::Date && right == JetType::Date)
        return minus ? JetType::Number : JetType::Date;
    // (A text with a date moves it when the text is a number, else fails.)
    if ((left == JetType::Date && (isNumeric(right) || right == JetType::Text)) ||
        (!minus && right == JetType::Date && (isNumeric(left) || left == JetType::Text)))
        return JetType::Date;
    if (!minus && left == JetType::Text && right == JetType::Text)
        return JetType::Text;
    if (isNumeric(left) && isNumeric(right))
        return left == JetType::Currency && right == JetType::Currency ? JetType::Currency
                                                                       : JetType::Number;
    // A number with a text reads the text as a number (a text that is none fails).
    if ((isNumeric(left) && right == JetType::Text) || (left == JetType::Text && isNumeric(right)))
        return JetType::Number;
    return JetType::Unknown;
}

} // namespace

JetParam JetFunction::param(int k) const
{
    const QStringView letters(params);
    const int repeated = int(letters.indexOf(u'+'));
    QChar letter;
    if (repeated < 0) {
        if (k >= letters.size())
            return JetParam::Any;
        letter = letters[k];
    } else if (k < repeated) {
        letter = letters[k];
    } else {
        const int cycle = int(letters.size()) - repeated - 1;
        letter = letters[repeated + 1 + (k - repeated) % cycle];
    }
    switch (letter.unicode()) {
    case u't':
        return JetParam::Text;
    case u'n':
        return JetParam::Number;
    case u'd':
        return JetParam::Date;
    case u'c':
        return JetParam::Condition;
    default:
        return JetParam::Any;
    }
}

bool JetFunction::givesCaselessValue() const
{
    return result == JetResult::Text || choosesValue();
}

bool JetFunction::choosesValue() const
{
    return result == JetResult::Arms || result == JetResult::Nz || result == JetResult::Pairs ||
           result == JetResult::Choices;
}

const JetFunction* JetFunctionTable::function(QStringView name)
{
    return find(kFunctions, name);
}

std::vector<const JetFunction*> JetFunctionTable::functions()
{
    std::vector<const JetFunction*> all;
    for (const JetFunction& f : kFunctions)
        all.push_back(&f);
    return all;
}

const JetFunction* JetFunctionTable::operatorOf(QStringView spelling)
{
    return find(kOperators, spelling);
}

JetType JetFunctionTable::resultType(const JetFunction& f, const std::vector<JetType>& arguments)
{
    const auto argument = [&](size_t i) {
        return i < arguments.size() ? arguments[i] : JetType::Unknown;
    };
    // IIf, Switch, Choose and Nz of texts and other values, or of dates and numbers, give texts
    // (the translation writes each other value as its text).
    auto choiceOf = [](JetType a, JetType b) {
        const auto other = [](JetType t) { return t == JetType::Date || isNumeric(t); };
        if ((a == JetType::Text && other(b)) || (b == JetType::Text && other(a)) ||
            (a == JetType::Date && isNumeric(b)) || (b == JetType::Date && isNumeric(a)))
            return JetType::Text;
        return commonJetType(a, b);
    };
    auto commonFrom = [&](size_t first, size_t step, bool choice) {
        JetType t = JetType::Null;
        for (size_t i = first; i < arguments.size(); i += step)
            t = choice ? choiceOf(t, arguments[i]) : commonJetType(t, arguments[i]);
        return t == JetType::Null && arguments.size() <= first ? JetType::Unknown : t;
    };
    switch (f.result) {
    case R::Date:
        return JetType::Date;
    case R::Text:
        return JetType::Text;
    case R::Number:
        return JetType::Number;
    case R::Currency:
        return JetType::Currency;
    case R::Boolean:
        return JetType::Boolean;
    case R::Whole:
        return argument(0) == JetType::Date ? JetType::Date : JetType::Number;
    case R::Argument:
        return argument(0);
    case R::Sum:
        return argument(0) == JetType::Currency || argument(0) == JetType::Date ? argument(0)
                                                                                : JetType::Number;
    case R::Average:
        return argument(0) == JetType::Date ? JetType::Date : JetType::Number;
    case R::Rounded:
        return argument(0) == JetType::Currency ? JetType::Currency : JetType::Number;
    case R::Arms:
        return arguments.size() == 3 ? choiceOf(arguments[1], arguments[2]) : JetType::Unknown;
    case R::Nz:
        if (arguments.size() == 1)
            return argument(0) == JetType::Text || argument(0) == JetType::Null ? JetType::Text
                   : argument(0) == JetType::Date                               ? JetType::Date
                                                                                : JetType::Unknown;
        return commonFrom(0, 1, true);
    case R::Pairs:
        return commonFrom(1, 2, true);
    case R::Choices:
        return commonFrom(1, 1, true);
    case R::Plus:
    case R::Minus:
    case R::Arithmetic:
        return arithmeticType(f.result, argument(0), argument(1));
    }
    return JetType::Unknown;
}

} // namespace db
