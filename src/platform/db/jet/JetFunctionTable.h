#pragma once

#include "platform/db/jet/JetType.h"

#include <QStringView>

#include <vector>

struct sqlite3_context;
struct sqlite3_value;

namespace db {

// What a function or an operator takes an argument as. A value of another type is converted to
// it as the old engine converted it: a date taken as a number is its day number, a date taken as
// a text the text the old engine shows of it, a value taken as a condition true unless 0 or Null.
enum class JetParam {
    Any,       // taken as it comes (the function looks at its type itself)
    Text,      // a text
    Number,    // a number (Currency too)
    Date,      // a date; a text or a number is read as one by the function
    Condition, // a condition
};

// What a function or an operator gives: a fixed type or a rule over its arguments' types.
enum class JetResult {
    Text,
    Number,
    Currency,
    Date,
    Boolean,
    Whole,    // Int, Fix: a date stays a date (without its time), all else a number
    Argument, // Max, Min, First, Last: its argument's type
    Sum,      // a sum of Currency is Currency, of dates a date (of their day counts), else a number
    Average,  // a number, of dates a date
    Rounded,  // Round: Currency stays Currency, all else a number
    Arms,     // IIf: the type its two values have in common
    Nz,       // its value, or "" for a Null where no second value is given
    Pairs,    // Switch: the common type of the value of each pair
    Choices,  // Choose: the common type of every value after the index
    Plus,     // "+": a date moved by days (or by a time of day), two texts joined, else a number
    Minus,    // "-": the days between two dates, a date moved back by days, else a number
    Arithmetic, // "*", "/", "\", Mod, "^": a number; Null where a Null is taken
};

// Whether a Null argument makes the result Null without anything being computed.
enum class JetNulls {
    Propagate, // Null in, Null out
    Absorb,    // the function looks at a Null itself (Nz, IsNull, IIf's arms, "&", ...)
};

// The counts of arguments a function is called with: least to most, most -1 for any number.
struct JetForms
{
    int least;
    int most;
};

// How the server holds a function of the dialect, in its support schema.
struct JetServerForms
{
    // The forms of its implementation written by hand that more forms are made from, each its
    // parameters as letters (t a text, n a number, d a date), separated by blanks: "Tn Tnn". A
    // capital letter marks a place where the function is also made for the other types, the
    // argument converted before the written form is called: a number or a date given for a text
    // is its text, a text given for a number the number it reads as, a text or a day count given
    // for a date the date it reads as (else the function's error, which names it). What a made
    // form returns, its defaults and whether a Null gives Null at once are the written form's.
    // Empty: none is made.
    const char16_t* forms = u"";
    // The name its implementation goes by where that is not the function's own ("mv_replace");
    // "" where the server's own function of that name is called (Count, Sum, ...).
    const char* name = nullptr;
};

// A function's one implementation on the local file, as the engine calls it.
using JetLocalCall = void (*)(sqlite3_context*, int, sqlite3_value**);

// One function of the dialect, or one operator, as the old engine declared it. Each engine's
// registration of it is made from this declaration (its name and its argument forms) and that
// engine's one implementation, which the row names.
struct JetFunction
{
    // As the old engine spelled it (its errors name it so); looked up in any letter case.
    const char16_t* name;
    JetResult result;
    // The parameters, one letter each: t text, n number, d date, c condition, a any; the letters
    // after a "+" repeat for as many more arguments as are given (Switch: "+ca", Choose: "n+a").
    const char16_t* params;
    JetForms forms;
    JetNulls nulls;
    // Its implementation on the local file, registered by its name (in small letters) for each
    // count of arguments; none for the engine's own (Count, IIf, ...) and the aggregates, which
    // the local file registers with their steps.
    JetLocalCall local = nullptr;
    JetServerForms server = {};
    // An aggregate that takes the first or the last of its rows: in the order of the table the
    // rows come from, as the old engine read them.
    bool inTableOrder = false;
    // A test of nothing but whether its argument is Null (IsNull).
    bool testsNull = false;

    // What the k-th argument is taken as (Any past the declared ones).
    JetParam param(int k) const;
    // Whether the function's value is a text compared without regard to case, as every text of
    // the old engine: the text functions and those whose value the row decides.
    bool givesCaselessValue() const;
    // Whether it chooses one of its values by a condition or an index (IIf, Switch, Choose, Nz).
    bool choosesValue() const;
};

// The dialect's functions and operators, each declared once.
class JetFunctionTable
{
public:
    // The function of that name (any letter case); nullptr for a name the dialect does not know.
    static const JetFunction* function(QStringView name);
    // Every function of the dialect (not the operators), in the order they are declared.
    static std::vector<const JetFunction*> functions();
    // The operator of that spelling ("&", "+", "*", "Mod", "=", "Like", ...); nullptr if none.
    static const JetFunction* operatorOf(QStringView spelling);
    // The type of a call of f with arguments of these types.
    static JetType resultType(const JetFunction& f, const std::vector<JetType>& arguments);
};

} // namespace db
