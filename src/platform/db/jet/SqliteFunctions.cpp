#include "platform/db/jet/SqliteFunctions.h"

#include "platform/db/DbError.h"
#include "platform/db/jet/JetFunctionTable.h"
#include "platform/db/jet/SqliteFunctionSupport.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <sqlite3.h>
#include <vector>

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

// The old dialect's functions as the local file computes them: one implementation each, found
// by the function table's name; the table's argument forms are the counts registered.
struct Implementation
{
    const char* name;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

const Implementation kImplementations[] = {
    {"year", datePart<0>, true},
    {"month", datePart<1>, true},
    {"day", datePart<2>, true},
    {"hour", datePart<3>, true},
    {"minute", datePart<4>, true},
    {"second", datePart<5>, true},
    {"weekday", weekdayFunction, true},
    {"now", nowFunction, false},
    {"date", dateFunction, false},
    {"val", valFunction, true},
    {"left", leftFunction, true},
    {"right", rightFunction, true},
    {"mid", midFunction, true},
    {"len", lenFunction, true},
    {"int", intFunction, true},
    {"fix", fixFunction, true},
    {"cint", convertWhole<0>, true},
    {"clng", convertWhole<1>, true},
    {"cdbl", convertDouble<false>, true},
    {"csng", convertDouble<true>, true},
    {"cstr", cstrFunction, true},
    {"str", strFunction, true},
    {"nz", nzFunction, true},
    {"ucase", ucaseFunction, true},
    {"lcase", lcaseFunction, true},
    {"format", formatFunction, true},
    {"dateadd", dateAddFunction, true},
    {"datediff", dateDiffFunction, true},
    {"datepart", datePartFunction, true},
    {"dateserial", dateSerialFunction, true},
    {"datevalue", dateValueFunction, true},
    {"cdate", cdateFunction, true},
    {"cvdate", cdateFunction, true},
    {"isnull", isNullFunction, true},
    {"sgn", sgnFunction, true},
    {"partition", partitionFunction, true},
    {"sqr", sqrFunction, true},
    {"space", spaceFunction, true},
    {"string", stringFunction, true},
    {"asc", ascFunction, true},
    {"chr", chrFunction, true},
    {"instr", inStrFunction, true},
    {"round", roundFunction, true},
    {"time", timeFunction, false},
    {"timeserial", timeSerialFunction, true},
    {"timevalue", timeValueFunction, true},
    {"cbyte", convertWhole<2>, true},
    {"ccur", ccurFunction, true},
    {"cbool", cboolFunction, true},
    {"switch", switchFunction, true},
    {"choose", chooseFunction, true},
    {"isnumeric", isNumericFunction, true},
    {"isdate", isDateFunction, true},
    {"strcomp", strCompFunction, true},
    {"monthname", monthNameFunction, true},
    {"weekdayname", weekdayNameFunction, true},
    {"log", mathFunction<0>, true},
    {"exp", mathFunction<1>, true},
    {"atn", mathFunction<2>, true},
    {"cos", mathFunction<3>, true},
    {"sin", mathFunction<4>, true},
    {"tan", mathFunction<5>, true},
    {"abs", mathFunction<6>, true},
    {"hex", radixFunction<16>, true},
    {"oct", radixFunction<8>, true},
    {"ltrim", trimFunction<true, false>, true},
    {"rtrim", trimFunction<false, true>, true},
    {"trim", trimFunction<true, true>, true},
    {"strreverse", strReverseFunction, true},
    {"strconv", strConvFunction, true},
    {"instrrev", inStrRevFunction, true},
    {"formatnumber", formatAmountFunction<0>, true},
    {"formatcurrency", formatAmountFunction<1>, true},
    {"formatpercent", formatAmountFunction<2>, true},
    {"formatdatetime", formatDateTimeFunction, true},
    // In place of the engine's own replace, which tells letter case apart and takes no start,
    // count or compare.
    {"replace", replaceFunction, true},
};

// The functions the translation writes itself: the operators, the stored values, the patterns.
const FunctionDef kOwnFunctions[] = {
    {"mv_store", 4, storeFunction, true},
    {"regexp", 2, regexpFunction, true},
    {"mv_idiv", 2, wholeDivision<false>, true},
    {"mv_mod", 2, wholeDivision<true>, true},
    {"power", 2, powerFunction, true},
    {"mv_cat", 2, concatFunction, true},
    {"mv_plus", 3, plusFunction, true},
    {"mv_roundcur", 1, roundCurrencyFunction, true},
    {"mv_roundcur", 2, roundCurrencyFunction, true},
    {"mv_quotient", 2, quotientFunction, true},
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

// Each function of the dialect in each argument count its declaration takes, then the
// translation's own.
const std::vector<FunctionDef>& jetDefinitions()
{
    static const std::vector<FunctionDef> definitions = [] {
        std::vector<FunctionDef> made;
        for (const Implementation& i : kImplementations) {
            const JetFunction* f = JetFunctionTable::function(QString::fromLatin1(i.name));
            Q_ASSERT(f);
            if (f->forms.most < 0) {
                made.push_back({i.name, -1, i.fn, i.deterministic});
                continue;
            }
            for (int n = f->forms.least; n <= f->forms.most; ++n)
                made.push_back({i.name, n, i.fn, i.deterministic});
        }
        made.insert(made.end(), std::begin(kOwnFunctions), std::end(kOwnFunctions));
        return made;
    }();
    return definitions;
}

template <typename Functions>
void registerFunctions(sqlite3* db, const Functions& functions, StatementClock clock)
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
    registerFunctions(db, jetDefinitions(), clock);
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
    for (const FunctionDef& f : jetDefinitions())
        signatures.emplace_back(f.name, f.args);
    for (const FunctionDef& f : kConversionFunctions)
        signatures.emplace_back(f.name, f.args);
    for (const AggregateDef& a : kAggregates)
        signatures.emplace_back(a.name, 1);
    return signatures;
}

bool isJetFunction(const char* name)
{
    const std::vector<FunctionDef>& functions = jetDefinitions();
    return std::any_of(functions.begin(), functions.end(),
                       [name](const FunctionDef& f) { return std::strcmp(f.name, name) == 0; }) ||
           std::any_of(std::begin(kConversionFunctions), std::end(kConversionFunctions),
                       [name](const FunctionDef& f) { return std::strcmp(f.name, name) == 0; }) ||
           std::any_of(std::begin(kAggregates), std::end(kAggregates),
                       [name](const AggregateDef& a) { return std::strcmp(a.name, name) == 0; });
}

} // namespace db
