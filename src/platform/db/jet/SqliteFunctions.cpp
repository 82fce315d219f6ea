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
    // Sum and Avg of an operator's statement on any connection (the administrator's too).
    {"mv_sum", totalStep, sumFinal},
    {"mv_avg", totalStep, avgFinal},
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

// Each function of the dialect the local file implements, in each argument count its row
// allows, then the translation's own. The clock's functions (of no arguments) give another value
// at each call.
const std::vector<FunctionDef>& jetDefinitions()
{
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> made;
        for (const JetFunction* f : JetFunctionTable::functions())
            made.push_back(QString::fromUtf16(f->name).toLower().toLatin1());
        return made;
    }();
    static const std::vector<FunctionDef> definitions = [] {
        std::vector<FunctionDef> made;
        const std::vector<const JetFunction*> functions = JetFunctionTable::functions();
        for (size_t i = 0; i < functions.size(); ++i) {
            const JetFunction& f = *functions[i];
            if (!f.local)
                continue;
            const char* name = names[i].constData();
            const bool deterministic = f.forms.most != 0;
            if (f.forms.most < 0) {
                made.push_back({name, -1, f.local, deterministic});
                continue;
            }
            for (int n = f.forms.least; n <= f.forms.most; ++n)
                made.push_back({name, n, f.local, deterministic});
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

// A character of a UTF-8 text at z (below end), read as the engine reads it; z moves past it.
char32_t nextCharacter(const unsigned char*& z, const unsigned char* end)
{
    char32_t c = *z++;
    if (c < 0xc0)
        return c;
    const int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : 1;
    c &= 0x3f >> more;
    for (int i = 0; i < more && z < end && (*z & 0xc0) == 0x80; ++i)
        c = (c << 6) | (*z++ & 0x3f);
    return c;
}

// NOCASE, which every text column declares: texts compared by their characters each in small
// letters, every letter's (the engine's own folds A-Z alone), in the order of the characters'
// codes, as the server compares its caseless texts.
int caselessCompare(void*, int n1, const void* s1, int n2, const void* s2)
{
    auto* a = static_cast<const unsigned char*>(s1);
    auto* b = static_cast<const unsigned char*>(s2);
    const unsigned char* endA = a + n1;
    const unsigned char* endB = b + n2;
    while (a < endA && b < endB) {
        char32_t x = *a, y = *b;
        if (x < 0x80 && y < 0x80) {
            ++a;
            ++b;
            x = x >= u'A' && x <= u'Z' ? x + 32 : x;
            y = y >= u'A' && y <= u'Z' ? y + 32 : y;
        } else {
            x = QChar::toLower(nextCharacter(a, endA));
            y = QChar::toLower(nextCharacter(b, endB));
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a < endA ? 1 : b < endB ? -1 : 0;
}

} // namespace

void registerJetFunctions(sqlite3* db, StatementClock clock)
{
    if (sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, caselessCompare, nullptr) !=
        SQLITE_OK)
        throw DbError(u"无法登记文字的比较规则 NOCASE"_s);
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
