#include "platform/db/jet/SqliteFunctions.h"

#include "platform/db/DbError.h"
#include "platform/db/jet/SqliteFunctionSupport.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace db {

// A function of the old dialect as the connection registers it.
struct jetsql::FunctionDef
{
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

namespace {

using namespace jetsql;

const FunctionDef kFunctions[] = {
    {"year", 1, datePart<0>, true},
    {"month", 1, datePart<1>, true},
    {"day", 1, datePart<2>, true},
    {"hour", 1, datePart<3>, true},
    {"minute", 1, datePart<4>, true},
    {"second", 1, datePart<5>, true},
    {"weekday", 1, weekdayFunction, true},
    {"now", 0, nowFunction, false},
    {"date", 0, dateFunction, false},
    {"val", 1, valFunction, true},
    {"left", 2, leftFunction, true},
    {"right", 2, rightFunction, true},
    {"mid", 2, midFunction, true},
    {"mid", 3, midFunction, true},
    {"len", 1, lenFunction, true},
    {"int", 1, intFunction, true},
    {"fix", 1, fixFunction, true},
    {"cint", 1, convertWhole<0>, true},
    {"clng", 1, convertWhole<1>, true},
    {"cdbl", 1, convertDouble<false>, true},
    {"csng", 1, convertDouble<true>, true},
    {"cstr", 1, cstrFunction, true},
    {"str", 1, strFunction, true},
    {"nz", 1, nzFunction, true},
    {"nz", 2, nzFunction, true},
    {"ucase", 1, ucaseFunction, true},
    {"lcase", 1, lcaseFunction, true},
    {"format", 1, formatFunction, true},
    {"format", 2, formatFunction, true},
    {"mv_store", 4, storeFunction, true},
    {"regexp", 2, regexpFunction, true},
    {"mv_idiv", 2, wholeDivision<false>, true},
    {"mv_mod", 2, wholeDivision<true>, true},
    {"power", 2, powerFunction, true},
    {"mv_cat", 2, concatFunction, true},
    {"mv_plus", 3, plusFunction, true},
    {"dateadd", 3, dateAddFunction, true},
    {"datediff", 3, dateDiffFunction, true},
    {"datepart", 2, datePartFunction, true},
    {"dateserial", 3, dateSerialFunction, true},
    {"datevalue", 1, dateValueFunction, true},
    {"cdate", 1, cdateFunction, true},
    {"cvdate", 1, cdateFunction, true},
    {"isnull", 1, isNullFunction, true},
    {"sgn", 1, sgnFunction, true},
    {"partition", 4, partitionFunction, true},
    {"sqr", 1, sqrFunction, true},
    {"space", 1, spaceFunction, true},
    {"string", 2, stringFunction, true},
    {"asc", 1, ascFunction, true},
    {"chr", 1, chrFunction, true},
    {"instr", 2, inStrFunction, true},
    {"instr", 3, inStrFunction, true},
    {"instr", 4, inStrFunction, true},
    {"round", 1, roundFunction, true},
    {"round", 2, roundFunction, true},
    {"weekday", 2, weekdayFunction, true},
    {"datediff", 4, dateDiffFunction, true},
    {"datediff", 5, dateDiffFunction, true},
    {"datepart", 3, datePartFunction, true},
    {"datepart", 4, datePartFunction, true},
    {"format", 3, formatFunction, true},
    {"format", 4, formatFunction, true},
    {"time", 0, timeFunction, false},
    {"timeserial", 3, timeSerialFunction, true},
    {"timevalue", 1, timeValueFunction, true},
    {"cbyte", 1, convertWhole<2>, true},
    {"ccur", 1, ccurFunction, true},
    {"mv_roundcur", 1, roundCurrencyFunction, true},
    {"mv_roundcur", 2, roundCurrencyFunction, true},
    {"cbool", 1, cboolFunction, true},
    {"switch", -1, switchFunction, true},
    {"choose", -1, chooseFunction, true},
    {"isnumeric", 1, isNumericFunction, true},
    {"isdate", 1, isDateFunction, true},
    {"strcomp", 2, strCompFunction, true},
    {"strcomp", 3, strCompFunction, true},
    {"monthname", 1, monthNameFunction, true},
    {"monthname", 2, monthNameFunction, true},
    {"weekdayname", 1, weekdayNameFunction, true},
    {"weekdayname", 2, weekdayNameFunction, true},
    {"weekdayname", 3, weekdayNameFunction, true},
    {"log", 1, mathFunction<0>, true},
    {"exp", 1, mathFunction<1>, true},
    {"atn", 1, mathFunction<2>, true},
    {"cos", 1, mathFunction<3>, true},
    {"sin", 1, mathFunction<4>, true},
    {"tan", 1, mathFunction<5>, true},
    {"abs", 1, mathFunction<6>, true},
    {"hex", 1, radixFunction<16>, true},
    {"oct", 1, radixFunction<8>, true},
    {"ltrim", 1, trimFunction<true, false>, true},
    {"rtrim", 1, trimFunction<false, true>, true},
    {"trim", 1, trimFunction<true, true>, true},
    {"strreverse", 1, strReverseFunction, true},
    {"strconv", 2, strConvFunction, true},
    {"strconv", 3, strConvFunction, true},
    {"instrrev", 2, inStrRevFunction, true},
    {"instrrev", 3, inStrRevFunction, true},
    {"instrrev", 4, inStrRevFunction, true},
    {"formatnumber", 1, formatAmountFunction<0>, true},
    {"formatnumber", 2, formatAmountFunction<0>, true},
    {"formatnumber", 3, formatAmountFunction<0>, true},
    {"formatnumber", 4, formatAmountFunction<0>, true},
    {"formatnumber", 5, formatAmountFunction<0>, true},
    {"formatcurrency", 1, formatAmountFunction<1>, true},
    {"formatcurrency", 2, formatAmountFunction<1>, true},
    {"formatcurrency", 3, formatAmountFunction<1>, true},
    {"formatcurrency", 4, formatAmountFunction<1>, true},
    {"formatcurrency", 5, formatAmountFunction<1>, true},
    {"formatpercent", 1, formatAmountFunction<2>, true},
    {"formatpercent", 2, formatAmountFunction<2>, true},
    {"formatpercent", 3, formatAmountFunction<2>, true},
    {"formatpercent", 4, formatAmountFunction<2>, true},
    {"formatpercent", 5, formatAmountFunction<2>, true},
    {"formatdatetime", 1, formatDateTimeFunction, true},
    {"formatdatetime", 2, formatDateTimeFunction, true},
    {"mv_divisor", 1, divisorFunction, true},
    // In place of the engine's own replace, which tells letter case apart and takes no start,
    // count or compare.
    {"replace", 3, replaceFunction, true},
    {"replace", 4, replaceFunction, true},
    {"replace", 5, replaceFunction, true},
    {"replace", 6, replaceFunction, true},
};

struct AggregateDef
{
    const char* name;
    void (*step)(sqlite3_context*, int, sqlite3_value**);
    void (*final)(sqlite3_context*);
};

// The old engine's aggregates of one argument; First and Last take the rows in the order they
// reach the aggregate (table order for a plain scan).
const AggregateDef kAggregates[] = {
    {"first", firstLastStep<false>, firstLastFinal},
    {"last", firstLastStep<true>, firstLastFinal},
    {"stdev", spreadStep, spreadFinal<false, true>},
    {"stdevp", spreadStep, spreadFinal<true, true>},
    {"var", spreadStep, spreadFinal<false, false>},
    {"varp", spreadStep, spreadFinal<true, false>},
    {"mv_onerow", oneRowStep, firstLastFinal},
};

// What an operator's connection adds up in place of the engine's own Sum and Avg.
const AggregateDef kReaderAggregates[] = {
    {"sum", totalStep, sumFinal},
    {"avg", totalStep, avgFinal},
};

// The steps of the aggregates, guarded as the calls are.
void guardedStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept
{
    const auto* a = static_cast<const AggregateDef*>(sqlite3_user_data(ctx));
    try {
        a->step(ctx, argc, argv);
    } catch (...) {
        sqlite3_result_error_nomem(ctx);
    }
}

const FunctionDef kConversionFunctions[] = {
    {"mv_daynumber", 1, dayNumberFunction, true},
    {"mv_divisor", 2, dividendDivisorFunction, true},
};

// What an operator's connection calls in place of the engine's own functions of these names.
const FunctionDef kReaderFunctions[] = {
    {"like", 2, likeFunction, true},     {"like", 3, likeFunction, true},
    {"trim", 2, trimSetFunction, true},  {"ltrim", 2, trimSetFunction, true},
    {"rtrim", 2, trimSetFunction, true}, {"format", -1, formatBeyondFunction, true},
};

// Every call goes through here: nothing a function throws (memory running out inside a text's
// conversion) may cross the engine's own frames, which were not made to pass it on.
void guardedCall(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept
{
    const auto* r = static_cast<const Registration*>(sqlite3_user_data(ctx));
    // On a reader every call looks at the statement's clock first: the engine's progress handler
    // counts its own steps, and a row of many calls makes few of them.
    if (r->clock.expired && r->clock.expired(r->clock.arg) != 0) {
        sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
        return;
    }
    try {
        r->def->fn(ctx, argc, argv);
    } catch (const PastDeadline&) {
        // The connection tells it as the end of the statement at its limit.
        sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const DbError& e) {
        try {
            resultError(ctx, e.description());
        } catch (...) {
            sqlite3_result_error_nomem(ctx);
        }
    } catch (...) {
        sqlite3_result_error(ctx, "函数执行失败。", -1);
    }
}

} // namespace

namespace {

template <size_t N>
void registerFunctions(sqlite3* db, const FunctionDef (&functions)[N], StatementClock clock)
{
    // None has a side effect: a view, trigger or default of the file may call each of them.
    for (const FunctionDef& f : functions) {
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        // The engine lets the registration go with the connection (or at once, when it fails).
        int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, new Registration{&f, clock},
                                            guardedCall, nullptr, nullptr,
                                            [](void* p) { delete static_cast<Registration*>(p); });
        if (rc != SQLITE_OK)
            throw DbError(u"无法登记数据库函数 "_s + QString::fromLatin1(f.name));
    }
}

template <size_t N> void registerAggregates(sqlite3* db, const AggregateDef (&aggregates)[N])
{
    for (const AggregateDef& a : aggregates) {
        const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC;
        if (sqlite3_create_function_v2(db, a.name, 1, flags, const_cast<AggregateDef*>(&a), nullptr,
                                       guardedStep, a.final, nullptr) != SQLITE_OK)
            throw DbError(u"无法登记数据库函数 "_s + QString::fromLatin1(a.name));
    }
}

} // namespace

void registerJetFunctions(sqlite3* db, StatementClock clock)
{
    registerFunctions(db, kFunctions, clock);
    registerFunctions(db, kConversionFunctions, clock);
    registerAggregates(db, kAggregates);
}

void registerReaderFunctions(sqlite3* db, StatementClock clock)
{
    registerFunctions(db, kReaderFunctions, clock);
    registerAggregates(db, kReaderAggregates);
}

std::vector<std::pair<const char*, int>> jetFunctionSignatures()
{
    std::vector<std::pair<const char*, int>> signatures;
    for (const FunctionDef& f : kFunctions)
        signatures.emplace_back(f.name, f.args);
    for (const FunctionDef& f : kConversionFunctions)
        signatures.emplace_back(f.name, f.args);
    for (const AggregateDef& a : kAggregates)
        signatures.emplace_back(a.name, 1);
    return signatures;
}

bool isJetFunction(const char* name)
{
    return std::any_of(std::begin(kFunctions), std::end(kFunctions),
                       [name](const FunctionDef& f) { return std::strcmp(f.name, name) == 0; }) ||
           std::any_of(std::begin(kConversionFunctions), std::end(kConversionFunctions),
                       [name](const FunctionDef& f) { return std::strcmp(f.name, name) == 0; }) ||
           std::any_of(std::begin(kAggregates), std::end(kAggregates),
                       [name](const AggregateDef& a) { return std::strcmp(a.name, name) == 0; });
}

} // namespace db
