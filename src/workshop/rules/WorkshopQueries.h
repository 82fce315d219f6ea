#pragma once

#include "masterdata/rules/CategoryFile.h"
#include "platform/db/BoundStatement.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

struct CPostingContext;

// Who may open the workshop screens. 工序-工资: the administrator or the dispatch right.
// 派工/验收: the same, and a warehouse right unless administrator. 统计: the administrator, the
// dispatch or the finance right, and a warehouse right unless administrator.
bool ProcessWageAllowed(int rights);
bool WorkshopAllowed(int rights);
bool EmployeeStatisticsAllowed(int rights);

// The warehouse flags of an operator (all eight for the administrator).
WarehouseRights WorkshopWarehouseFlags(int rights);
// The same limited to the loaded warehouses whose name holds "成品" (the wage standards work on
// finished-goods warehouses only).
WarehouseRights FinishedGoodsFlags(const CPostingContext& context);

// "SELECT * FROM <table> Where (仓库代号=? OR 仓库代号=?)" + tail with the codes of the flagged
// loaded warehouses bound; `unfiltered` for the administrator, without warehouses or in the
// simple edition. Flags that name no loaded warehouse give a statement that lists nothing.
db::BoundStatement WarehouseFilteredQuery(const CPostingContext& context,
                                          const WarehouseRights& flags, const QString& table,
                                          const QString& tail, const QString& unfiltered);
// The common case: tail " " and unfiltered "SELECT * FROM <table> where 1=1 ".
db::BoundStatement WarehouseFilteredQuery(const CPostingContext& context,
                                          const WarehouseRights& flags, const QString& table);

// The process categories' tree of an operator: makes their copy of "工序类别.txt" and returns
// the file the tree loads, always that copy; without a master file its name, which loads nothing.
QString ProcessCategoryTreeFile(const CPostingContext& context, const WarehouseRights& flags);

// " AND (<column> LIKE '<path>%')" for a category path, "" for the root (empty path).
db::BoundStatement CategoryCondition(const QString& column, const QString& path);

// A key as a cell holds it: a whole number, blanks around allowed; none otherwise.
std::optional<qint64> KeyNumber(const QString& text);
// "<column>=?" with a cell's key bound, or "1=0" when the cell holds no number, so that an empty
// key or a typed text finds nothing.
db::BoundStatement KeyCondition(const QString& column, const QString& cell);

// The current month as the employee screen shows it: "2026-3-01 00:00:00" to the first of the
// next month (the month not padded).
struct CPeriodTexts
{
    QString from;
    QString to;
};
CPeriodTexts MonthPeriod(const QDate& today);
// 删除3个月前数据: the first day of the month two months back, 1 January in January and February.
QDate OldRecordsCutoff(const QDate& today);

// A date box's text as a moment: "yyyy-m-d" with "-" or "/", an optional time "h:m[:s]". None
// for a text that is not a real date (the period is then refused before anything runs).
std::optional<QDateTime> ParseDateText(const QString& text);
// The refusal for a date box's text; "" when it is a date.
QString DateTextRefusal(const QString& text);
