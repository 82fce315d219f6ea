#pragma once

#include "posting/GridRows.h"
#include "posting/ListColumns.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace db {
class Connection;
class Recordset;
} // namespace db
class CFilledRecords;

// The movement query's rules: which movements an operator sees, the date range and the month
// steps, the running balance 库存余数, the totals and chart figures of a list, and the three
// writes of the query (补平, 盘点, 加入计划).

// The administrator, or RIGHT_STOCK_SLIP_QUERY with at least one warehouse bit (also while the
// edition flag is set).
bool StockQueryAllowed(int rights);

// The list's statement without date range and order: one product's movements in every
// warehouse, or, without a product, those of the warehouses the operator may see.
db::BoundStatement MovementBaseQuery(const CPostingContext& context, std::optional<qint64> product);
// The same for one product (which needs nothing of the operator's).
db::BoundStatement ProductMovementsQuery(qint64 product);

enum class MovementDirection { Both, In, Out };

// " AND (日期>=?) AND (日期<=?) " with the two dates bound, led by the direction's clause. Both
// texts must be whole dates: none (and *refusal the message) otherwise.
std::optional<db::BoundStatement> DateRangeCondition(const QString& from, const QString& to,
                                                     MovementDirection direction,
                                                     const QString& fromRefusal,
                                                     const QString& toRefusal, QString* refusal);
// " AND 出入库='入库'" / " AND 出入库='出库'" / "".
QString DirectionCondition(MovementDirection direction);

struct CDateRangeTexts
{
    QString from;
    QString to;
};
// The current month as the list opens: "2025-1-01" to "2025-1-20".
CDateRangeTexts CurrentMonthRange(const QDate& today);
// "<" and ">" step by whole months through StepMonth (posting/Months.h).

// Whole days from 1 January of the date's own year; -1 for a year before the current one.
int DayOfYear(const QDate& date, const QDate& today);
// (day + 6) / 7: 1 January is week 0, 2 to 8 January week 1; -1 for an earlier year.
int WeekOfYear(const QDate& date, const QDate& today);

// The totals of a list and the chart's figures by day, week and month of the current year.
struct CMovementFigures
{
    double inTotal = 0;
    double outTotal = 0;
    std::array<double, 366> dayIn{}, dayOut{};
    std::array<double, 55> weekIn{}, weekOut{};
    std::array<double, 13> monthIn{}, monthOut{}; // index 1..12
    double dayInMax = 0, dayOutMax = 0, weekInMax = 0, weekOutMax = 0, monthInMax = 0,
           monthOutMax = 0;

    // A filled row: 数量 (none = NULL) counts in the totals by direction; a row with a date of
    // the current year counts in the chart too.
    void AddFilledRow(std::optional<double> quantity, QStringView direction,
                      std::optional<QDate> date, const QDate& today);
    // A row kept by the content search: 入库 adds to inTotal, 出库 subtracts from it (so the box
    // shows the net); only the day figures count it.
    void AddSearchedRow(std::optional<double> quantity, const QString& direction,
                        std::optional<QDate> date, const QDate& today);
    // The content search starts over on inTotal and the day figures only.
    void ResetForSearch();
    // A filled row of a warehouse (not the shop's, IsShopMovement): 补平 compares 仓库数 with
    // what these rows add up to, 入库 in and 出库 out; the shop's rows are 门店数's.
    void AddWarehouseRow(std::optional<double> quantity, QStringView direction);
    double warehouseNet = 0;
    // Average stock-in of this month and the two before, whole numbers: int(int(int(a) + b) + c)
    // / 3.
    int NextMonthPlan(const QDate& today) const;
};

// The running balance 库存余数 of one product's movements, fed its rows ordered by 日期, then
// 序号: the first row holds its own 数量 (also a stock-out), each later one the balance before
// plus its 数量 for 入库 and minus it otherwise; an empty 数量 counts 0.
class CRunningBalance
{
public:
    // The balance after this row.
    double Next(std::optional<double> quantity, QStringView direction);

private:
    bool m_first = true;
    double m_balance = 0;
};

// Rewrites 库存余数 of every movement of a product, in one transaction and a few set-based
// statements; onlyChanged writes only the rows whose stored balance differs and takes no write
// lock when none does. Returns the rows written.
int RecomputeRunningBalance(db::Connection& connection, qint64 product, bool onlyChanged);

// Whether every stored 库存余数 of listed (all the movements of one product, ordered by 日期, then
// 序号, as a list reads them) is its running balance: a list that shows current balances needs
// no read of its own. Leaves listed on its first row.
bool RunningBalanceCurrent(db::Recordset& listed);

// The same check made row by row while a list reads those rows for its own use (its fill): fed
// each row's 数量 and 出入库 as the list read them, with listed standing on that row.
class CBalanceCheck
{
public:
    explicit CBalanceCheck(const db::Recordset& listed);
    // Whether the stored balances are current up to this row; once one is not, the rest are not
    // looked at.
    bool Next(const db::Recordset& listed, std::optional<double> quantity, QStringView direction);
    bool Current() const { return m_current; }

private:
    CRunningBalance m_running;
    int m_stored;
    bool m_current = true;
};

// The product a query was opened for, as the movements a count writes take it.
struct CQueryProduct
{
    qint64 code = 0;
    QString category;
    QString name;
    QString unit;
    QString warehouseCode;
    double warehouseQty = 0; // 仓库数 as the query shows it
};

// A listed movement as 补平's slip check reads it.
struct CListedMovement
{
    QString slipKey;       // 出入库单编码 cell
    QString warehouseCode; // 仓库代号 cell
    QString direction;     // 出入库 cell
};

