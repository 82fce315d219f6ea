#pragma once

#include "platform/db/BoundStatement.h"
#include "posting/GridRows.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace db {
class Connection;
class Recordset;
} // namespace db
class CFilledRecords;
class CReport;
struct CPostingContext;

// The statements of the employee screen for the operator's warehouses.
db::BoundStatement EmployeeListQuery(const CPostingContext& context);
db::BoundStatement WorkListQuery(const CPostingContext& context);
db::BoundStatement ProcessListQuery(const CPostingContext& context);

// A period of the two date boxes, from inclusive to exclusive, checked before it reaches a
// statement.
struct CWorkPeriod
{
    QDateTime from;
    QDateTime to;
};
// None, with the refusal in report, when a box holds no real date.
std::optional<CWorkPeriod> CheckWorkPeriod(const QString& from, const QString& to, CReport& report);
// The work of one employee (by 工号) dispatched in the period, within the work list's warehouses.
db::Recordset OpenEmployeeWork(db::Connection& connection, const db::BoundStatement& workListQuery,
                               const QString& staffNo, const CWorkPeriod& period);
// Every record accepted in the period, of all warehouses.
db::Recordset OpenAcceptedWork(db::Connection& connection, const CWorkPeriod& period);

// 统计员工业绩: in one transaction, every employee of the list gets the totals of the records
// accepted in the period whose 工号 (blanks around ignored) is theirs: 当月业绩 Σ 工资, 业务量
// Σ 工时, 送检 Σ 产品总数, 合格 Σ 合格数, 不合格 送检 − 合格, 合格率 合格 × 100 / 送检 to two
// decimals (0 without 送检). The records are totalled by one grouped query. Returns the number of
// employees written.
int RunEmployeeStatistics(const CPostingContext& context,
                          const db::BoundStatement& employeeListQuery, const CWorkPeriod& period,
                          const ProgressFn& progress = {});
// 统计工序合格率: the same four quality figures for every process of the list, by 工序编码.
int RunProcessPassRates(const CPostingContext& context, const db::BoundStatement& processListQuery,
                        const CWorkPeriod& period, const ProgressFn& progress = {});

// 删除3个月前数据: every work record of every warehouse dispatched before the cutoff, in one
// statement; records without 派工时间 stay. The number deleted.
int DeleteOldWorkRecords(db::Connection& connection, const QDate& cutoff);

// 存盘 of the upper list (table 员工, or 工序 after the pass rates): the changed cells written back
// in one transaction, new rows added. A figure below 0 is refused first. false = nothing written;
// report says why.
bool SaveListRows(const CPostingContext& context, const QString& table,
                  const db::BoundStatement& listQuery, GridRows& rows, CFilledRecords& filled,
                  CReport& report);
