/*
 * Turns the operator's choices in the document query into pieces of SQL with bound values; no
 * statement is run here. A mode picks its entry in one table, whose table and column names are
 * written into the text, while dates, partner names and keys are bound. The pieces fit in one
 * sequence: a base statement with an open WHERE, then conditions that begin with " AND ", then the
 * order. A date that cannot be read gives no conditions at all instead of an unlimited list.
 */
#include "DocumentModes.h"

#include "core/Rights.h"
#include "posting/FieldText.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// The cast makes the assignment fill only the CDocumentKind part, so the kind's columns, tables
// and right arrive as one copy and a field added there needs no change here.
CDocumentModeInfo ModeOf(CDocKind kind, CDocumentMode mode, const QString& title)
{
    CDocumentModeInfo info;
    static_cast<CDocumentKind&>(info) = DocumentKind(kind);
    info.mode = mode;
    info.title = title;
    return info;
}

const std::array<CDocumentModeInfo, 5>& Modes()
{
    // The entries must stand in the order of the CDocumentMode enumerators, because
    // DocumentModeInfo uses the enumerator's value as the index. Being static, the table is built
    // at the first call and the references handed out stay valid.
    static const std::array<CDocumentModeInfo, 5> modes{{
        ModeOf(CDocKind::Sale, CDocumentMode::Sales, u"销售单查询"_s),
        ModeOf(CDocKind::Receipt, CDocumentMode::Receipt, u"进货单查询"_s),
        ModeOf(CDocKind::Outsourced, CDocumentMode::Outsourced, u"外购单查询"_s),
        ModeOf(CDocKind::StockSlip, CDocumentMode::StockSlip, u"出入库单查询"_s),
        ModeOf(CDocKind::PurchaseOrder, CDocumentMode::PurchaseOrder, u"采购单查询"_s),
    }};
    return modes;
}

// " AND (<column>>=?) AND (<column><=?) " over two whole dates, each bound as its midnight.
std::optional<db::BoundStatement> RangeCondition(const QString& column, const QString& from,
                                                 const QString& to)
{
    const std::optional<QDate> first = fieldtext::WholeDate(from);
    const std::optional<QDate> last = fieldtext::WholeDate(to);
    if (!first || !last)
        return std::nullopt;
    // One arg call fills both %1. The upper bound is a midnight, so with the to-date 2024-3-7 a
    // row stamped 15:00 on that day is left out. A from-date after the to-date is not refused; it
    // matches no row.
    return db::BoundStatement{u" AND (%1>=?) AND (%1<=?) "_s.arg(column), {*first, *last}};
}

// The header's open-balance condition: due above paid (the 赊帐 box) or due and paid differing.
QString OpenCondition(const CDocumentModeInfo& info, const QString& comparisonOperator)
{
    // Outside the trading modes the due column is empty, and a comparison built from it would not
    // be valid SQL.
    if (!info.IsTrading())
        return {};
    return u" AND "_s + info.dueColumn + comparisonOperator + info.paidColumn;
}

QString CreditLines(const CDocumentModeInfo& info, bool creditOnly)
{
    return creditOnly && info.IsTrading() ? u" AND 结帐情况='赊帐'"_s : QString();
}

// " AND <partner>=?" with the name bound.
db::BoundStatement PartnerCondition(const CDocumentModeInfo& info, const QString& partner)
{
    return {u" AND %1=?"_s.arg(info.partnerColumn), {partner}};
}

db::BoundStatement BaseStatement(const CPostingContext& context, const CDocumentModeInfo& info,
                                 const QString& table, const QString& filter)
{
    // The 1=1 gives the statement its WHERE from the start, so every later piece can begin with
    // AND whether or not others came before it.
    db::BoundStatement statement(u"SELECT * FROM %1 WHERE 1=1"_s.arg(table));
    // For slips the filter is the direction and is applied even when empty. In the other modes an
    // empty filter leaves the partner open, and a mode without a partner column ignores the
    // filter.
    if (!info.partnerColumn.isEmpty() &&
        (info.mode == CDocumentMode::StockSlip || !filter.isEmpty()))
        statement += PartnerCondition(info, filter);
    if (!context.SeesAllWarehouses())
        statement += u" AND "_s + context.PermittedWarehouseFilter();
    return statement;
}

} // namespace

std::optional<CDocumentMode> DocumentModeFromTitle(const QString& title)
{
    // The whole title must match. A slip window's own title such as "入库单查询" is not in the table,
    // which holds "出入库单查询".
    for (const CDocumentModeInfo& info : Modes())
        if (info.title == title)
            return info.mode;
    return std::nullopt;
}

const CDocumentModeInfo& DocumentModeInfo(CDocumentMode mode)
{
    return Modes()[size_t(mode)];
}

bool DocumentQueryAllowed(int rights, CDocumentMode mode)
{
    if (rights == RIGHTS_ADMIN)
        return true;
    // Multiplying by 0xff spreads a single bit over itself and the seven above it, so a right to
    // one of those eight warehouses is enough.
    const int warehouseBits = RIGHT_WAREHOUSE * 0xff;
    return (rights & DocumentModeInfo(mode).queryRight) != 0 && (rights & warehouseBits) != 0;
}

QString DocumentWindowTitle(CDocumentMode mode, const QString& filter)
{
    if (mode == CDocumentMode::StockSlip)
        return filter + u"单查询"_s;
    return DocumentModeInfo(mode).title;
}

