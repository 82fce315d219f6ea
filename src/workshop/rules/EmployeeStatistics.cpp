/*
 * Totals accepted work records per employee or per process over a period and writes the figures
 * into the list's rows. The list queries and a checked period come first; then a run reads all
 * sums with one grouped query into a hash and walks the list, looking each row up by its key.
 * Reading and writing share one transaction, so a failed run leaves no half-updated list. The same
 * code also opens the work lists, deletes old records and saves edited list rows.
 */
#include "EmployeeStatistics.h"

#include "WorkshopQueries.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/FigureRules.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"
#include "posting/TextRules.h"

#include <QHash>

using namespace Qt::StringLiterals;

// The three list queries differ only in their table; the operator's rights decide the warehouse
// flags.
db::BoundStatement EmployeeListQuery(const CPostingContext& context)
{
    return WarehouseFilteredQuery(context, WorkshopWarehouseFlags(context.rights), u"员工"_s);
}

db::BoundStatement WorkListQuery(const CPostingContext& context)
{
    return WarehouseFilteredQuery(context, WorkshopWarehouseFlags(context.rights), u"工作记录"_s);
}

db::BoundStatement ProcessListQuery(const CPostingContext& context)
{
    return WarehouseFilteredQuery(context, WorkshopWarehouseFlags(context.rights), u"工序"_s);
}

std::optional<CWorkPeriod> CheckWorkPeriod(const QString& from, const QString& to, CReport& report)
{
    // The loop must pass before the results are dereferenced below. The first bad text ends it, so
    // the report gets one refusal even if both are wrong. The order of the two is not compared: a
    // from later than to gives a period that matches no record.
    for (const QString& text : {from, to}) {
        const QString refusal = DateTextRefusal(text);
        if (!refusal.isEmpty()) {
            report.Refuse(refusal);
            return std::nullopt;
        }
    }
    return CWorkPeriod{*ParseDateText(from), *ParseDateText(to)};
}

db::Recordset OpenEmployeeWork(db::Connection& connection, const db::BoundStatement& workListQuery,
                               const QString& staffNo, const CWorkPeriod& period)
{
    // The condition is added with AND, so the work list statement must already have a WHERE and
    // nothing after it, such as an ORDER BY. The new values follow the ones already bound, in the
    // order of their question marks.
    const db::BoundStatement work =
        workListQuery + db::BoundStatement{u" AND 工号=? AND (派工时间>=? AND 派工时间<?)"_s,
                                           {staffNo, period.from, period.to}};
    return db::Recordset(connection, work.sql, work.values);
}

db::Recordset OpenAcceptedWork(db::Connection& connection, const CWorkPeriod& period)
{
    // Records not yet accepted have a NULL 验收时间, which meets neither comparison, so they stay out.
    return db::Recordset(connection,
                         u"SELECT * FROM 工作记录 Where 1=1 AND (验收时间>=? AND 验收时间<?)"_s,
                         {period.from, period.to});
}

namespace {

// The counters of one employee or process, as the old running sums carried them: four decimals.
struct CTotals
{
    // wage and hours are filled for employees only; the process run leaves them at 0.
    double wage = 0;
    double hours = 0;
    double total = 0;
    double passed = 0;
};

double sumValue(const db::Recordset& rs, int index)
{
    return fieldtext::ReadBack(rs.value(index).toDouble(), 4);
}

// Derives the other quality figures from total and passed. With 40 checked and 37 passed, 3 failed
// and the rate is 92.5; 2 of 3 gives 66.666…, stored as 66.67. A total of 0 skips the division and
// leaves the rate 0.
void putQuality(db::Recordset& rs, const CTotals& t)
{
    rs.setValue(u"送检"_s, t.total);
    rs.setValue(u"合格"_s, t.passed);
    rs.setValue(u"不合格"_s, t.total - t.passed);
    double rate = 0;
    if (t.total > 0)
        rate = QString::asprintf("%.2f", t.passed * 100 / t.total).toDouble();
    rs.setValue(u"合格率"_s, rate);
}

} // namespace

