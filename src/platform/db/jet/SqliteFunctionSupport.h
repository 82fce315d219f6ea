#pragma once

// What the files of the old dialect's functions on the local file share: the helpers that read
// their arguments and write their results, and each function the registration names.

#include "platform/db/jet/SqliteStatementClock.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>
#include <sqlite3.h>

namespace db::jetsql {

struct FunctionDef;

// What a call finds as its user data: its definition and the clock of its connection.
struct Registration
{
    const FunctionDef* def;
    StatementClock clock;
};

// Thrown inside a call whose statement ran past its end: the call fails as the progress handler
// ends a statement.
struct PastDeadline
{
};

// The statement's clock, looked at every so many steps of a long call (about a millisecond's).
class StepClock
{
public:
    explicit StepClock(sqlite3_context* ctx)
        : m_clock(static_cast<const Registration*>(sqlite3_user_data(ctx))->clock)
    {
    }
    void step(qint64 steps = 1)
    {
        m_steps += steps;
        if (m_steps < kStepsPerLook)
            return;
        m_steps = 0;
        if (m_clock.expired && m_clock.expired(m_clock.arg) != 0)
            throw PastDeadline();
    }

private:
    static constexpr qint64 kStepsPerLook = qint64(1) << 20;
    StatementClock m_clock;
    qint64 m_steps = 0;
};

// Arguments and results: a value as the old engine read it (a text, a number, a date), a result
// or the statement's error.
QString jetNumberText(double value);
QString textArg(sqlite3_value* v);
void resultText(sqlite3_context* ctx, const QString& text);
void resultError(sqlite3_context* ctx, const QString& message);
bool anyNull(int argc, sqlite3_value** argv);
QDate dayZero();
std::optional<QDateTime> serialDate(double v);
double serialOf(const QDateTime& dt);
std::optional<QDateTime> jetDateText(const QString& text);
qint64 valueCap(sqlite3_context* ctx);
void resultTooLong(sqlite3_context* ctx, const QString& function);
void resultCappedText(sqlite3_context* ctx, const QString& text, const QString& function);
QString outOfRangeText();
std::optional<qint64> wholeNumber(double v);
void resultWhole(sqlite3_context* ctx, double v);
int countArg(sqlite3_value* v);
bool isStorableDate(const QDateTime& dt);
std::optional<QDateTime> requireDate(sqlite3_context* ctx, sqlite3_value* v, const char* function);
std::optional<double> numberOfText(const QString& text);
std::optional<double> numberArg(sqlite3_context* ctx, sqlite3_value* v, const char* function);
bool truthOf(sqlite3_value* v);

// Texts: Left, Mid, InStr, Replace, Trim, StrConv, "&", Like, ...
void leftFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void rightFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void midFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void lenFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void ucaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void lcaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void spaceFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void stringFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void ascFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void chrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void inStrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void replaceFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void concatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void strCompFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
template <bool Start, bool End>
void trimFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void strConvFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void strReverseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void inStrRevFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void regexpFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void trimSetFunction(sqlite3_context* ctx, int, sqlite3_value**);

// Numbers: Val, the conversions (CInt, CCur, ...), Round, "+" and "-", "\" and Mod, Hex, Oct, ...
void valFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void intFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fixFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void cstrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void strFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void sgnFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void partitionFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void sqrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void roundFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
template <bool Remainder> void wholeDivision(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void powerFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void plusFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
template <int Kind> void convertWhole(sqlite3_context* ctx, int argc, sqlite3_value** argv);
template <bool Single> void convertDouble(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void ccurFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void roundCurrencyFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void cboolFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
template <int Kind> void mathFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
template <int Base> void radixFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void quotientFunction(sqlite3_context* ctx, int, sqlite3_value** argv);
void dayNumberFunction(sqlite3_context* ctx, int, sqlite3_value** argv);

// Dates: their parts, DateAdd, DateDiff, DateSerial, CDate, the names of months and days, ...
template <int Part> void datePart(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void nowFunction(sqlite3_context* ctx, int, sqlite3_value**);
void dateFunction(sqlite3_context* ctx, int, sqlite3_value**);
// The names of the days, Sunday first, in full and short.
extern const char16_t* const kDayNames[7];
extern const char16_t* const kShortDayNames[7];
QString monthName(int month, bool abbreviated);
int weekdayOf(const QDate& d, int firstDay = 1);
int weekOfYear(const QDate& d, int firstDay = 1, int firstWeek = 1);
QString twoDigits(int v);
QString shortDate(const QDate& d);
QString longDate(const QDate& d);
QString longTime(const QTime& t);
QString generalDate(const QDateTime& dt);
void dateAddFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
bool weekArgs(sqlite3_context* ctx, int argc, sqlite3_value** argv, int from, int& firstDay,
              int& firstWeek, const char* function);
void dateDiffFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void datePartFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void dateSerialFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void cdateFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void dateValueFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void monthNameFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void weekdayNameFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void weekdayFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void timeFunction(sqlite3_context* ctx, int, sqlite3_value**);
void timeSerialFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void timeValueFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);

// Format and the Format... functions.
void formatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
template <int Kind> void formatAmountFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void formatDateTimeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void formatBeyondFunction(sqlite3_context* ctx, int, sqlite3_value**);

// The aggregates First, Last, StDev, StDevP, Var and VarP; Sum and Avg of an operator's statement.
template <bool Last> void firstLastStep(sqlite3_context* ctx, int, sqlite3_value** argv);
void firstLastFinal(sqlite3_context* ctx);
void oneRowStep(sqlite3_context* ctx, int, sqlite3_value** argv);
void spreadStep(sqlite3_context* ctx, int, sqlite3_value** argv);
template <bool Population, bool Root> void spreadFinal(sqlite3_context* ctx);
void totalStep(sqlite3_context* ctx, int, sqlite3_value** argv);
void sumFinal(sqlite3_context* ctx);
void avgFinal(sqlite3_context* ctx);

// Functions of a value of any kind: Nz, IsNull, IsNumeric, IsDate, Switch, Choose; mv_store.
void nzFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void isNullFunction(sqlite3_context* ctx, int, sqlite3_value** argv);
void switchFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void chooseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void isNumericFunction(sqlite3_context* ctx, int, sqlite3_value** argv);
void isDateFunction(sqlite3_context* ctx, int, sqlite3_value** argv);
void storeFunction(sqlite3_context* ctx, int, sqlite3_value** argv);

} // namespace db::jetsql
