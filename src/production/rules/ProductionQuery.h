#pragma once

#include "platform/db/BoundStatement.h"
#include "posting/ListColumns.h"

#include "posting/Months.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace db {
class Connection;
class Recordset;
struct FieldInfo;
} // namespace db
struct CPostingContext;

// The production orders (生产单) and their lines (生产明细) as the order query lists them.

// The status words of an order and of a line, in the order every choice offers them.
const QStringList& ProductionStatusWords();

// The administrator, or 生产查询 together with at least one warehouse (also in the simple
// edition: the warehouse bit is what makes an operator one of the shop's).
bool ProductionQueryAllowed(int rights);
// Saving and deleting orders: the administrator or 生产.
bool ProductionEditAllowed(int rights);

// The order list's statement without date, status or order clause: the orders of the operator's
// warehouses, or every order for the administrator, without warehouses or in the simple
// edition. A list of exactly one warehouse is moved to the warehouse whose orders that shop
// keeps (by the company name of the main view).
db::BoundStatement ProductionOrderBaseQuery(const CPostingContext& context,
                                            const QString& companyName);
// The same filter over the lines.
db::BoundStatement ProductionLineBaseQuery(const db::BoundStatement& orderBaseQuery);

// A date as the boxes show it: 2024-3-5.
QString UnpaddedDate(const QDate& date);

struct CDateRange
{
    QString from;
    QString to;
};
// The range the list opens with: yesterday to today, reaching back to the newest order that is
// not void and dated today or earlier when that one is older.
CDateRange InitialDateRange(db::Connection& connection, const db::BoundStatement& orderBaseQuery,
                            const QDate& today);

// " AND (日期>=?) AND (日期<=?) " with the two dates bound, and the warehouse of a content
// beginning "00" when byWarehouse.
db::BoundStatement DateRangeClause(const QString& from, const QString& to, const QString& content,
                                   bool byWarehouse);

struct CListQueries
{
    db::BoundStatement orders;
    db::BoundStatement lines;
};
// 日期查询: nothing (empty texts) when a date is not a date.
CListQueries DateQueries(const db::BoundStatement& orderBase, const db::BoundStatement& lineBase,
                         const QString& from, const QString& to, const QString& content,
                         bool byDelivery);
// The status radios, status 0..4 (-1 none). 已取消 lists the cancelled orders of every
// warehouse.
CListQueries StatusQueries(const db::BoundStatement& orderBase, const db::BoundStatement& lineBase,
                           int status, bool byDelivery);
// The production lists leave out the order headers the sales dialog keeps in reserve (备注
// "无效"): a filter of list rows that keeps every other record of rs's statement.
std::function<bool(const db::Recordset&, const QStringList&)>
WithoutVoidHeaders(const db::Recordset& rs);

// 内容查询: the statements whose rows are then kept by RowContains.
CListQueries ContentQueries(const db::BoundStatement& orderBase, const db::BoundStatement& lineBase,
                            const QString& from, const QString& to, bool byDelivery);
// Whether any of a row's field texts (column 1 on) holds the content.
bool RowContains(const QStringList& row, const QString& content);

// The lines of one order; a code that is no number has none.
db::BoundStatement OrderLinesQuery(const QString& orderCode);
// Gives the lines of the order that have no 客户 the order's one (one transaction); the number
// of lines changed.
int FillLineCustomers(db::Connection& connection, const QString& orderCode,
                      const QString& customer);

// Grid layout of the two lists (CColumnMap: posting/ListColumns.h).
CColumnMap OrderColumnMap(int fieldCount);
// The mask column 工序 shows in column 29 wherever the table keeps it; 制垫 and any other field
// follow in table order.
CColumnMap LineColumnMap(const QVector<db::FieldInfo>& fields);
// Display widths by field position (index 0 = 40 for the row-number column).
QVector<int> OrderFieldWidths(const QVector<db::FieldInfo>& fields);
QVector<int> LineFieldWidths(const QVector<db::FieldInfo>& fields);

// One step of the process chart of a line.
struct CProcessStep
{
    enum class State {
        Done,   // accepted: filled, blue label
        Paid,   // not accepted, the step earns a wage: red label
        Unpaid, // not accepted, no wage: green label
    };
    int number = 0; // 排序号 1..31
    QString name;
    int x = 0, y = 0, w = 0, h = 0;
    State state = State::Unpaid;
    // The box in the dialog's coordinates for a dialog of that height.
    int Left() const { return 80 + 70 * x; }
    int Top(int dialogHeight) const { return dialogHeight - 200 + 20 * y; }
    int Width() const { return 70 * w; }
    int Height() const { return 20 * h; }
};
// The done-steps mask as the line's 工序 cell holds it (empty or no number = 0).
quint32 StepMask(const QString& text);
// The steps 1..31 of a warehouse (the first 工序 row of each number), with their states.
QVector<CProcessStep> ProcessChart(db::Connection& connection, const QString& warehouse,
                                   quint32 mask);
