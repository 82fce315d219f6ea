/*
 * Describes the dialect's functions and operators as two constant tables and answers questions
 * about them: which row a name has, what kind of value each argument should be, and what type a
 * call gives. A caller first finds a row by name, ignoring letter case, then asks the row about
 * its parameters or passes it with the argument types to resultType, where the row's result rule
 * picks the branch. The lookups and the type rules read only their arguments and these tables, so
 * they need no set-up and no order of calls. Row pointers handed out stay valid for the whole run
 * and are not the caller's to free.
 */
#include "platform/db/jet/JetFunctionTable.h"

#include "platform/db/jet/SqliteFunctionSupport.h"

using namespace Qt::StringLiterals;

namespace db {

namespace {

using namespace jetsql;
using R = JetResult;
// For rows where a Null argument makes the result Null. Xor and Eqv belong here because neither
// can be settled while one side is unknown. resultType does not consult this rule, so it can name
// a type such as Date for a call whose value turns out Null.
constexpr JetNulls kNullOut = JetNulls::Propagate;
// For rows that must see a Null themselves: tests such as IsNull, choices such as Nz, aggregates,
// and the operators one side can settle alone. False And Null is False, True Or Null is True and
// False Imp Null is True, so giving Null at once would lose those answers.
constexpr JetNulls kNullIn = JetNulls::Absorb;

// The server's own aggregate of the name: not made in the support schema.
constexpr JetServerForms kServersOwn = {u"", ""};

// FormatNumber and its kin: the amount given as a text too, in each count of arguments.
constexpr JetServerForms kAmounts = {u"N Nn Nnn Nnnn Nnnnn"};

// The dialect's functions: name, result, parameters, argument counts, Null rule, the local file's
// implementation and the server's forms.
constexpr JetFunction kFunctions[] = {
    // dates
    {u"Date", R::Date, u"", {0, 0}, kNullOut, dateFunction},
    {u"Now", R::Date, u"", {0, 0}, kNullOut, nowFunction},
    {u"Time", R::Date, u"", {0, 0}, kNullOut, timeFunction},
    {u"DateSerial", R::Date, u"nnn", {3, 3}, kNullOut, dateSerialFunction, {u"NNN"}},
    {u"TimeSerial", R::Date, u"nnn", {3, 3}, kNullOut, timeSerialFunction, {u"NNN"}},
    {u"DateAdd", R::Date, u"tnd", {3, 3}, kNullOut, dateAddFunction, {u"tnD"}},
    {u"CDate", R::Date, u"a", {1, 1}, kNullOut, cdateFunction},
    {u"CVDate", R::Date, u"a", {1, 1}, kNullOut, cdateFunction},
    {u"DateValue", R::Date, u"a", {1, 1}, kNullOut, dateValueFunction, {u"D"}},
    {u"TimeValue", R::Date, u"a", {1, 1}, kNullOut, timeValueFunction, {u"D"}},
    {u"Year", R::Number, u"d", {1, 1}, kNullOut, datePart<0>, {u"D"}},
    {u"Month", R::Number, u"d", {1, 1}, kNullOut, datePart<1>, {u"D"}},
    {u"Day", R::Number, u"d", {1, 1}, kNullOut, datePart<2>, {u"D"}},
    {u"Hour", R::Number, u"d", {1, 1}, kNullOut, datePart<3>, {u"D"}},
    {u"Minute", R::Number, u"d", {1, 1}, kNullOut, datePart<4>, {u"D"}},
    {u"Second", R::Number, u"d", {1, 1}, kNullOut, datePart<5>, {u"D"}},
    {u"Weekday", R::Number, u"dn", {1, 2}, kNullOut, weekdayFunction, {u"D Dn"}},
    {u"DateDiff", R::Number, u"tddnn", {3, 5}, kNullOut, dateDiffFunction, {u"tDD tDDn tDDnn"}},
    {u"DatePart", R::Number, u"tdnn", {2, 4}, kNullOut, datePartFunction, {u"tD tDn tDnn"}},
    {u"MonthName", R::Text, u"na", {1, 2}, kNullOut, monthNameFunction, {u"N Nn"}},
    {u"WeekdayName", R::Text, u"nan", {1, 3}, kNullOut, weekdayNameFunction, {u"N Nn Nnn"}},
    {u"FormatDateTime", R::Text, u"dn", {1, 2}, kNullOut, formatDateTimeFunction, {u"D Dn"}},
    // texts
    {u"Trim", R::Text, u"t", {1, 1}, kNullOut, trimFunction<true, true>, {u"T"}},
    {u"LTrim", R::Text, u"t", {1, 1}, kNullOut, trimFunction<true, false>, {u"T"}},
    {u"RTrim", R::Text, u"t", {1, 1}, kNullOut, trimFunction<false, true>, {u"T"}},
    {u"UCase", R::Text, u"t", {1, 1}, kNullOut, ucaseFunction, {u"T"}},
    {u"LCase", R::Text, u"t", {1, 1}, kNullOut, lcaseFunction, {u"T"}},
    {u"Left", R::Text, u"tn", {2, 2}, kNullOut, leftFunction, {u"Tn"}},
    {u"Right", R::Text, u"tn", {2, 2}, kNullOut, rightFunction, {u"Tn"}},
    {u"Mid", R::Text, u"tnn", {2, 3}, kNullOut, midFunction, {u"Tn Tnn"}},
    // On the server by a name of its own: the text type's replace (in the same schema) would win
    // over the program's for its columns. Its start, count and compare are defaulted there.
    {u"Replace", R::Text, u"tttnnn", {3, 6}, kNullOut, replaceFunction, {u"TTTnnn", "mv_replace"}},
    {u"Space", R::Text, u"n", {1, 1}, kNullOut, spaceFunction, {u"N"}},
    {u"String", R::Text, u"na", {2, 2}, kNullOut, stringFunction, {u"Nt Nn"}},
    {u"StrReverse", R::Text, u"t", {1, 1}, kNullOut, strReverseFunction, {u"T"}},
    {u"StrConv", R::Text, u"tnn", {2, 3}, kNullOut, strConvFunction, {u"Tn Tnn"}},
    {u"Len", R::Number, u"t", {1, 1}, kNullOut, lenFunction, {u"T"}},
    // InStr's start comes first when it is given: every argument that is a date is its text.
    {u"InStr", R::Number, u"+t", {2, 4}, kNullOut, inStrFunction, {u"TT NTT NTTn"}},
    {u"InStrRev", R::Number, u"ttnn", {2, 4}, kNullOut, inStrRevFunction, {u"TT TTn TTnn"}},
    {u"StrComp", R::Number, u"ttn", {2, 3}, kNullOut, strCompFunction, {u"TT TTn"}},
    {u"Asc", R::Number, u"t", {1, 1}, kNullOut, ascFunction, {u"T"}},
    {u"Val", R::Number, u"t", {1, 1}, kNullOut, valFunction, {u"T"}},
    {u"Chr", R::Text, u"n", {1, 1}, kNullOut, chrFunction, {u"N"}},
    // (the texts of numbers and dates: each function writes what it is given itself)
    {u"Format", R::Text, u"atnn", {1, 4}, kNullIn, formatFunction},
    {u"FormatNumber", R::Text, u"annnn", {1, 5}, kNullOut, formatAmountFunction<0>, kAmounts},
    {u"FormatCurrency", R::Text, u"annnn", {1, 5}, kNullOut, formatAmountFunction<1>, kAmounts},
    {u"FormatPercent", R::Text, u"annnn", {1, 5}, kNullOut, formatAmountFunction<2>, kAmounts},
    {u"CStr", R::Text, u"t", {1, 1}, kNullOut, cstrFunction, {u"T"}},
    {u"Str", R::Text, u"a", {1, 1}, kNullOut, strFunction, {u"N"}},
    {u"Hex", R::Text, u"a", {1, 1}, kNullOut, radixFunction<16>, {u"N"}},
    {u"Oct", R::Text, u"a", {1, 1}, kNullOut, radixFunction<8>, {u"N"}},
    // numbers
    {u"Abs", R::Number, u"n", {1, 1}, kNullOut, mathFunction<6>, {u"N"}},
    {u"Sgn", R::Number, u"n", {1, 1}, kNullOut, sgnFunction, {u"N"}},
    {u"Sqr", R::Number, u"n", {1, 1}, kNullOut, sqrFunction, {u"N"}},
    {u"Log", R::Number, u"n", {1, 1}, kNullOut, mathFunction<0>, {u"N"}},
    {u"Exp", R::Number, u"n", {1, 1}, kNullOut, mathFunction<1>, {u"N"}},
    {u"Atn", R::Number, u"n", {1, 1}, kNullOut, mathFunction<2>, {u"N"}},
    {u"Cos", R::Number, u"n", {1, 1}, kNullOut, mathFunction<3>, {u"N"}},
    {u"Sin", R::Number, u"n", {1, 1}, kNullOut, mathFunction<4>, {u"N"}},
    {u"Tan", R::Number, u"n", {1, 1}, kNullOut, mathFunction<5>, {u"N"}},
    {u"Round", R::Rounded, u"nn", {1, 2}, kNullOut, roundFunction, {u"N Nn"}},
    {u"Partition", R::Text, u"nnnn", {4, 4}, kNullOut, partitionFunction, {u"Nnnn"}},
    {u"Int", R::Whole, u"a", {1, 1}, kNullOut, intFunction, {u"N"}},
    {u"Fix", R::Whole, u"a", {1, 1}, kNullOut, fixFunction, {u"N"}},
    // conversions: a text is read by the function, a date is its day number
    {u"CInt", R::Number, u"n", {1, 1}, kNullOut, convertWhole<0>, {u"N"}},
    {u"CLng", R::Number, u"n", {1, 1}, kNullOut, convertWhole<1>, {u"N"}},
    {u"CByte", R::Number, u"n", {1, 1}, kNullOut, convertWhole<2>, {u"N"}},
    {u"CSng", R::Number, u"n", {1, 1}, kNullOut, convertDouble<true>, {u"N"}},
    {u"CDbl", R::Number, u"n", {1, 1}, kNullOut, convertDouble<false>, {u"N"}},
    {u"CCur", R::Currency, u"n", {1, 1}, kNullOut, ccurFunction, {u"N"}},
    {u"CBool", R::Boolean, u"a", {1, 1}, kNullOut, cboolFunction, {u"N"}},
    // tests of a value
    {u"IsNull", R::Boolean, u"a", {1, 1}, kNullIn, isNullFunction, {}, false, true},
    {u"IsNumeric", R::Boolean, u"a", {1, 1}, kNullIn, isNumericFunction},
    {u"IsDate", R::Boolean, u"a", {1, 1}, kNullIn, isDateFunction},
    // choices
    {u"IIf", R::Arms, u"caa", {3, 3}, kNullIn},
    {u"Nz", R::Nz, u"aa", {1, 2}, kNullIn, nzFunction},
    {u"Switch", R::Pairs, u"+ca", {2, -1}, kNullIn, switchFunction},
    {u"Choose", R::Choices, u"n+a", {2, -1}, kNullIn, chooseFunction},
    // aggregates (a Null row is left out)
    {u"Count", R::Number, u"a", {1, 1}, kNullIn, nullptr, kServersOwn},
    {u"Sum", R::Sum, u"a", {1, 1}, kNullIn, nullptr, kServersOwn},
    {u"Avg", R::Average, u"a", {1, 1}, kNullIn, nullptr, kServersOwn},
    {u"Max", R::Argument, u"a", {1, 1}, kNullIn, nullptr, kServersOwn},
    {u"Min", R::Argument, u"a", {1, 1}, kNullIn, nullptr, kServersOwn},
    {u"First", R::Argument, u"a", {1, 1}, kNullIn, nullptr, {}, true},
    {u"Last", R::Argument, u"a", {1, 1}, kNullIn, nullptr, {}, true},
    {u"StDev", R::Number, u"n", {1, 1}, kNullIn},
    {u"StDevP", R::Number, u"n", {1, 1}, kNullIn},
    {u"Var", R::Number, u"n", {1, 1}, kNullIn},
    {u"VarP", R::Number, u"n", {1, 1}, kNullIn},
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

// Scans the rows in order and compares whole names, so "date" finds Date but not DateAdd, and
// "MOD" finds "mod". The first match wins: a second row of the same name would never be reached.
// The name is not trimmed.
template <size_t N> const JetFunction* find(const JetFunction (&table)[N], QStringView name)
{
    // The row is taken by reference because its address is returned; a copy would be gone once the
    // loop ended.
    for (const JetFunction& f : table) {
        if (name.compare(QStringView(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    }
    // An unknown name is an ordinary answer, so callers must test for null before using the row.
    return nullptr;
}

// Which types count as numeric is decided in isNumericJetType; a change there shifts the
// arithmetic and the choice rules below alike.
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
    // These operators give a Number whatever the operands are, so Currency * Currency is a Number
    // here, while Currency + Currency stays Currency further down. Only a Null operand, tested
    // before, overrides this.
    if (rule == R::Arithmetic)
        return JetType::Number;
    // From here the rule is Plus or Minus. They part ways where a date or two texts are involved:
    // a date less a date is a count of days, and a date on the right is moved by a number only
    // under "+".
    const bool minus = rule == R::Minus;
    if (left == JetType::Date && right == JetType::Date)
        return minus ? JetType::Number : JetType::Date;
    // (A text with a date moves it when the text is a number, else fails.)
    if ((left == JetType::Date && (isNumeric(right) || right == JetType::Text)) ||
        (!minus && right == JetType::Date && (isNumeric(left) || left == JetType::Text)))
        return JetType::Date;
    // Only "+" joins two texts. The test stands apart from the number rules below, which want at
    // least one numeric side.
    if (!minus && left == JetType::Text && right == JetType::Text)
        return JetType::Text;
    // Currency survives only when both sides have it: Currency + Currency is Currency, Currency +
    // Number is Number.
    if (isNumeric(left) && isNumeric(right))
        return left == JetType::Currency && right == JetType::Currency ? JetType::Currency
                                                                       : JetType::Number;
    // A number with a text reads the text as a number (a text that is none fails).
    if ((isNumeric(left) && right == JetType::Text) || (left == JetType::Text && isNumeric(right)))
        return JetType::Number;
    // No rule fits the pair, as when one operand's own type is still Unknown; the doubt is passed
    // on instead of a guess.
    return JetType::Unknown;
}

} // namespace

// Reads the kind of argument k, counted from 0, out of the row's letters. Letters before a '+'
// serve once and those after it repeat without end, which is how Switch and Choose take open
// lists. It does not check k against the row's argument counts, and k must not be negative.
JetParam JetFunction::param(int k) const
{
    const QStringView letters(params);
    // The place of the '+', or -1 when the row has a fixed list.
    const int repeated = int(letters.indexOf(u'+'));
    QChar letter;
    if (repeated < 0) {
        // Past the end of a fixed list the answer is Any, which also keeps the index below within
        // the letters.
        if (k >= letters.size())
            return JetParam::Any;
        letter = letters[k];
    } else if (k < repeated) {
        letter = letters[k];
    } else {
        // The number of letters after the '+'. It is the divisor below, so a row with a '+' needs
        // at least one letter behind it.
        const int cycle = int(letters.size()) - repeated - 1;
        // For Switch, "+ca": repeated is 0 and cycle 2, so k = 3 reads index 0 + 1 + 3 % 2 = 2,
        // the 'a' of the second pair. For Choose, "n+a": k = 0 took the 'n' before, and k = 4
        // reads index 1 + 1 + 3 % 1 = 2, the 'a'.
        letter = letters[repeated + 1 + (k - repeated) % cycle];
    }
    // The letters are case-sensitive and lower case. 'a' has no case of its own and falls to Any,
    // and so would a letter mistyped in a row, without any error.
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

// Judged from the row alone, without the argument types: a choice may hand back a text, so IIf
// answers true even when both its arms are numbers.
bool JetFunction::givesCaselessValue() const
{
    return result == JetResult::Text || choosesValue();
}

// True for IIf, Nz, Switch and Choose, which hand back one of several arguments. Max, Min, First
// and Last use the Argument rule and are not counted. A new rule of choice has to be added here as
// well as in resultType.
bool JetFunction::choosesValue() const
{
    return result == JetResult::Arms || result == JetResult::Nz || result == JetResult::Pairs ||
           result == JetResult::Choices;
}

// Searches the functions only; an operator's spelling such as "like" gives null here and is found
// through operatorOf.
const JetFunction* JetFunctionTable::function(QStringView name)
{
    return find(kFunctions, name);
}

// Builds a new list at each call, in the order of the table. The pointers are to the table's own
// rows, so they outlive the list.
std::vector<const JetFunction*> JetFunctionTable::functions()
{
    std::vector<const JetFunction*> all;
    // By reference again: the address must be that of the table's row, not of a loop copy.
    for (const JetFunction& f : kFunctions)
        all.push_back(&f);
    return all;
}

// Takes the operator as the dialect writes it, letter case aside. Alternative spellings have rows
// of their own, "=" and "==" for instance, so no mapping is needed before the call.
const JetFunction* JetFunctionTable::operatorOf(QStringView spelling)
{
    return find(kOperators, spelling);
}

// Infers the type from the row's rule and the argument types, without checking their number or
// whether they suit the parameters. A fixed rule such as Text ignores the arguments; the others
// pass on, combine or choose among their types.
JetType JetFunctionTable::resultType(const JetFunction& f, const std::vector<JetType>& arguments)
{
    // A missing argument reads as Unknown instead of running past the vector: Max without
    // arguments is Unknown, while Sum falls back to Number.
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
        // Pairs not turned into texts above, such as two of the same type or one with Null, are
        // left to the general rule.
        return commonJetType(a, b);
    };
    // Folds the types at first, first + step and so on into one, from left to right. Null is the
    // seed, standing for no value seen yet.
    auto commonFrom = [&](size_t first, size_t step, bool choice) {
        JetType t = JetType::Null;
        for (size_t i = first; i < arguments.size(); i += step)
            t = choice ? choiceOf(t, arguments[i]) : commonJetType(t, arguments[i]);
        // Tells two cases of Null apart: with no value argument at all the type is Unknown, but
        // Null remains when there were values and they came to Null. Choose with only its index
        // has size 1 and first 1, so it is Unknown.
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
        // Int and Fix keep a date a date. Currency is not kept, unlike under Round: it becomes
        // Number.
        return argument(0) == JetType::Date ? JetType::Date : JetType::Number;
    case R::Argument:
        return argument(0);
    case R::Sum:
        // A sum of Currency or Date keeps that type; anything else, Unknown included, becomes
        // Number.
        return argument(0) == JetType::Currency || argument(0) == JetType::Date ? argument(0)
                                                                                : JetType::Number;
    case R::Average:
        // Only a date keeps its type here: the average of Currency is Number although its sum is
        // Currency.
        return argument(0) == JetType::Date ? JetType::Date : JetType::Number;
    case R::Rounded:
        return argument(0) == JetType::Currency ? JetType::Currency : JetType::Number;
    case R::Arms:
        // The condition at index 0 has no part in the type. With other than three arguments the
        // arms cannot be told, so the type is Unknown.
        return arguments.size() == 3 ? choiceOf(arguments[1], arguments[2]) : JetType::Unknown;
    case R::Nz:
        // With no replacement given, only the first argument speaks: Text and Null give Text, Date
        // gives Date, and a number gives Unknown. With two arguments both are combined, so Nz of a
        // date and a number is Text.
        if (arguments.size() == 1)
            return argument(0) == JetType::Text || argument(0) == JetType::Null ? JetType::Text
                   : argument(0) == JetType::Date                               ? JetType::Date
                                                                                : JetType::Unknown;
        return commonFrom(0, 1, true);
    case R::Pairs:
        // The values stand at the odd places, after their conditions: of four arguments, 1 and 3
        // are combined and 0 and 2 skipped.
        return commonFrom(1, 2, true);
    case R::Choices:
        // Index 0 is the number that selects, so the values begin at 1 and follow one another.
        return commonFrom(1, 1, true);
    case R::Plus:
    case R::Minus:
    case R::Arithmetic:
        return arithmeticType(f.result, argument(0), argument(1));
    }
    // Every case above returns, so this is reached only by a rule without a case. The switch has
    // no default, which lets a compiler warn when a new rule is left out.
    return JetType::Unknown;
}

} // namespace db
