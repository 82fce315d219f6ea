#pragma once

#include "posting/DocumentKinds.h"
#include "posting/PostingContext.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The document query (消费查询) lists the documents of one kind with the lines of one of them.
// Its title picks the kind; everything else follows from the table in DocumentModes.cpp.
enum class CDocumentMode { Sales, Receipt, Outsourced, StockSlip, PurchaseOrder };

// A mode lists the documents of one kind of the document table.
struct CDocumentModeInfo : CDocumentKind
{
    CDocumentMode mode;
    QString title; // "销售单查询", ...

    bool IsTrading() const { return !dueColumn.isEmpty(); }
};

// The mode of a title; none for a title the query does not know.
std::optional<CDocumentMode> DocumentModeFromTitle(const QString& title);
const CDocumentModeInfo& DocumentModeInfo(CDocumentMode mode);

// The administrator, or the mode's right together with at least one warehouse bit. One message
// for either want: "无此操作权限!".
bool DocumentQueryAllowed(int rights, CDocumentMode mode);

// The window's title: the mode's, or for stock slips "入库单查询"/"出库单查询" after the filter.
QString DocumentWindowTitle(CDocumentMode mode, const QString& filter);
// The header group's caption: the title's first three characters ("销售单", "出入库").
QString DocumentGroupTitle(const QString& title);

// The lists' statements without date range and order: the partner (a trading mode's partner
// name, "入库"/"出库" for slips; purchase orders take none; "" = every partner) and the
// operator's warehouses. Slip lines leave out the automatic rows (出入库单编码 0).
db::BoundStatement DocumentHeaderBase(const CPostingContext& context, CDocumentMode mode,
                                      const QString& filter);
db::BoundStatement DocumentLineBase(const CPostingContext& context, CDocumentMode mode,
                                    const QString& filter);
// " Order by <key>" for the statement the query opens with.
QString DocumentHeaderOrder(CDocumentMode mode);

struct CDocumentRange
{
    QString from;
    QString to;
};
// The month the query opens on: its first day to today ("2024-3-01" to "2024-3-7").
CDocumentRange OpeningRange(const QDate& today);

// The conditions one query appends to the two base statements.
struct CDocumentConditions
{
    db::BoundStatement header;
    db::BoundStatement lines;
};

// 日期查询: the range (to-date up to its midnight), with 赊帐 the open documents and the credit
// lines. None when either date is not a whole date: the query then does nothing.
std::optional<CDocumentConditions> DateQueryConditions(CDocumentMode mode, const QString& from,
                                                       const QString& to, bool creditOnly);
// 供应商查询/客户查询: the range and one partner's documents; with 赊帐 those whose due and paid
// differ. None for a date that is not whole, or outside the trading modes.
std::optional<CDocumentConditions> PartnerQueryConditions(CDocumentMode mode, const QString& from,
                                                          const QString& to, const QString& partner,
                                                          bool creditOnly);
// 内容查询's statements: the range, with 赊帐 the documents whose due and paid differ.
std::optional<CDocumentConditions> ContentQueryConditions(CDocumentMode mode, const QString& from,
                                                          const QString& to, bool creditOnly);

// 只显示 N 天 and 赊帐: the header condition (the range boxes play no part) from today − (N − 1)
// at 00:00:00; with 赊帐 the open documents.
db::BoundStatement RecentHeaderCondition(CDocumentMode mode, const QDate& today, bool recentOnly,
                                         int days, bool creditOnly);
// The lines of one document by its key, without partner or warehouse condition (the recent
// filter shows the first listed document's; key -1 lists nothing).
db::BoundStatement DocumentLinesOf(CDocumentMode mode, qint64 key);
// " AND (<key>=?)" with the key bound: the lines of the document chosen in the header list.
db::BoundStatement DocumentKeyCondition(CDocumentMode mode, qint64 key);

// The days box: a whole number from 1 to 365. *refusal the box's message otherwise.
std::optional<int> DaysFromText(const QString& text, QString* refusal);