namespace {

// The records accepted in the period totalled by one grouped query: for each key the sums of the
// columns, in their order.
QHash<QString, QVector<double>> periodSums(db::Connection& connection, const QString& keyColumn,
                                           const QStringList& columns, const CWorkPeriod& period)
{
    // Columns and key go into the SQL as text, so callers must pass fixed names or expressions,
    // never input; only the period is bound. 工资 and 工时 become "SUM(工资), SUM(工时)".
    QStringList sums;
    for (const QString& column : columns)
        sums.append(u"SUM(%1)"_s.arg(column));
    const QString sumColumns = sums.join(u", "_s);
    db::Recordset rs(connection,
                     u"SELECT %1, %2 FROM 工作记录 WHERE %1 IS NOT NULL AND (验收时间>=? AND "
                     u"验收时间<?) GROUP BY %1"_s.arg(keyColumn, sumColumns),
                     {period.from, period.to});
    QHash<QString, QVector<double>> byKey;
    for (; !rs.isEOF(); rs.moveNext()) {
        QVector<double> values;
        // Field 0 is the key, so the sums begin at 1. Callers read them by position, which makes
        // the order of columns part of the contract.
        for (int i = 1; i <= columns.size(); ++i)
            values.append(sumValue(rs, i));
        // The key is stored as text because the callers look it up with a field's text.
        byKey.insert(fieldtext::DisplayText(rs.fieldInfo(0).type, rs.value(0)), values);
    }
    return byKey;
}

// Every row of the list gets its counters from put, in the caller's transaction.
int writeCounters(db::Connection& connection, const db::BoundStatement& listQuery,
                  const ProgressFn& progress, const std::function<void(db::Recordset&)>& put)
{
    int written = 0;
    db::Recordset rs(connection, listQuery.sql, listQuery.values);
    // put only sets values; update() then writes the row. Progress is reported after that, so its
    // number counts rows already written.
    for (; !rs.isEOF(); rs.moveNext()) {
        put(rs);
        rs.update();
        ++written;
        if (progress)
            progress(written);
    }
    rs.close();
    return written;
}

} // namespace

int RunEmployeeStatistics(const CPostingContext& context,
                          const db::BoundStatement& employeeListQuery, const CWorkPeriod& period,
                          const ProgressFn& progress)
{
    return SaveTransaction(context.Db(), CBooks::Untouched, [&] {
        // Trimmed in SQL here and with trimmed() at the lookup, so blanks around a 工号 on either
        // side do not part an employee from the records. The hash is not const because matched
        // entries are taken out.
        QHash<QString, QVector<double>> byStaffNo =
            periodSums(context.Db(), u"TRIM(工号)"_s,
                       {u"工资"_s, u"工时"_s, u"产品总数"_s, u"合格数"_s}, period);
        return writeCounters(context.Db(), employeeListQuery, progress, [&](db::Recordset& rs) {
            // Fresh zeros for each row: an employee without records in the period, or without a
            // 工号, has the figures of an earlier run overwritten with 0.
            CTotals totals;
            if (!rs.isNull(u"工号"_s)) {
                // Two employees with one 工号: the records count for the first, as they always did.
                const auto found = byStaffNo.find(rs.value(u"工号"_s).toString().trimmed());
                if (found != byStaffNo.end()) {
                    const QVector<double>& v = found.value();
                    // Same order as the columns asked for above. The copy must come before the
                    // erase, since v refers into the entry.
                    totals = {v[0], v[1], v[2], v[3]};
                    byStaffNo.erase(found);
                }
            }
            rs.setValue(u"当月业绩"_s, totals.wage);
            rs.setValue(u"业务量"_s, totals.hours);
            putQuality(rs, totals);
        });
    });
}

int RunProcessPassRates(const CPostingContext& context, const db::BoundStatement& processListQuery,
                        const CWorkPeriod& period, const ProgressFn& progress)
{
    return SaveTransaction(context.Db(), CBooks::Untouched, [&] {
        // Nothing is erased here, unlike in the employee run, so processes sharing a 工序编码 all get
        // the same figures.
        const QHash<QString, QVector<double>> byProcess =
            periodSums(context.Db(), u"工序编码"_s, {u"产品总数"_s, u"合格数"_s}, period);
        return writeCounters(context.Db(), processListQuery, progress, [&](db::Recordset& rs) {
            const QVector<double> v = byProcess.value(fieldtext::FieldText(rs, u"工序编码"_s));
            CTotals totals;
            // A code without records yields an empty vector, and the zeros stand.
            if (v.size() == 2) {
                totals.total = v[0];
                totals.passed = v[1];
            }
            putQuality(rs, totals);
        });
    });
}

int DeleteOldWorkRecords(db::Connection& connection, const QDate& cutoff)
{
    return SaveTransaction(connection, CBooks::Untouched, [&] {
        // The cutoff is midnight at the start of its day, so that day's records stay: a cutoff on
        // the 10th deletes through the end of the 9th.
        return connection.execute(u"DELETE FROM 工作记录 WHERE 派工时间<?"_s,
                                  {QDateTime(cutoff, QTime(0, 0))});
    });
}

bool SaveListRows(const CPostingContext& context, const QString& table,
                  const db::BoundStatement& listQuery, GridRows& rows, CFilledRecords& filled,
                  CReport& report)
{
    const QVector<db::FieldInfo> fields = TableFields(context.Db(), table);
    // Every row is checked before anything is written, so one bad figure refuses the whole save.
    // as_const keeps the loop from detaching the shared list.
    for (const QStringList& row : std::as_const(rows)) {
        if (const QString refusal = RowFigureRefusal(table, fields, row); !refusal.isEmpty()) {
            report.Refuse(refusal);
            return false;
        }
    }
    CWriteBackOptions options;
    // The rows carry only texts, so the picture column is kept out of the write-back.
    options.skipFields = {u"图片"_s};
    return WriteBackGrid(context.Db(), CBooks::Untouched, listQuery, options, rows, filled, report);
}
