/*
 * Sums purchase and sales documents into income and expense per day of the year, and turns such
 * figures into chart coordinates and labels. ComputeDailyCash calls SumByDay once per document
 * table, and each call reads two grouped queries into arrays indexed by DayOfYear. The two results
 * are then merged crosswise: a negative purchase counts as income, a negative sale as expense. The
 * geometry and text functions work on their arguments alone and keep no state.
 */
#include "queries/rules/DailyCash.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Sums of one amount column grouped by the documents' moment, positive and other amounts apart.
// A document without a date cannot be placed on a day and is left out.
struct CDaySums
{
    std::array<double, 366> positive{};
    std::array<double, 366> rest{}; // minus the sum of the amounts <= 0
    std::array<bool, 366> present{};
};

CDaySums SumByDay(db::Connection& connection, const QString& table, const QString& dateField,
                  const QString& amountField)
{
    CDaySums sums;
    const QString select = u"SELECT "_s + dateField + u", SUM("_s + amountField +
                           u"), COUNT(*) FROM "_s + table + u" WHERE "_s + dateField +
                           u" IS NOT NULL AND "_s;
    // Groups by the full date value, so one day of the year can come back in several rows (other
    // years, other times of day); the loop below adds them up.
    const QString group = u" GROUP BY "_s + dateField;
    const struct
    {
        QString condition;
        bool positive;
    } parts[] = {
        {amountField + u" > 0"_s, true},
        {u"("_s + amountField + u" <= 0 OR "_s + amountField + u" IS NULL)"_s, false},
    };
    for (const auto& part : parts) {
        db::Recordset rs(connection, select + part.condition + group);
        for (; !rs.isEOF(); rs.moveNext()) {
            const QDate date = rs.value(0).toDateTime().date();
            if (!date.isValid())
                continue;
            const int d = DayOfYear(date);
            if (part.positive)
                sums.positive[d] += rs.value(1).toDouble();
            else
                sums.rest[d] -= rs.value(1).toDouble();
            sums.present[d] = true;
        }
    }
    return sums;
}

} // namespace

int DayOfYear(const QDate& date)
{
    return date.dayOfYear() - 1;
}

CDailyCash ComputeDailyCash(db::Connection& connection)
{
    CDailyCash cash;
    const CDaySums purchases = SumByDay(connection, u"进货单"_s, u"进货日期"_s, u"应付金额"_s);
    const CDaySums sales = SumByDay(connection, u"销货单"_s, u"销货日期"_s, u"应收金额"_s);
    for (int d = 0; d < 366; ++d) {
        cash.expense[d] = purchases.positive[d];
        cash.income[d] = purchases.rest[d];
        // Taken before the next loop adds sales.rest, so expense[d] can end up above maxExpense.
        cash.maxExpense = qMax(cash.maxExpense, cash.expense[d]);
    }
    for (int d = 0; d < 366; ++d) {
        cash.income[d] += sales.positive[d];
        cash.expense[d] += sales.rest[d];
        if (sales.present[d])
            cash.maxIncome = qMax(cash.maxIncome, cash.income[d]);
    }
    for (int d = 0; d < 366; ++d)
        cash.cashTotal += cash.income[d] - cash.expense[d];
    return cash;
}

db::Recordset OpenDayLines(db::Connection& connection, const QString& table, const QDate& day)
{
    return db::Recordset(connection, u"SELECT * FROM "_s + table + u" WHERE 日期=?"_s, {day});
}

bool IsHiddenLineField(int field)
{
    switch (field) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 13:
    case 14:
        return true;
    default:
        return false;
    }
}

int ExpenseY(int h, double expense, double scale)
{
    // Expense lies below the middle line: h 200, expense 50 and scale 100 give (200 + 100) / 2 =
    // 150, where IncomeY gives 50.
    return (h + int(std::trunc(h * expense / scale))) / 2;
}

int IncomeY(int h, double income, double scale)
{
    return (h - int(std::trunc(h * income / scale))) / 2;
}

int MonthX(int year, int month)
{
    // The year matters from March on: 1 March is at 118 in 2023 and at 120 in 2024.
    return 2 * DayOfYear(QDate(year, month, 1));
}

QString DayCashText(double income, double expense)
{
    return QString::asprintf("(现金)%.2f-%.2f=%.2f元", income, expense, income - expense);
}

QString YuanText(double value)
{
    return QString::asprintf("%.2f元", value);
}
