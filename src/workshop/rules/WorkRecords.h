#pragma once

#include "platform/db/BoundStatement.h"
#include "posting/FigureRules.h"
#include "posting/GridRows.h"
#include "posting/Report.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {
class Connection;
}
class CFilledRecords;
class CReport;
struct CPostingContext;

// The columns of a work row: grid column c shows the c-th field of 工作记录.
namespace workcol {
enum : int {
    Key = 1,       // 序号
    StaffNo,       // 工号
    Name,          // 姓名
    OrderLine,     // 生产单序号
    ProcessCode,   // 工序编码
    ProcessName,   // 工序名称
    WagePerHour,   // 工资工时
    Hours,         // 工时
    Wage,          // 工资
    DispatchTime,  // 派工时间
    AcceptTime,    // 验收时间
    ProductCode,   // 产品编码
    ProductName,   // 产品名称
    TotalQty,      // 产品总数
    PassedQty,     // 合格数
    PassRate,      // 合格率
    ConsumedQty,   // 消耗数
    WagePerPiece,  // 工资产品
    Warehouse,     // 仓库代号
    Remark,        // 备注
    FinishedName,  // 成品名称
    FinishedModel, // 成品规格
    DocNo,         // 单据编号
    StockInTime,   // 入库时间
    Responsible,   // 责任工序
    RejectReason,  // 不合格原因
    Disposition,   // 处理结果
    Count = Disposition + 1
};
} // namespace workcol

// The name a semi-finished issue row carries instead of an employee's.
inline const QString& IssueRowName()
{
    static const QString name = QStringLiteral("半成品出库");
    return name;
}

// What a work row takes from the three lists above the work grid (cells as shown).
struct CProcessCells
{
    QString code;      // 工序编码
    QString name;      // 名称
    QString group;     // 所属组
    QString perHour;   // 工资每工时
    QString warehouse; // 仓库代号
    QString step;      // 排序号
    QString semiCode;  // 半成品编码
    QString semiName;  // 半成品名称
    QString semiWage;  // 半成品工资
};
struct COrderLineCells
{
    QString key;         // 序号
    QString productCode; // 产品编码
    QString productName; // 产品名称
    QString model;       // 规格
};
struct CEmployeeCells
{
    QString key;     // 员工编码
    QString name;    // 姓名
    QString staffNo; // 工号
};

// The row an employee click dispatches: quantities 1/1/100/1 on an order line, 0 × 4 and no line
// without an order; 工资 the piece rate × 合格数 ("%6.2f").
QStringList DispatchRow(const CEmployeeCells& employee, const CProcessCells& process,
                        const COrderLineCells* line, const QDateTime& now);
// The row of 半成品出库 on an order line: 消耗数 is typed in afterwards.
QStringList IssueRow(const CProcessCells& process, const COrderLineCells& line,
                     const QDateTime& now);

// The wage standard of a product's process step: 工时工资 and 计件工资 as shown.
struct CWageStandard
{
    QString perHour;
    QString perPiece;
};
// None when the codes are no numbers or the table has no row for them.
std::optional<CWageStandard> FindWageStandard(db::Connection& connection,
                                              const QString& productCode,
                                              const QString& processCode);
// Puts a standard's rates into a work row; 工资 is not recomputed.
void ApplyWageStandard(QStringList& row, const CWageStandard& standard);

// The wage of a work row: the hourly wage 工时 × 工资工时 when it is not 0, else the piece wage
// 工资产品 × 合格数, both "%6.2f"; 合格率 from 合格数 × 100 / 产品总数 when 产品总数 > 0.
struct CRowWages
{
    double hourly = 0;
    double piece = 0;
};
CRowWages RecalculateWorkRow(QStringList& row);
// The form's wage: "%.2f" of hours × per hour, else per piece × passed.
QString FormWage(const QString& hours, const QString& perHour, const QString& perPiece,
                 const QString& passed);

// Reads the records of a statement on 工作记录 as work rows and remembers them as filled.
GridRows ReadWorkRows(db::Connection& connection, const db::BoundStatement& statement,
                      CFilledRecords& filled);

// 保存 / 派工: every row in one transaction, the changed cells of stored rows written, rows
// without a key added and their new keys put into column 1 (so a second save adds nothing). A
// row not yet accepted with a figure below 0 is refused before anything is written.
// logModule non-empty: the operation log row ("派工", empty content) in the same transaction.
// false = nothing was written; report says why.
bool SaveWorkRows(const CPostingContext& context, GridRows& rows, CFilledRecords& filled,
                  CReport& report, const QString& logModule = {});

// The stored 姓名 of a work record; none when no record has that key.
std::optional<QString> WorkRecordName(db::Connection& connection, const QString& key);
// Deletes the record at once; false when there was none.
bool DeleteWorkRecord(db::Connection& connection, const QString& key);

// 验收 of the work grid. The decisions and their questions come first (a zero wage asks, an
// issue row without a 消耗数 is refused with a notice); then one transaction stamps the rows
// accepted now with the moment of the context, sets the done-steps bit `step` (1..32, the
// selected process's 排序号) on their order lines, stores every row, books 合格数 − 消耗数 of
// each row accepted now into its semi-finished product's stock with a journal row, and writes
// the log row "验收". Rows accepted earlier are never booked again. false = nothing written.
bool AcceptWorkRows(const CPostingContext& context, GridRows& rows, CFilledRecords& filled,
                    int step, const AskFn& ask, CReport& report);

// The done-steps bit of a step number as the 4-byte mask holds it (step 32 the sign bit); 0 for
// a number outside 1..32.
qint32 StepBit(int step);
