#pragma once

#include "platform/db/BoundStatement.h"
#include "posting/GridRows.h"
#include "posting/SaveRunner.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace db {
class Connection;
class Recordset;
struct FieldInfo;
} // namespace db
class CFilledRecords;
class CReport;
struct CPostingContext;

// The production plans (生产计划表 by day, 生产计划月表 by month) and the monthly sales per
// category (产品类别月销售统计) as the plan list shows and edits them. Grid rows come by grid
// column: row[0] the row number, row[1] the record's key, row[k] field k - 1.

const QString& DailyPlanTable();   // 生产计划表
const QString& MonthlyPlanTable(); // 生产计划月表
const QString& SalesStatsTable();  // 产品类别月销售统计

// The administrator, or 财务 together with a warehouse the shop has loaded.
bool PlanAllowed(int rights, int warehouseCount);
// Same rule for the production-order purchase list with 生产查询.
bool ProductionPurchaseAllowed(int rights, int warehouseCount);

// The list statement of a table (the plans by 排序号), narrowed to a category path.
db::BoundStatement PlanListQuery(const QString& table, const QString& categoryPath = QString());

// Column widths by grid column (index 0 the row number), from the fields of the list.
struct CPlanColumn
{
    QString name;
    int width = 0;
    bool leftAligned = false;
};
QVector<CPlanColumn> PlanColumns(const QString& table, const db::Recordset& rs);
// Fixed columns of the grid: 5 in the plans, 3 in the sales list.
int PlanFixedColumns(const QString& table);

// A stored 0 is shown empty.
QString PlanCellText(const QString& fieldText);

// Whether day `day` (1..31) of the month of `today` is shaded: the weeks of the year counted
// from the week of 1 January alternate, the odd ones shaded. A day the month lacks (31 April)
// counts as the next month's.
bool DayShaded(const QDate& today, int day);
// Whether a plan row's target (月计划 / 年计划) differs from the sum of its day or month cells.
bool TargetMismatch(const QString& target, const QStringList& parts);

// 自动分配 of one row: the 31 day values of a target. A target above 31 is spread evenly, the
// first days taking the rest; a smaller one marks `target` days with 1, starting at `offset`
// (0..6, advanced for each such row). Empty for a target of 0 or below: the row stays.
QVector<int> AllocateDays(int target, int* offset);

// 清零: the listed records' figures from the target (plans) or 1日 (sales) up to the last field,
// which is kept (排序号, 合计), set to 0. One transaction.
QString ClearQuestion();
void ClearPlanRows(const CPostingContext& context, const QString& table, const QStringList& keys);
// 删除 of the record of that key.
void DeletePlanRow(const CPostingContext& context, const QString& table, const QString& key);

// The cells of an edited list before it is written back: a text its field refuses is reported
// and the cell put back to what was filled, so that the rest of the row is saved; with
// zeroEmptied an emptied number that held a value becomes 0.
void CheckEditedCells(const QVector<db::FieldInfo>& fields, GridRows& rows,
                      const CFilledRecords& filled, bool zeroEmptied, CReport& report);

// 保存 of a plan list: a target or a day's or month's quantity below 0 refuses the save before
// anything is written; the cells changed since the fill written back (an emptied number becomes
// 0; a cell its field refuses is reported and left as it was, the rest is saved), keyless rows
// added, then the listed rows' current-month target copied to the other plan by 产品编码, the
// partner's row created when missing. One transaction. false when refused.
bool SavePlanGrid(const CPostingContext& context, const QString& table,
                  const db::BoundStatement& statement, GridRows& rows, CFilledRecords& filled,
                  CReport& report);

// EXCEL导入 of a worksheet (the dialog finds the sheet "sheet1" in the file): cells by row and
// column from 0, as text the way the spreadsheet program shows a value (12, 12.5).
using SheetCellFn = std::function<QString(int row, int column)>;
// "C7" for row 6, column 2.
QString SheetCellName(int row, int column);
// How far an import is, out of PlanImportSteps(sheetRows): false stops it. Called between the
// portions it writes, never inside a transaction.
using ImportStepFn = std::function<bool(qint64 done)>;
qint64 PlanImportSteps(int sheetRows);
// The rows an import writes in one transaction.
constexpr int kPlanImportPortion = 2000;
// Rows from sheet row 2 up to the first whose columns A..I are all empty, within the sheetRows
// the sheet holds (titles included); column A is matched against the listed records' second field
// (rows[k][2]); a match is updated, any other row added; sheet column j goes to field j, empty
// cells and 图片 never written. Every cell is checked before anything is written: the first one its
// column cannot hold (a fraction in a whole-number column included) stops the import there,
// naming the cell, and the rows before it are written. They are written in portions of
// kPlanImportPortion rows, each in its own transaction; a stop says how many rows were kept. The
// rows become what the grid shows afterwards. False when the import stopped short of the sheet's
// end.
bool ImportPlanSheet(const CPostingContext& context, const QString& table, const SheetCellFn& cell,
                     int sheetRows, GridRows& rows, CReport& report, const ImportStepFn& step = {});