// 补平's first step: every listed movement of a slip must still have its header. A header whose
// 仓库代号 is empty takes 出入库 and 仓库代号 from the movement; those repairs are kept whatever
// follows. A refusal names the first row whose header is missing.
CReport CheckSlipHeaders(db::Connection& connection, const QVector<CListedMovement>& rows);

// What 补平 did once the clerk answered its question.
struct CReconcileResult
{
    // "不需要补平" when the rows already add up to 仓库数 as they stand, or the stale screen's
    // message; nothing was written then.
    CReport report;
    bool written = false;
    double warehouseQty = 0; // 仓库数 afterwards, as the product's row holds it

    explicit operator bool() const { return written; } // written
};

// 补平, both answers. Each works in one transaction with the product's row locked, from 仓库数 and
// the warehouses' rows (IsShopMovement: the shop's rows are 门店数's) as they stand then, never
// from the figures the query showed: rows add up to net, the difference is 仓库数 − net. A
// difference of 0 writes nothing and says "不需要补平" (a second 补平 of the same screen, or one
// made elsewhere meanwhile). A difference other than the one the clerk was offered (shownQty −
// shownNet) means 仓库数 or the rows changed elsewhere in a way the offer did not see: the stale
// screen's message, nothing written. A save made meanwhile (a sale, a slip) moves 仓库数 and its
// row alike, so it leaves the difference, and the 补平 goes ahead over it.
//
// Answer 把仓库数改成…: 仓库数 becomes net as the rows stand (so that a sale made meanwhile is in
// it), 库存数 following (门店数 + 仓库数), 门店数 left. Nothing when the product is gone (written
// false, no report).
CReconcileResult ReconcileWarehouseQty(db::Connection& connection, qint64 product, double shownQty,
                                       double shownNet);
// Answer 增加一条…的记录: one "盘点补齐" movement of the difference, 入库 when the warehouse holds
// more, dated today, 内部调整 是, belonging to no slip. Like the 盘点 row it carries the query's
// warehouse, else the product's own, else the current one (never the shop). offered is the
// difference the clerk agreed to (product.warehouseQty is 仓库数 as the query showed it).
CReconcileResult AppendReconcilingMovement(const CPostingContext& context,
                                           const CQueryProduct& product, double offered);

// 盘点: in one transaction every warehouse movement of the product is replaced by one "盘点"
// stock-in of the 仓库数 shown (库存余数 the same, today, 内部调整 是), keeping the 序号 of the
// first of them by key; it belongs to no slip and no document. 仓库数 is read under the product's
// lock first: when it no longer stands as shown (a sale or a slip saved elsewhere meanwhile), the
// count is refused with the stale screen's message and nothing is written, since the clerk
// agreed to replace rows he had not seen. A count of 0 leaves no warehouse movement; a count below
// 0 is a stock-in of that negative quantity, so that the rows still add up to 仓库数. The shop's
// rows stay as they are, so 门店数 keeps its rows: what transfers among the replaced rows moved
// between shop and warehouse stays as one "盘点" row of the shop (备注 "门店与仓库之间的调拨"),
// 入库 when they brought the shop more than they took. A product that is gone is refused the same
// way ("产品“<name>”已在其他工作站修改，请重新查询。").
CReport TakeStock(const CPostingContext& context, const CQueryProduct& product);

// 加入计划: the plan figure as 月计划 of 生产计划表 and next month's "%d月" of 生产计划月表 (1月
// after December), the product's row found by 产品编码 or added, name with "(规格型号)", 排序号
// only when the product has a 序号; one transaction. Nothing for a figure below 1 or a missing
// product; false then.
bool AddToProductionPlan(const CPostingContext& context, qint64 product, const QString& category,
                         int plan);

// The list's columns: 单价 after 单位, 单据编号 before 库存余数, 备注 last (fields beyond the 18
// of 出入库明细 in their own place).
CColumnMap MovementColumnMap(int fieldCount);
// Widths by field position (0 the row number): the width rule, the keys and helpers hidden,
// 仓库代号 50, 单价 100, 库存余数 60 when the query walks a caller's list (else hidden).
QVector<int> MovementFieldWidths(const QVector<db::FieldInfo>& fields, bool walking);
// Captions by field position: the field names, replaced line by line from the caption file
// 出入库明细显示字段.txt of the program folder (trailing CR and LF stripped).
QStringList MovementCaptions(const QString& appFolder, const QVector<db::FieldInfo>& fields);

// 保存: the cells changed since the fill written back in one transaction (an emptied cell keeps
// its field); a cell changed meanwhile elsewhere refuses the save. false when refused.
bool SaveMovementRows(const CPostingContext& context, const db::BoundStatement& statement,
                      GridRows& rows, CFilledRecords& filled, CReport& report);
// 删除 of one movement by its 序号; nothing is recomputed. false when no movement has the key.
bool DeleteMovement(db::Connection& connection, const QString& key);

// The widths a print of a list uses: those of its print-width file where it has a line, else the
// screen's; a missing file is written from the screen widths ("%d" a line).
QVector<int> PrintWidthsFromFile(const QString& path, const QVector<int>& screenWidths);
// The same with 打印出入库查询列表宽.txt of the data folder.
QVector<int> MovementPrintWidths(const QString& dataFolder, const QVector<int>& screenWidths);
// Closing keeps the screen widths in 出入库查询列表宽.txt of the program folder ("%d\r\n").
bool StoreMovementListWidths(const QString& appFolder, const QVector<int>& widths);
