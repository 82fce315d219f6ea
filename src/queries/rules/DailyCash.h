#pragma once

#include <QDate>
#include <QString>
#include <QVector>

#include <array>

namespace db {
class Connection;
class Recordset;
} // namespace db

// Money received and paid per day of the year (index 0 = 1 January, 365 = 31 December of a leap
// year). Documents of every year count: those falling on the same day of the year add up.
struct CDailyCash
{
    std::array<double, 366> income{};
    std::array<double, 366> expense{};
    // Each maximum follows its own documents only: the purchases set the expense maximum, the
    // sales the income maximum (over the days holding a sale).
    double maxIncome = 0;
    double maxExpense = 0;
    double cashTotal = 0; // sum over the days of income minus expense

    double Scale() const { return qMax(maxIncome, maxExpense); }
};

// Whole days since 1 January of the date's own year: 1 January is 0.
int DayOfYear(const QDate& date);

// The year's cash from 进货单 (应付金额 > 0 paid, otherwise received back) and 销货单 (应收金额 > 0
// received, otherwise paid back), summed by the database.
CDailyCash ComputeDailyCash(db::Connection& connection);

// The lines of one day: 进货明细 or 销货明细 where 日期 is that day.
db::Recordset OpenDayLines(db::Connection& connection, const QString& table, const QDate& day);

// The columns hidden (width 0) and widened in the day's line grids, by field position from 1.
bool IsHiddenLineField(int field);
constexpr int kWideLineField = 12;
constexpr int kWideLineWidth = 90;

// Chart geometry of the cash frame (width w, height h): the y of day k on each curve, the x of a
// day and of the first of a month of the year.
int ExpenseY(int h, double expense, double scale);
int IncomeY(int h, double income, double scale);
inline int DayX(int day)
{
    return 2 * day;
}
int MonthX(int year, int month);
// "(现金)%.2f-%.2f=%.2f元" for one day.
QString DayCashText(double income, double expense);
// "%.2f元".
QString YuanText(double value);
