#include "platform/db/jet/SqliteFunctionSupport.h"

#include "platform/db/DbError.h"
#include "platform/db/Value.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <utility>

using namespace Qt::StringLiterals;

namespace db::jetsql {

// First, Last: the value of the first or the last row that reaches the aggregate, Null as well.
template <bool Last> void firstLastStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto** kept = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, sizeof(void*) + 1));
    if (!kept)
        return sqlite3_result_error_nomem(ctx);
    bool& seen = reinterpret_cast<bool*>(kept + 1)[0];
    if (seen && !Last)
        return;
    sqlite3_value* copy = sqlite3_value_dup(argv[0]);
    if (!copy)
        return sqlite3_result_error_nomem(ctx);
    sqlite3_value_free(*kept);
    *kept = copy;
    seen = true;
}

void firstLastFinal(sqlite3_context* ctx)
{
    auto** kept = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, 0));
    if (!kept || !*kept)
        return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, *kept);
    sqlite3_value_free(*kept);
    *kept = nullptr;
}

// mv_onerow: the value of a subquery taken as a value; Null of no row, refused past one row (the
// engine's own subquery would give its first).
void oneRowStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto** kept = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, sizeof(void*) + 1));
    if (!kept)
        return sqlite3_result_error_nomem(ctx);
    bool& seen = reinterpret_cast<bool*>(kept + 1)[0];
    if (seen)
        return resultError(ctx, u"子查询最多只能返回一条记录。"_s);
    *kept = sqlite3_value_dup(argv[0]);
    if (!*kept)
        return sqlite3_result_error_nomem(ctx);
    seen = true;
}

// StDev, StDevP, Var, VarP over the numbers that are not Null (running mean and squares).
struct Spread
{
    qint64 count;
    double mean;
    double squares;
};

void spreadStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* s = static_cast<Spread*>(sqlite3_aggregate_context(ctx, sizeof(Spread)));
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return;
    std::optional<double> v;
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        v = sqlite3_value_double(argv[0]);
    else
        v = parseNumberText(textArg(argv[0]));
    if (!v)
        return resultError(ctx, u"“"_s + textArg(argv[0]) + u"”不是数字。"_s);
    ++s->count;
    const double delta = *v - s->mean;
    s->mean += delta / double(s->count);
    s->squares += delta * (*v - s->mean);
}

template <bool Population, bool Root> void spreadFinal(sqlite3_context* ctx)
{
    const auto* s = static_cast<Spread*>(sqlite3_aggregate_context(ctx, 0));
    const qint64 n = s ? s->count : 0;
    if (n < (Population ? 1 : 2))
        return sqlite3_result_null(ctx);
    const double variance = std::max(0.0, s->squares / double(Population ? n : n - 1));
    sqlite3_result_double(ctx, Root ? std::sqrt(variance) : variance);
}

// Sum and Avg in an operator's statement: numbers added as the engine adds them (whole numbers
// exactly while they fit in 64 bits); a text that is a number counts as that number, a date as
// this file stores it as its day count, an empty text nothing; any other text is refused, as the
// old engine refused to add what is no number (the engine's own sum would count it as 0). Of
// dates alone the sum (the average) of their day counts is a date again, as the old engine gave
// it.
struct Total
{
    double sum;
    qint64 whole;
    qint64 count;
    qint64 dates;
    bool approximate;
    bool overflow;
};

void totalStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* t = static_cast<Total*>(sqlite3_aggregate_context(ctx, sizeof(Total)));
    if (!t)
        return sqlite3_result_error_nomem(ctx);
    // A text that reads as a number is taken as that number here.
    const int type = sqlite3_value_numeric_type(argv[0]);
    // Nz of a Null is the empty text here: nothing to add, as a Null is not.
    if (type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(argv[0]) == 0))
        return;
    if (type == SQLITE_INTEGER) {
        const qint64 n = sqlite3_value_int64(argv[0]);
        ++t->count;
        t->sum += double(n);
        if (!t->approximate && !t->overflow && __builtin_add_overflow(t->whole, n, &t->whole))
            t->approximate = t->overflow = true;
        return;
    }
    double value = 0;
    if (type == SQLITE_FLOAT) {
        value = sqlite3_value_double(argv[0]);
    } else {
        static const QRegularExpression stored(
            u"^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$"_s);
        const QString text = type == SQLITE_TEXT ? textArg(argv[0]) : QString();
        const std::optional<QDateTime> date =
            stored.match(text).hasMatch() ? jetDateText(text) : std::nullopt;
        if (!date)
            return resultError(ctx, u"标准表达式中数据类型不匹配。"_s);
        value = serialOf(*date);
        ++t->dates;
    }
    ++t->count;
    t->sum += value;
    t->approximate = true;
}

namespace {

// The date of a sum or an average of dates; false where the values were not dates alone.
bool dateResult(sqlite3_context* ctx, const Total& t, double days, const char16_t* function)
{
    if (t.dates != t.count)
        return false;
    if (const std::optional<QDateTime> date = serialDate(days))
        resultText(ctx, canonicalDateTime(*date));
    else
        resultError(ctx, QString::fromUtf16(function) + u"：数值超出日期的范围。"_s);
    return true;
}

} // namespace

void sumFinal(sqlite3_context* ctx)
{
    const auto* t = static_cast<Total*>(sqlite3_aggregate_context(ctx, 0));
    if (!t || t->count == 0)
        return sqlite3_result_null(ctx);
    if (dateResult(ctx, *t, t->sum, u"Sum"))
        return;
    if (t->overflow)
        return sqlite3_result_error(ctx, "integer overflow", -1);
    if (t->approximate)
        return sqlite3_result_double(ctx, t->sum);
    sqlite3_result_int64(ctx, t->whole);
}

void avgFinal(sqlite3_context* ctx)
{
    const auto* t = static_cast<Total*>(sqlite3_aggregate_context(ctx, 0));
    if (!t || t->count == 0)
        return sqlite3_result_null(ctx);
    if (dateResult(ctx, *t, t->sum / double(t->count), u"Avg"))
        return;
    sqlite3_result_double(ctx, t->sum / double(t->count));
}

// The forms the registration names.
template void firstLastStep<false>(sqlite3_context*, int, sqlite3_value**);
template void firstLastStep<true>(sqlite3_context*, int, sqlite3_value**);
template void spreadFinal<false, true>(sqlite3_context*);
template void spreadFinal<true, true>(sqlite3_context*);
template void spreadFinal<false, false>(sqlite3_context*);
template void spreadFinal<true, false>(sqlite3_context*);

} // namespace db::jetsql
