#pragma once

#include "DocumentModes.h"
#include "posting/GridRows.h"
#include "posting/GridWriteBack.h"
#include "posting/ListColumns.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "posting/SearchTerms.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace db {
class Recordset;
}
class CCreditOpenBalances;

// The trade query lists the lines of goods receipts, outsourced purchases and sales straight from
// their line tables. Three modes only list; the two account modes list the lines bought or sold
// on credit and settle them (CreditSettlement.h).
enum class CTradeMode { Purchases, Outsourced, Sales, Payables, Receivables };

struct CTradeModeInfo
{
    CTradeMode mode;
    QString title;          // also the window's title
    QString table;          // 进货明细, 外购明细, 销货明细
    int rights;             // every one of these bits is needed (RIGHT_FINANCE passes too)
    CDocumentMode document; // the document kind of the lines (header table, key, paid column)

    bool IsAccount() const
    {
        return mode == CTradeMode::Payables || mode == CTradeMode::Receivables;
    }
    QString KeyColumn() const { return DocumentModeInfo(document).keyColumn; }
};

std::optional<CTradeMode> TradeModeFromTitle(const QString& title);
const CTradeModeInfo& TradeModeInfo(CTradeMode mode);

// The administrator; else the mode's rights (or RIGHT_FINANCE) and at least one warehouse bit.
bool TradeQueryAllowed(int rights, CTradeMode mode);

// The list's statement without dates or order: the account modes' credit lines, the operator's
// warehouses unless he sees them all.
db::BoundStatement TradeBaseStatement(const CPostingContext& context, CTradeMode mode);
// Every line of the mode's table the operator may see, credit or not: what 保存 and 删除 find
// their lines in, so a line settled a moment ago is still found.
db::BoundStatement TradeLinesStatement(const CPostingContext& context, CTradeMode mode);
// " AND (日期>=?) AND (日期<=?) ORDER By 日期" over two whole dates; none otherwise.
std::optional<db::BoundStatement> TradeDateClause(const QString& from, const QString& to);

// How the grid shows the table's columns in a mode.
struct CTradeLayout
{
    CColumnMap map;      // grid column <-> table column (1-based; 0 the row number)
    QStringList titles;  // by table column, [0] "序号"
    QVector<int> widths; // by table column, [0] 40
    QVector<bool> left;  // by table column: drawn left-aligned
    bool editable = false;
    int settledColumn = 0; // the grid column that shows 结帐情况 (its drop-down 现金/赊帐)
    // The grid columns of 数量, 单价 and 金额: shown, never edited in the list. A line's quantity
    // and price move the stock, its document, the ledger and the partner with them; 退货, 退部分货
    // and the documents change them, the list does not.
    QVector<int> figureColumns;
};
CTradeLayout TradeLayout(CTradeMode mode, const QVector<db::FieldInfo>& fields, bool simpleEdition);

// Whether a row stays in a search result. A second term left empty is found nowhere ("a," lists
// nothing).
bool TradeRowMatches(const QStringList& cells, const CSearchTerms& terms);

// The totals of the rows a list read.
struct CTradeListTotals
{
    int rows = 0;
    double amount = 0; // Σ 数量 × 单价
    double cost = 0;   // Σ 数量 × 进价 (销售查询)
};
using TradeRowFn = std::function<void(QStringList&& row)>;
// Reads the fill (void lines left out) when search is none; a search keeps void lines that
// match. Each row goes to onRow in grid order ([0] the row number, then the grid columns); with
// filled, what each record held is remembered for 保存 (a list that cannot be edited needs none).
// In the account modes, owed (the documents' open balances) gives each line's 金额 cell: what the
// line still owes once part payments and returns have settled some of its document.
CTradeListTotals ReadTradeRows(db::Recordset& rs, CTradeMode mode, const CTradeLayout& layout,
                               const std::optional<CSearchTerms>& search, CFilledRecords* filled,
                               const TradeRowFn& onRow, const ProgressFn& progress = {},
                               const CCreditOpenBalances* owed = nullptr);

// The same gathered: the rows with their totals and what each record held at the fill.
struct CTradeList
{
    QVector<QStringList> rows;
    CFilledRecords filled;
    double amount = 0;
    double cost = 0;
};
CTradeList ReadTradeList(db::Recordset& rs, CTradeMode mode, const CTradeLayout& layout,
                         const std::optional<CSearchTerms>& search = std::nullopt,
                         const CCreditOpenBalances* owed = nullptr);
// "%.2f".
QString TotalText(double value);

// 保存: the cells changed since the fill, each row found by its 序号 among the lines the operator
// may see; a row is never added. rows in table order ([c] = table column c). 数量, 单价 and 金额
// are never written from the list; every listed line's 金额 is written as 数量 × 单价 stored.
// Refusals (a value that does not fit, a line changed or removed meanwhile) come back in the
// report and nothing is stored then.
CReport SaveTradeRows(const CPostingContext& context, CTradeMode mode, GridRows rows,
                      CFilledRecords& filled);

// 删除: the first line (lowest 序号) whose key, 产品编码, 日期, 数量 and 单价 read as the texts
// given. true when one was deleted. Nothing else changes.
struct CTradeLineTexts
{
    QString key;
    QString product;
    QString date;
    QString quantity;
    QString price;
};
bool DeleteTradeLine(const CPostingContext& context, CTradeMode mode, const CTradeLineTexts& line);

// 打印's width file 打印进货查询列表宽.txt in the data folder: read into *widths when it exists,
// else written from them.
bool ApplyTradePrintWidths(const QString& dataFolder, QVector<int>* widths);
