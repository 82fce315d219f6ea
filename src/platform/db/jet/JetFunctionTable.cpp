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
    {u"date", R::Date, u"", kNullOut},
    {u"now", R::Date, u"", kNullOut},
    {u"time", R::Date, u"", kNullOut},
    {u"dateserial", R::Date, u"nnn", kNullOut},
    {u"timeserial", R::Date, u"nnn", kNullOut},
    {u"dateadd", R::Date, u"tnd", kNullOut},
    {u"cdate", R::Date, u"a", kNullOut},
    {u"cvdate", R::Date, u"a", kNullOut},
    {u"datevalue", R::Date, u"a", kNullOut},
    {u"timevalue", R::Date, u"a", kNullOut},
    {u"year", R::Number, u"d", kNullOut},
    {u"month", R::Number, u"d", kNullOut},
    {u"day", R::Number, u"d", kNullOut},
    {u"hour", R::Number, u"d", kNullOut},
    {u"minute", R::Number, u"d", kNullOut},
    {u"second", R::Number, u"d", kNullOut},
    {u"weekday", R::Number, u"dn", kNullOut},
    {u"datediff", R::Number, u"tddnn", kNullOut},
    {u"datepart", R::Number, u"tdnn", kNullOut},
    {u"monthname", R::Text, u"na", kNullOut},
    {u"weekdayname", R::Text, u"nan", kNullOut},
    {u"formatdatetime", R::Text, u"dn", kNullOut},
    // texts
    {u"trim", R::Text, u"t", kNullOut},
    {u"ltrim", R::Text, u"t", kNullOut},
    {u"rtrim", R::Text, u"t", kNullOut},
    {u"ucase", R::Text, u"t", kNullOut},
    {u"lcase", R::Text, u"t", kNullOut},
    {u"left", R::Text, u"tn", kNullOut},
    {u"right", R::Text, u"tn", kNullOut},
    {u"mid", R::Text, u"tnn", kNullOut},
    {u"replace", R::Text, u"tttnnn", kNullOut},
    {u"space", R::Text, u"n", kNullOut},
    {u"string", R::Text, u"na", kNullOut},
    {u"strreverse", R::Text, u"t", kNullOut},
    {u"strconv", R::Text, u"tnn", kNullOut},
    {u"len", R::Number, u"t", kNullOut},
    // InStr's start comes first when it is given: every argument that is a date is its text.
    {u"instr", R::Number, u"+t", kNullOut},
    {u"instrrev", R::Number, u"ttnn", kNullOut},
    {u"strcomp", R::Number, u"ttn", kNullOut},
    {u"asc", R::Number, u"t", kNullOut},
    {u"val", R::Number, u"t", kNullOut},
    {u"chr", R::Text, u"n", kNullOut},
    // (the texts of numbers and dates: each function writes what it is given itself)
    {u"format", R::Text, u"atnn", kNullOut},
    {u"formatnumber", R::Text, u"annnn", kNullOut},
    {u"formatcurrency", R::Text, u"annnn", kNullOut},
    {u"formatpercent", R::Text, u"annnn", kNullOut},
    {u"cstr", R::Text, u"t", kNullOut},
    {u"str", R::Text, u"a", kNullOut},
    {u"hex", R::Text, u"a", kNullOut},
    {u"oct", R::Text, u"a", kNullOut},
    // numbers
    {u"abs", R::Number, u"n", kNullOut},
    {u"sgn", R::Number, u"n", kNullOut},
    {u"sqr", R::Number, u"n", kNullOut},
    {u"log", R::Number, u"n", kNullOut},
    {u"exp", R::Number, u"n", kNullOut},
    {u"atn", R::Number, u"n", kNullOut},
    {u"cos", R::Number, u"n", kNullOut},
    {u"sin", R::Number, u"n", kNullOut},
    {u"tan", R::Number, u"n", kNullOut},
    {u"round", R::Rounded, u"nn", kNullOut},
    {u"partition", R::Text, u"nnnn", kNullOut},
    {u"int", R::Whole, u"a", kNullOut},
    {u"fix", R::Whole, u"a", kNullOut},
    // conversions: a text is read by the function, a date is its day number
    {u"cint", R::Number, u"n", kNullOut},
    {u"clng", R::Number, u"n", kNullOut},
    {u"cbyte", R::Number, u"n", kNullOut},
    {u"csng", R::Number, u"n", kNullOut},
    {u"cdbl", R::Number, u"n", kNullOut},
    {u"ccur", R::Currency, u"n", kNullOut},
    {u"cbool", R::Boolean, u"a", kNullOut},
    // tests of a value
    {u"isnull", R::Boolean, u"a", kNullIn, false, true},
    {u"isnumeric", R::Boolean, u"a", kNullIn},
    {u"isdate", R::Boolean, u"a", kNullIn},
    // choices
    {u"iif", R::Arms, u"caa", kNullIn},
    {u"nz", R::Nz, u"aa", kNullIn},
    {u"switch", R::Pairs, u"+ca", kNullIn},
    {u"choose", R::Choices, u"n+a", kNullIn},
    // aggregates (a Null row is left out)
    {u"count", R::Number, u"a", kNullIn},
    {u"sum", R::Sum, u"a", kNullIn},
    {u"avg", R::Average, u"a", kNullIn},
    {u"max", R::Argument, u"a", kNullIn},
    {u"min", R::Argument, u"a", kNullIn},
    {u"first", R::Argument, u"a", kNullIn, true},
    {u"last", R::Argument, u"a", kNullIn, true},
    {u"stdev", R::Number, u"n", kNullIn},
    {u"stdevp", R::Number, u"n", kNullIn},
    {u"var", R::Number, u"n", kNullIn},
    {u"varp", R::Number, u"n", kNullIn},
};

// The operators. "+" and "-" are declared for numbers; a date moved by days, two texts joined
// by "+" and a date's difference are their results' own rules.
constexpr JetFunction kOperators[] = {
    {u"^", R::Arithmetic, u"nn", kNullOut},
    {u"*", R::Arithmetic, u"nn", kNullOut},
    {u"/", R::Arithmetic, u"nn", kNullOut},
    {u"\\", R::Arithmetic, u"nn", kNullOut},
    {u"mod", R::Arithmetic, u"nn", kNullOut},
    {u"+", R::Plus, u"nn", kNullOut},
    {u"-", R::Minus, u"nn", kNullOut},
    // "&" of two Nulls is Null, of one Null the other's text
    {u"&", R::Text, u"tt", kNullIn},
    {u"||", R::Text, u"tt", kNullIn},
    {u"=", R::Boolean, u"aa", kNullOut},
    {u"==", R::Boolean, u"aa", kNullOut},
    {u"<>", R::Boolean, u"aa", kNullOut},
    {u"!=", R::Boolean, u"aa", kNullOut},
    {u"<", R::Boolean, u"aa", kNullOut},
    {u">", R::Boolean, u"aa", kNullOut},
    {u"<=", R::Boolean, u"aa", kNullOut},
    {u">=", R::Boolean, u"aa", kNullOut},
    {u"like", R::Boolean, u"tt", kNullOut},
    {u"not", R::Boolean, u"c", kNullOut},
    {u"and", R::Boolean, u"cc", kNullIn},
    {u"or", R::Boolean, u"cc", kNullIn},
    {u"xor", R::Boolean, u"cc", kNullOut},
    {u"eqv", R::Boolean, u"cc", kNullOut},
    {u"imp", R::Boolean, u"cc", kNullIn},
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