QString DocumentGroupTitle(const QString& title)
{
    return title.left(3);
}

db::BoundStatement DocumentHeaderBase(const CPostingContext& context, CDocumentMode mode,
                                      const QString& filter)
{
    const CDocumentModeInfo& info = DocumentModeInfo(mode);
    return BaseStatement(context, info, info.headerTable, filter);
}

db::BoundStatement DocumentLineBase(const CPostingContext& context, CDocumentMode mode,
                                    const QString& filter)
{
    const CDocumentModeInfo& info = DocumentModeInfo(mode);
    db::BoundStatement statement = BaseStatement(context, info, info.lineTable, filter);
    // Only the text grows: the condition has no question mark, so the bound values keep their
    // places.
    if (mode == CDocumentMode::StockSlip)
        statement.sql += u" AND 出入库单编码>0"_s;
    return statement;
}

QString DocumentHeaderOrder(CDocumentMode mode)
{
    return u" Order by "_s + DocumentModeInfo(mode).keyColumn;
}

CDocumentRange OpeningRange(const QDate& today)
{
    return {u"%1-%2-01"_s.arg(today.year()).arg(today.month()),
            u"%1-%2-%3"_s.arg(today.year()).arg(today.month()).arg(today.day())};
}

namespace {

// The range on both lists, then the partner's rows where one is given, then with 赊帐 the
// documents whose due and paid compare so and the credit lines.
std::optional<CDocumentConditions> RangeConditions(CDocumentMode mode, const QString& from,
                                                   const QString& to, bool creditOnly,
                                                   const QString& openComparison,
                                                   const db::BoundStatement& partnerCondition = {})
{
    const CDocumentModeInfo& info = DocumentModeInfo(mode);
    const std::optional<db::BoundStatement> headerRange = RangeCondition(info.dateColumn, from, to);
    const std::optional<db::BoundStatement> lineRange =
        RangeCondition(info.lineDateColumn, from, to);
    if (!headerRange || !lineRange)
        return std::nullopt;
    // The range's two dates precede the partner's name in the text and in the values alike, as the
    // question marks are filled by position. The open condition compares two columns and binds
    // nothing, so it can come last.
    return CDocumentConditions{*headerRange + partnerCondition +
                                   (creditOnly ? OpenCondition(info, openComparison) : QString()),
                               *lineRange + partnerCondition + CreditLines(info, creditOnly)};
}

} // namespace

std::optional<CDocumentConditions> DateQueryConditions(CDocumentMode mode, const QString& from,
                                                       const QString& to, bool creditOnly)
{
    // With ">" an overpaid document stays out: due 100 and paid 120 is not listed here, but the
    // "<>" of the partner and content queries lists it.
    return RangeConditions(mode, from, to, creditOnly, u">"_s);
}

std::optional<CDocumentConditions> PartnerQueryConditions(CDocumentMode mode, const QString& from,
                                                          const QString& to, const QString& partner,
                                                          bool creditOnly)
{
    const CDocumentModeInfo& info = DocumentModeInfo(mode);
    if (!info.IsTrading())
        return std::nullopt;
    return RangeConditions(mode, from, to, creditOnly, u"<>"_s, PartnerCondition(info, partner));
}

std::optional<CDocumentConditions> ContentQueryConditions(CDocumentMode mode, const QString& from,
                                                          const QString& to, bool creditOnly)
{
    return RangeConditions(mode, from, to, creditOnly, u"<>"_s);
}

db::BoundStatement RecentHeaderCondition(CDocumentMode mode, const QDate& today, bool recentOnly,
                                         int days, bool creditOnly)
{
    const CDocumentModeInfo& info = DocumentModeInfo(mode);
    db::BoundStatement condition;
    // Today counts as one of the days: 7 days on 2024-03-07 start at 2024-03-01, and 1 day starts
    // today. There is no upper bound, so documents dated later are listed too.
    if (recentOnly)
        condition += {u" AND %1>=?"_s.arg(info.dateColumn),
                      {QDateTime(today.addDays(-(days - 1)), QTime(0, 0))}};
    if (creditOnly)
        condition += OpenCondition(info, u">"_s);
    return condition;
}

db::BoundStatement DocumentLinesOf(CDocumentMode mode, qint64 key)
{
    const CDocumentModeInfo& info = DocumentModeInfo(mode);
    // A complete statement with its own WHERE, unlike DocumentKeyCondition, which is appended to a
    // base. It relies on the line table naming the document key as the header table does.
    return {u"SELECT * FROM %1 WHERE %2=?"_s.arg(info.lineTable, info.keyColumn), {key}};
}

db::BoundStatement DocumentKeyCondition(CDocumentMode mode, qint64 key)
{
    return {u" AND (%1=?)"_s.arg(DocumentModeInfo(mode).keyColumn), {key}};
}

std::optional<int> DaysFromText(const QString& text, QString* refusal)
{
    bool ok = false;
    // Surrounding blanks are accepted; an empty text, "3.5" or a number too large for an int fails
    // here. The refusal is written only on failure, so the pointer must be valid.
    const int days = text.trimmed().toInt(&ok);
    if (!ok) {
        *refusal = u"请键入一个整数。"_s;
        return std::nullopt;
    }
    if (days < 1 || days > 365) {
        *refusal = u"请填入一个在1和365之间的整数。"_s;
        return std::nullopt;
    }
    return days;
}
