#pragma once

#include "platform/db/BoundStatement.h"
#include "posting/DocumentKinds.h"
#include "posting/GridRows.h"
#include "posting/Months.h"
#include "posting/Report.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace db {
class Connection;
}
class CFilledRecords;
struct CPostingContext;

// What differs between the four partner lists (客户, 供应商, 员工, 工序).
struct CPartnerTable
{
    QString table;
    int ownRight = 0;
    QVector<int> hiddenColumns; // width 0 besides column 1
    QVector<int> narrowColumns; // width 50
    QVector<QPair<int, QString>> requiredCells;
    bool warehouseFiltered = false; // 员工, 工序: rows of the operator's warehouses only
    QString balanceColumn;          // 应收款 / 应付款; empty without balances
    int balanceGridColumn = 0;
    QString lineTable;                      // the credit lines the balance sums
    QString lineNameColumn;                 // the partner's name in those lines
    CDocKind documentKind = CDocKind::Sale; // the documents those lines belong to
};

// Null for a table that is none of the four.
const CPartnerTable* FindPartnerTable(const QString& table);

// The administrator, or 财务 or the table's own right together with at least one warehouse.
bool PartnerListAllowed(const QString& table, int rights);

// The list statement without a category, for the context's operator, warehouses and edition.
db::BoundStatement PartnerBaseQuery(const CPostingContext& context, const QString& table);
// The rows of a category and of every category below it.
db::BoundStatement PartnerCategoryQuery(const db::BoundStatement& baseQuery, const QString& table,
                                        const QString& path);
// Partners whose balance is not 0, across all categories.
db::BoundStatement PartnerNonZeroQuery(const db::BoundStatement& baseQuery, const QString& table);

// 存盘 of a partner list: checks every row first (lengths, dates, numbers, required cells; a
// too long text may be cut on the operator's answer, which changes the row) and writes nothing
// when a check stops it; then writes the cells changed since the fill in one transaction, rows
// matched by their key, adding the rows without one and putting their new keys into column 1
// once stored. false = stopped; *report says why (and nothing was written).
bool SavePartnerRows(const CPostingContext& context, const QString& table, GridRows& rows,
                     CFilledRecords& filled, CReport& report, const AskFn& ask = {},
                     const ProgressFn& progress = {});
// Writes back the changed cells of the rows that have a record (after a category rename).
bool WritePartnerRowsBack(const CPostingContext& context, const QString& table, GridRows& rows,
                          CFilledRecords& filled, CReport& report);
// Deletes the record with that key; false when there is none.
bool DeletePartnerRecord(db::Connection& connection, const QString& table, const QString& key);
// Replaces oldPath by newPath in the category column (grid column) of every row.
void RenameCategoryInRows(GridRows& rows, int categoryColumn, const QString& oldPath,
                          const QString& newPath);

// What the partner's documents dated from .. to (both days included) still owe, as "%.2f": the
// lines on credit, the fees on credit, less part payments and returns (CreditOpenBalances.h).
QString PartnerCreditBalance(db::Connection& connection, const QString& table, const QString& name,
                             const QString& from, const QString& to);
// Computes every saved row's balance into its record and into the row (one transaction; the
// documents of all partners are read at once); rows without a key are left alone.
void ComputePartnerBalances(db::Connection& connection, const QString& table, const QString& from,
                            const QString& to, GridRows& rows, const ProgressFn& progress = {});
