#pragma once

// The definitions of the old dialect's functions on the server, by family. Each returns its
// statements in the order they are run: a function in SQL is checked against the functions it
// calls when it is made, so a definition comes after those it calls.

#include <QString>
#include <QStringList>
#include <cstddef>

namespace db {
struct JetFunction;
}

namespace db::pgjet {

// Statements written in the code, one a string.
template <size_t N> QStringList definitionList(const char* const (&sql)[N])
{
    QStringList definitions;
    for (const char* s : sql)
        definitions << QString::fromUtf8(s);
    return definitions;
}

// PgJetTextFunctions: texts
QStringList characterDefinitions();   // Space, String, Asc, Chr, InStr.
QStringList trimCompareDefinitions(); // LTrim, RTrim, Trim, StrReverse, InStrRev, StrComp.
QStringList textOfOtherDefinitions(); // The trims given a second argument.
QStringList searchJoinDefinitions();  // Replace and "&".
QStringList strConvDefinitions();     // StrConv.

// PgJetNumberFunctions: numbers
QStringList signDefinitions();           // Sgn, Sqr.
QStringList arithmeticDefinitions();     // "\", Mod, "+" and "-", Round.
QStringList conversionDefinitions();     // CInt, CLng, CDbl, CSng, CCur, CByte, CBool.
QStringList mathDefinitions();           // Log, Exp, Atn, Cos, Sin, Tan, Abs, "^", Hex, Oct.
QStringList dateArithmeticDefinitions(); // Day counts, and "+", "-", "\" and Mod of dates.
QStringList dayNumberDefinitions();      // A date where a number is taken.

// PgJetDateFunctions: dates
QStringList dateDefinitions();     // CDate, DateValue, the parts of a date, DateAdd, DateDiff,
                                   // DatePart, DateSerial.
QStringList dayCountDefinitions(); // CDate and CVDate of a day count.
QStringList nameTimeDefinitions(); // MonthName, WeekdayName, Time, TimeSerial, TimeValue.
QStringList weekDefinitions();     // Weekday of a text, the weeks of DatePart and DateDiff.

// PgJetFormatFunctions: Format and its kin
QStringList patternDefinitions(); // Numbers and dates by the old engine's patterns.
QStringList
formatDefinitions(); // Format, FormatNumber, FormatCurrency, FormatPercent, FormatDateTime.

// PgJetAggregates: the aggregates
QStringList aggregateDefinitions(); // First, Last, Min and Max of Yes/No, StDev, StDevP, Var, VarP,
                                    // Sum and Avg of texts and of dates.

// PgJetValueFunctions: values of any kind
QStringList isNullDefinitions();        // IsNull.
QStringList storeDefinitions();         // What a statement writes into a column.
QStringList choiceDefinitions();        // IIf and Nz of mixed kinds.
QStringList valueTestDefinitions();     // IsNumeric, IsDate, Choose.
QStringList argumentCountDefinitions(); // Choose and Switch given no pair.
QStringList textChoiceDefinitions();    // IIf and Nz of two texts.
QStringList switchDefinitions();        // Switch of pairs, and of a condition more.

// PgJetTakerForms: the forms made from the function table's rows
// The name of f's implementation in the support schema (small letters, unquoted).
QString serverFunctionName(const JetFunction& f);
// The forms of f written by hand that its row names, each as "name(type, type)".
QStringList serverWrittenForms(const JetFunction& f);
// Each function given other types than its written forms take at the places its row marks:
// the argument converted, then the written form called. written: the definitions made before.
QStringList takerForms(const QStringList& written);

} // namespace db::pgjet
