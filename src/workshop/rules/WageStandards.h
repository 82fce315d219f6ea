#pragma once

#include "platform/db/BoundStatement.h"
#include "posting/GridRows.h"

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}
class CFilledRecords;
class CReport;
struct CPostingContext;

// The columns of a wage row: grid column c shows the c-th field of 产品工序工资.
namespace wagecol {
enum : int {
    Key = 1,     // 序号
    ProductCode, // 产品编码
    ProductName, // 产品名称
    Model,       // 规格
    ProcessCode, // 工序编码
    ProcessName, // 工序名称
    PerHour,     // 工时工资
    PerPiece,    // 计件工资
    Warehouse,   // 仓库代号
    Count = Warehouse + 1
};
} // namespace wagecol

// The product and the process a wage row is made of (cells as the lists show them).
struct CWageProductCells
{
    QString code;  // 产品编码
    QString name;  // 产品名称
    QString model; // 规格型号
};
struct CWageProcessCells
{
    QString code;      // 工序编码
    QString name;      // 名称
    QString perHour;   // 工资每工时
    QString perPiece;  // 半成品工资
    QString warehouse; // 仓库代号
};

// > and >>: a new wage row (no key yet), the rates the process's defaults. No duplicate check:
// adding a step twice gives two rows.
QStringList NewWageRow(const CWageProductCells& product, const CWageProcessCells& process);

// The statements of the wage dialog, for the finished-goods warehouses of the operator.
db::BoundStatement ProductListQuery(const CPostingContext& context, const QString& productCode);
db::BoundStatement ProductCategoryQuery(const QString& path);
db::BoundStatement WageBaseQuery(const CPostingContext& context);
db::BoundStatement ProcessBaseQuery(const CPostingContext& context);
// The wage rows of one product under the base statement; a code that is no number lists none.
db::BoundStatement WageRowsQuery(const db::BoundStatement& wageBaseQuery,
                                 const QString& productCode);

// 保存: the rows in one transaction; changed cells of stored rows, new rows added with their new
// keys put into column 1. A rate below 0 is refused before anything is written. false = nothing
// written; report says why.
bool SaveWageRows(const CPostingContext& context, GridRows& rows, CFilledRecords& filled,
                  CReport& report);
// <: deletes the stored row at once; false when there was none.
bool DeleteWageRecord(db::Connection& connection, const QString& key);
// <<: deletes every row of the statement of the wage list at once; the number deleted.
int DeleteWageRecords(db::Connection& connection, const db::BoundStatement& wageRowsQuery);
