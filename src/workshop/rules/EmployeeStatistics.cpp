#include "EmployeeStatistics.h"

#include "WorkshopQueries.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "posting/TextRules.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString EmployeeListQuery(const CPostingContext& context)
{
    return WarehouseFilteredQuery(context, WorkshopWarehouseFlags(context.rights), u"员工"_s);
}

QString WorkListQuery(const CPostingContext& context)
{
    return WarehouseFilteredQuery(context, WorkshopWarehouseFlags(context.rights), u"工作记录"_s);
}

QString ProcessListQuery(const CPostingContext& context)
{
    return WarehouseFilteredQuery(context, WorkshopWarehouseFlags(context.rights), u"工序"_s);
}

std::optional<CWorkPeriod> CheckWorkPeriod(const QString& from, const QString& to, CReport& report)
{
    for (const QString& text : {from, to}) {
        const QString refusal = DateTextRefusal(text);
        if (!refusal.isEmpty()) {
            report.Refuse(refusal);
            return std::nullopt;
        }
    }
    return CWorkPeriod{*ParseDateText(from), *ParseDateText(to)};
}

QString PeriodCondition(const QString& column, const CWorkPeriod& period)
{
    return u" AND (%1>=%2 AND %1<%3)"_s.arg(column, MomentLiteral(period.from),
                                            MomentLiteral(period.to));
}

QString EmployeeWorkQuery(const QString& workListQuery, const QString& staffNo,
                          const CWorkPeriod& period)
{
    return workListQuery + u" AND 工号="_s + db::quote(staffNo) +
           PeriodCondition(u"派工时间"_s, period);
}

QString AcceptedWorkQuery(const CWorkPeriod& period)
{
    return u"SELECT * FROM 工作记录 Where 1=1"_s + PeriodCondition(u"验收时间"_s, period);
}

namespace {

// The counters of one employee or process, as the old running sums carried them: four decimals.
struct CTotals
{
    double wage = 0;
    double hours = 0;
    double total = 0;
    double passed = 0;
};

double sumValue(const db::Recordset& rs, int index)
{
    return fieldtext::ReadBack(rs.value(index).toDouble(), 4);
}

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

int RunEmployeeStatistics(const CPostingContext& context, const QString& employeeListQuery,
                          const CWorkPeriod& period, const ProgressFn& progress)
{
    db::Transaction transaction(context.Db());
    QHash<QString, CTotals> byStaffNo;
    {
        db::Recordset sums(context.Db(),
                           u"SELECT TRIM(工号), SUM(工资), SUM(工时), SUM(产品总数), SUM(合格数) "
                           u"FROM 工作记录 WHERE 工号 IS NOT NULL"_s +
                               PeriodCondition(u"验收时间"_s, period) + u" GROUP BY TRIM(工号)"_s);
        for (; !sums.isEOF(); sums.moveNext()) {
            byStaffNo.insert(sums.value(0).toString(), {sumValue(sums, 1), sumValue(sums, 2),
                                                        sumValue(sums, 3), sumValue(sums, 4)});
        }
    }
    int written = 0;
    db::Recordset rs(context.Db(), employeeListQuery);
    for (; !rs.isEOF(); rs.moveNext()) {
        // Two employees with one 工号: the records count for the first, as they always did.
        const QString staffNo = rs.value(u"工号"_s).toString().trimmed();
        CTotals totals;
        if (!rs.isNull(u"工号"_s)) {
            const auto found = byStaffNo.find(staffNo);
            if (found != byStaffNo.end()) {
                totals = found.value();
                byStaffNo.erase(found);
            }
        }
        rs.setValue(u"当月业绩"_s, totals.wage);
        rs.setValue(u"业务量"_s, totals.hours);
        putQuality(rs, totals);
        rs.update();
        ++written;
        if (progress)
            progress(written);
    }
    rs.close();
    transaction.commit();
    return written;
}

int RunProcessPassRates(const CPostingContext& context, const QString& processListQuery,
                        const CWorkPeriod& period, const ProgressFn& progress)
{
    db::Transaction transaction(context.Db());
    QHash<QString, CTotals> byProcess;
    {
        db::Recordset sums(context.Db(),
                           u"SELECT 工序编码, SUM(产品总数), SUM(合格数) FROM 工作记录 "
                           u"WHERE 工序编码 IS NOT NULL"_s +
                               PeriodCondition(u"验收时间"_s, period) + u" GROUP BY 工序编码"_s);
        for (; !sums.isEOF(); sums.moveNext()) {
            CTotals t;
            t.total = sumValue(sums, 1);
            t.passed = sumValue(sums, 2);
            byProcess.insert(fieldtext::DisplayText(sums.fieldInfo(0).type, sums.value(0)), t);
        }
    }
    int written = 0;
    db::Recordset rs(context.Db(), processListQuery);
    for (; !rs.isEOF(); rs.moveNext()) {
        const CTotals totals = byProcess.value(fieldtext::FieldText(rs, u"工序编码"_s));
        putQuality(rs, totals);
        rs.update();
        ++written;
        if (progress)
            progress(written);
    }
    rs.close();
    transaction.commit();
    return written;
}

int DeleteOldWorkRecords(db::Connection& connection, const QDate& cutoff)
{
    db::Transaction transaction(connection);
    const int deleted = connection.execute(u"DELETE FROM 工作记录 WHERE 派工时间<"_s +
                                           MomentLiteral(QDateTime(cutoff, QTime(0, 0))));
    transaction.commit();
    return deleted;
}

bool SaveListRows(const CPostingContext& context, const QString& listQuery, GridRows& rows,
                  CFilledRecords& filled, CReport& report)
{
    CWriteBackOptions options;
    options.skipFields = {u"图片"_s};
    CGridWriteBack writer(context.Db(), listQuery, options);
    try {
        db::Transaction transaction(context.Db());
        writer.Write(rows, filled);
        transaction.commit();
    } catch (const CRefusal& refusal) {
        report.Append(refusal.Report());
        return false;
    }
    writer.Apply(rows, filled);
    return true;
}
