/*
 * Builds the SQL statements, with their bound values, behind the production order list and its
 * line list, and works out how both grids are laid out. A base query limited to the operator's
 * warehouses comes first, and the line base is made from it by swapping the table name. The date,
 * status and content functions then append conditions and last an order clause, so a base must
 * already have a WHERE and must not carry an order clause. Content search narrows by date in SQL
 * and leaves the text match to RowContains on the filled rows. The line customers are filled in
 * one transaction, and the process chart turns a bit mask into step states.
 */
#include "ProductionQuery.h"

#include "core/Rights.h"
#include "core/UserRights.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "posting/SaveRunner.h"
#include "posting/TextRules.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The text passed as otherwise is a complete clause with its leading blank, or empty for no order
// at all. Callers append the result last, after every condition.
QString orderClause(bool byDelivery, const QString& otherwise)
{
    return byDelivery ? u" order by 交货日期"_s : otherwise;
}

// Blanks around the number are accepted. On failure *value becomes 0, so callers must go by the
// result and not by the value.
bool parseCode(const QString& code, qint64* value)
{
    bool ok = false;
    *value = code.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

const QStringList& ProductionStatusWords()
{
    // The index in this list is the status number. StatusQueries treats number 3 as 已取消 by a
    // literal, so a change of order here must be matched there.
    static const QStringList words = {u"未下料"_s, u"已下料"_s, u"已完成"_s, u"已取消"_s,
                                      u"已发货"_s};
    return words;
}

bool ProductionQueryAllowed(int rights)
{
    if (IsAdministratorRights(rights))
        return true;
    return (rights & RIGHT_PRODUCTION_QUERY) && HasAnyWarehouseRight(rights);
}

bool ProductionEditAllowed(int rights)
{
    return IsAdministratorRights(rights) || (rights & RIGHT_PRODUCTION);
}

db::BoundStatement ProductionOrderBaseQuery(const CPostingContext& context,
                                            const QString& companyName)
{
    // The WHERE 1=1 selects everything but lets later functions append " AND ..." without asking
    // whether a condition already stands.
    if (context.SeesAllWarehouses())
        return u"SELECT * FROM 生产单 WHERE 1=1 "_s;
    QStringList codes = context.PermittedWarehouseCodes();
    // Rights only for warehouses that are not loaded: a statement that lists nothing.
    if (codes.isEmpty())
        return u"SELECT * FROM 生产单 Where (1=0) "_s;
    if (codes.size() == 1) {
        // Each shop keeps its production orders under its partner warehouse.
        const QVector<QPair<QString, QString>> moves =
            companyName.contains(u"Dovrel"_s)
                ? QVector<QPair<QString, QString>>{{u"001"_s, u"003"_s}, {u"006"_s, u"004"_s}}
                : QVector<QPair<QString, QString>>{{u"001"_s, u"002"_s},
                                                   {u"003"_s, u"004"_s},
                                                   {u"005"_s, u"006"_s},
                                                   {u"007"_s, u"008"_s}};
        // In neither table is a target also a source, so a code moves at most once although the
        // loop runs on. In the second table 001 becomes 002, and no later pair matches 002.
        for (const auto& [source, target] : moves) {
            if (codes[0] == source)
                codes[0] = target;
        }
    }
    return u"SELECT * FROM 生产单 Where "_s + WarehouseFilter(codes) + u" "_s;
}

// Only the first "FROM 生产单 " is replaced, and its closing blank is part of the match, so a base
// query must keep that blank. The bound values are copied unchanged because the conditions stay as
// they are; their columns must therefore exist in 生产明细 too.
db::BoundStatement ProductionLineBaseQuery(const db::BoundStatement& orderBaseQuery)
{
    db::BoundStatement statement = orderBaseQuery;
    QString& lines = statement.sql;
    const QString from = u"FROM 生产单 "_s;
    const qsizetype at = lines.indexOf(from);
    if (at >= 0)
        lines.replace(at, from.size(), u"FROM 生产明细 "_s);
    return statement;
}

QString UnpaddedDate(const QDate& date)
{
    return u"%1-%2-%3"_s.arg(date.year()).arg(date.month()).arg(date.day());
}

// With today 2024-3-10 and the newest order on 2024-3-2, the range is 2024-3-2 to 2024-3-10. A
// newest order of 2024-3-9 leaves the default of yesterday to today, and so does a list without
// orders.
CDateRange InitialDateRange(db::Connection& connection, const db::BoundStatement& orderBaseQuery,
                            const QDate& today)
{
    CDateRange range{UnpaddedDate(today.addDays(-1)), UnpaddedDate(today)};
    // The newest order the list would show, in one statement: a range that ends today holds
    // orders up to today's midnight, and an order without remark is not void.
    const db::BoundStatement newest =
        orderBaseQuery +
        db::BoundStatement{
            u" AND (日期<=?) AND (备注 IS NULL OR 备注<>'无效') order by 日期 DESC"_s,
            {db::dateValue(range.to)}};
    db::Recordset rs(connection, newest.sql, newest.values);
    if (rs.isEOF())
        return range;
    const QDate newestDay = rs.value(u"日期"_s).toDateTime().date();
    // The validity test keeps a record without a usable date from replacing the start of the
    // range.
    if (newestDay.isValid() && newestDay < today.addDays(-1))
        range.from = UnpaddedDate(newestDay);
    return range;
}

// The values stand in the order of the question marks: from, to, then the warehouse. Whoever
// appends another condition must keep text and values in step.
db::BoundStatement DateRangeClause(const QString& from, const QString& to, const QString& content,
                                   bool byWarehouse)
{
    db::BoundStatement clause{u" AND (日期>=?) AND (日期<=?) "_s,
                              {db::dateValue(from), db::dateValue(to)}};
    if (byWarehouse && content.startsWith(u"00"_s))
        clause += {u"AND 仓库代号=?"_s, {content}};
    return clause;
}

CListQueries DateQueries(const db::BoundStatement& orderBase, const db::BoundStatement& lineBase,
                         const QString& from, const QString& to, const QString& content,
                         bool byDelivery)
{
    if (!fieldtext::IsDateText(from) || !fieldtext::IsDateText(to))
        return {};
    // One condition serves both statements, so orders and lines are limited to the same dates and
    // the same warehouse.
    const db::BoundStatement rangeCondition = DateRangeClause(from, to, content, true);
    return {orderBase + rangeCondition + orderClause(byDelivery, u" order by 单据编号"_s),
            lineBase + rangeCondition + orderClause(byDelivery, u" order by 日期"_s)};
}

CListQueries StatusQueries(const db::BoundStatement& orderBase, const db::BoundStatement& lineBase,
                           int status, bool byDelivery)
{
    const QStringList& words = ProductionStatusWords();
    // Any number outside the list, such as -1, adds no condition and leaves the base query as it
    // is.
    const bool chosen = status >= 0 && status < words.size();
    const db::BoundStatement condition =
        chosen ? db::BoundStatement{u" AND 完成情况=?"_s, {words[status]}} : db::BoundStatement();
    db::BoundStatement orders = orderBase + condition;
    // The whole statement is replaced, not extended, which drops the warehouse filter of the base.
    // The line statement below keeps its base and the bound status. The new text has its own
    // WHERE, and the order clause still follows it.
    if (status == 3)
        orders = db::BoundStatement(u"SELECT * FROM 生产单 where 完成情况='已取消'"_s);
    return {orders + orderClause(byDelivery, u" order by 单据编号"_s),
            lineBase + condition + orderClause(byDelivery, u" order by 日期"_s)};
}

// Only the dates go into SQL here; the searched text is not part of the statements. With
// byDelivery false the lines get no order clause, while the orders are sorted by 日期.
CListQueries ContentQueries(const db::BoundStatement& orderBase, const db::BoundStatement& lineBase,
                            const QString& from, const QString& to, bool byDelivery)
{
    const db::BoundStatement rangeCondition = DateRangeClause(from, to, QString(), false);
    return {orderBase + rangeCondition + orderClause(byDelivery, u" order by 日期"_s),
            lineBase + rangeCondition + orderClause(byDelivery, QString())};
}

std::function<bool(const db::Recordset&, const QStringList&)>
WithoutVoidHeaders(const db::Recordset& rs)
{
    // The position is looked up once and captured by value, so the filter holds no reference to
    // rs. It fits only records with the same column order. Without a 备注 column the position is
    // negative and every record is kept.
    const int remark = rs.fieldIndex(u"备注"_s);
    return [remark](const db::Recordset& record, const QStringList&) {
        return remark < 0 || fieldtext::FieldText(record, remark) != u"无效"_s;
    };
}

// Column 0 is skipped because it holds the row number: a search for "12" must not find row 12 just
// for its place. An empty content is contained in any text, so it keeps each row that has a field
// column.
bool RowContains(const QStringList& row, const QString& content)
{
    // Whole characters: a search for "A" must not find the second byte of a Chinese character.
    for (int c = 1; c < row.size(); ++c) {
        if (row[c].contains(content))
            return true;
    }
    return false;
}

db::BoundStatement OrderLinesQuery(const QString& orderCode)
{
    qint64 code = 0;
    // The condition 1=0 gives a statement that still opens with all columns of the table but has
    // no rows, so callers need no special case.
    if (!parseCode(orderCode, &code))
        return u"SELECT * FROM 生产明细 WHERE 1=0"_s;
    return {u"SELECT * FROM 生产明细 WHERE 生产单编码=?"_s, {code}};
}

// An order without a customer has nothing to hand down, so no transaction is started for it. Lines
// that already name a customer keep theirs, which makes a second call harmless.
int FillLineCustomers(db::Connection& connection, const QString& orderCode, const QString& customer)
{
    if (customer.isEmpty())
        return 0;
    return SaveTransaction(connection, CBooks::Untouched, [&] {
        int changed = 0;
        const db::BoundStatement lines = OrderLinesQuery(orderCode);
        db::Recordset rs(connection, lines.sql, lines.values);
        if (rs.fieldIndex(u"客户"_s) < 0)
            return 0;
        // The line's column is narrower than the order's: the copy is cut to it.
        const QString text = textrules::CutToColumn(rs.fieldInfo(u"客户"_s), customer);
        for (; !rs.isEOF(); rs.moveNext()) {
            // A cell of blanks alone counts as missing and is overwritten.
            if (!textrules::TrimmedRight(fieldtext::FieldText(rs, u"客户"_s)).isEmpty())
                continue;
            fieldtext::PutFieldText(rs, u"客户"_s, text, nullptr);
            rs.update();
            ++changed;
        }
        rs.close();
        return changed;
    });
}

// The index is the grid column and the value the field shown there. From 11 fields on, columns 9
// and 10 show fields 10 and 11, and column 11 shows field 9; a shorter table keeps its own order.
CColumnMap OrderColumnMap(int fieldCount)
{
    QVector<int> fields;
    for (int f = 0; f <= fieldCount; ++f)
        fields.append(f);
    // 单据编号 and 交货日期 before the remark.
    if (fieldCount >= 11) {
        fields[9] = 10;
        fields[10] = 11;
        fields[11] = 9;
    }
    return ColumnMapFrom(fields);
}

// The fixed arrangement puts the 工序 field last, at index 29. If that field is number 30, column 29
// shows field 30, and field 20, missing from the fixed list, follows in column 30. Without a field
// of that name position 20 takes the place.
CColumnMap LineColumnMap(const QVector<db::FieldInfo>& fields)
{
    const int fieldCount = int(fields.size());
    int mask = 20;
    for (int f = 1; f <= fieldCount; ++f) {
        if (fields[f - 1].name == u"工序"_s)
            mask = f;
    }
    const int arranged[] = {0, 1,  2,  3,  25, 29, 5,  10, 6,  7,  13, 11, 12, 9,  22,
                            8, 21, 26, 14, 15, 16, 17, 18, 19, 23, 24, 4,  28, 27, mask};
    QVector<int> columns;
    QSet<int> used;
    for (int f : arranged) {
        // Positions beyond the table and repeated ones are dropped, so a field appears once and a
        // shorter table moves the later columns to the left.
        if (f <= fieldCount && !used.contains(f)) {
            columns.append(f);
            used.insert(f);
        }
    }
    for (int f = 1; f <= fieldCount; ++f) {
        if (!used.contains(f))
            columns.append(f);
    }
    return ColumnMapFrom(columns);
}

// Widths are indexed by field position and not by grid column, so they stay right when
// OrderColumnMap rearranges the columns. The bounds test allows for tables with fewer fields.
QVector<int> OrderFieldWidths(const QVector<db::FieldInfo>& fields)
{
    QVector<int> widths = {40};
    for (const db::FieldInfo& field : fields)
        widths.append(DefaultListWidth(field));
    const QPair<int, int> fixed[] = {{1, 50}, {3, 0}, {4, 0}, {5, 80}, {8, 80}};
    for (const auto& [f, width] : fixed) {
        if (f < widths.size())
            widths[f] = width;
    }
    return widths;
}

QVector<int> LineFieldWidths(const QVector<db::FieldInfo>& fields)
{
    QVector<int> widths(fields.size() + 1, 50);
    widths[0] = 40;
    for (int f : {14, 25, 27, 28}) {
        if (f < widths.size())
            widths[f] = 80;
    }
    for (int f : {1, 2, 4, 23, 24}) {
        if (f < widths.size())
            widths[f] = 0;
    }
    if (5 < widths.size())
        widths[5] = 110;
    // The mask column is found by name because its position varies between tables. This runs last
    // so that it overrides a width set by position above.
    for (int f = 1; f <= fields.size(); ++f) {
        if (fields[f - 1].name == u"工序"_s)
            widths[f] = 0;
    }
    return widths;
}

// The number passes through qint64 so that masks with the highest of the 32 bits set are converted
// whole.
quint32 StepMask(const QString& text)
{
    return quint32(qint64(fieldtext::LeadingNumber(text)));
}

QVector<CProcessStep> ProcessChart(db::Connection& connection, const QString& warehouse,
                                   quint32 mask)
{
    QVector<CProcessStep> steps;
    QSet<int> seen;
    db::Recordset rs(connection, u"SELECT * FROM 工序 where 仓库代号=?"_s, {warehouse});
    for (; !rs.isEOF(); rs.moveNext()) {
        bool ok = false;
        const int number = fieldtext::FieldText(rs, u"排序号"_s).trimmed().toInt(&ok);
        // The range 1 to 31 keeps the shift below within 32 bits. A later row with a number
        // already seen is ignored, so the first one read decides.
        if (!ok || number < 1 || number > 31 || seen.contains(number))
            continue;
        seen.insert(number);
        CProcessStep step;
        step.number = number;
        step.name = fieldtext::FieldText(rs, u"名称"_s);
        auto whole = [&](const QString& field) {
            return int(fieldtext::LeadingNumber(fieldtext::FieldText(rs, field)));
        };
        step.x = whole(u"x"_s);
        step.y = whole(u"y"_s);
        step.w = whole(u"w"_s);
        step.h = whole(u"h"_s);
        const bool paid =
            fieldtext::LeadingNumber(fieldtext::FieldText(rs, u"工资每工时"_s)) != 0 ||
            fieldtext::LeadingNumber(fieldtext::FieldText(rs, u"半成品工资"_s)) != 0;
        // Step n is bit n - 1: mask 5 has bits 0 and 2 set and marks steps 1 and 3 as done. A done
        // step is shown as done whether or not it earns a wage.
        if (mask & (quint32(1) << (number - 1)))
            step.state = CProcessStep::State::Done;
        else
            step.state = paid ? CProcessStep::State::Paid : CProcessStep::State::Unpaid;
        steps.append(step);
    }
    // The query sets no order, so the steps are sorted here. Their numbers are unique, which
    // leaves only one possible result.
    std::sort(steps.begin(), steps.end(),
              [](const CProcessStep& a, const CProcessStep& b) { return a.number < b.number; });
    return steps;
}
