/*
 * Lists lines of the trade tables in a grid, adds them up, and writes back or deletes lines picked
 * there. The mode selects a table, rights and document kind from one fixed list, and the statement
 * functions turn these into SQL that ends inside an open WHERE, so that further AND clauses can
 * follow. TradeLayout must be built from the fields of the recordset that ReadTradeRows then
 * reads, because the rows, the totals and the owed amounts are found through its column map. The
 * records remembered during reading go back into SaveTradeRows together with the edited rows.
 */
#include "TradeLists.h"

#include "core/Rights.h"
#include "core/UserRights.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/InList.h"
#include "platform/db/Recordset.h"
#include "posting/CreditOpenBalances.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"
#include "purchasing/rules/TradeHistory.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// The line table comes from the document kind, so a mode and its documents cannot name different
// tables.
CTradeModeInfo TradeModeOf(CTradeMode mode, const QString& title, int rights,
                           CDocumentMode document)
{
    return {mode, title, DocumentModeInfo(document).lineTable, rights, document};
}

// The entries must stand in the order of CTradeMode, because TradeModeInfo uses the enum value as
// index.
const std::array<CTradeModeInfo, 5>& Modes()
{
    static const std::array<CTradeModeInfo, 5> modes{{
        TradeModeOf(CTradeMode::Purchases, u"进货查询"_s, RIGHT_PURCHASE_QUERY,
                    CDocumentMode::Receipt),
        TradeModeOf(CTradeMode::Outsourced, u"外购查询"_s, RIGHT_PROCUREMENT,
                    CDocumentMode::Outsourced),
        TradeModeOf(CTradeMode::Sales, u"销售查询"_s, RIGHT_SALES_QUERY, CDocumentMode::Sales),
        TradeModeOf(CTradeMode::Payables, u"应付帐款"_s, RIGHT_PURCHASE_QUERY | RIGHT_PROCUREMENT,
                    CDocumentMode::Receipt),
        TradeModeOf(CTradeMode::Receivables, u"应收帐款"_s, RIGHT_SALES_QUERY,
                    CDocumentMode::Sales),
    }};
    return modes;
}

// Line-table columns the layout moves or resizes.
// 结帐情况 stands at the same place in the three line tables.
constexpr int kSettled = LineFields(CDocKind::Sale).payField;
// TradeLayout drops the fields after the 37th, so they get neither a title nor a place in the
// grid.
constexpr int kMaxFields = 37;
// One list serves both TradeLayout, which reports these columns as figures, and SaveTradeRows,
// which skips them when writing; a name added here changes both.
const QStringList kFigureFields = {QStringLiteral("数量"), QStringLiteral("单价"),
                                   QStringLiteral("金额")};

// Every listed line's 金额 reads its 数量 × 单价 as stored, in cents; only the lines where it
// does not are written.
void WriteLineAmounts(db::Connection& connection, const QString& table, const GridRows& rows)
{
    // Cell 1 is the 序号 in table order. A row whose cell holds no whole number, such as a blank
    // one, is passed over.
    QVariantList serials;
    for (const QStringList& row : rows) {
        bool ok = false;
        const qint64 serial = row.value(1).trimmed().toLongLong(&ok);
        if (ok)
            serials.append(serial);
    }
    // The text is built once for all portions, so its number of marks has to suit each portion
    // bound to it below.
    const QString read = u"SELECT 序号, 数量, 单价, 金额 FROM %1 WHERE 序号 IN ("_s.arg(table) +
                         db::InListMarks() + u')';
    for (const QVariantList& portion : db::InListPortions(serials)) {
        db::Recordset rs(connection, read, portion);
        for (; !rs.isEOF(); rs.moveNext()) {
            // The comparison below is exact, so the product is first brought to two decimals: 3 ×
            // 0.1 as doubles gives 0.30000000000000004, which would differ from a stored 0.3 and
            // cause a needless write.
            const double amount =
                fieldtext::ReadBack(rs.value(1).toDouble() * rs.value(2).toDouble(), 2);
            // A null 金额 also converts to 0, so without the null test a line worth 0 would keep its
            // null.
            if (!rs.value(3).isNull() && rs.value(3).toDouble() == amount)
                continue;
            connection.execute(u"UPDATE %1 SET 金额=? WHERE 序号=?"_s.arg(table),
                               {amount, rs.value(0).toLongLong()});
        }
    }
}

} // namespace

// The title must match exactly; an unknown one gives nullopt rather than a default mode.
std::optional<CTradeMode> TradeModeFromTitle(const QString& title)
{
    for (const CTradeModeInfo& info : Modes())
        if (info.title == title)
            return info.mode;
    return std::nullopt;
}

const CTradeModeInfo& TradeModeInfo(CTradeMode mode)
{
    return Modes()[size_t(mode)];
}

bool TradeQueryAllowed(int rights, CTradeMode mode)
{
    if (IsAdministratorRights(rights))
        return true;
    const int needed = TradeModeInfo(mode).rights;
    // All the needed bits must be present: Payables asks for RIGHT_PURCHASE_QUERY and
    // RIGHT_PROCUREMENT, and a user holding just one of them fails. RIGHT_FINANCE stands in for
    // these bits but not for the warehouse bit tested next.
    const bool function = (rights & RIGHT_FINANCE) || (rights & needed) == needed;
    return function && HasAnyWarehouseRight(rights);
}

db::BoundStatement TradeBaseStatement(const CPostingContext& context, CTradeMode mode)
{
    const CTradeModeInfo& info = TradeModeInfo(mode);
    if (!info.IsAccount())
        return TradeLinesStatement(context, mode);
    if (context.SeesAllWarehouses())
        return u"SELECT * FROM %1 WHERE 结帐情况='赊帐' "_s.arg(info.table);
    return u"SELECT * FROM %1 Where (结帐情况='赊帐') AND "_s.arg(info.table) +
           context.PermittedWarehouseFilter() + u" "_s;
}

db::BoundStatement TradeLinesStatement(const CPostingContext& context, CTradeMode mode)
{
    const CTradeModeInfo& info = TradeModeInfo(mode);
    // WHERE 1=1 filters nothing; it gives the clauses appended later a condition to follow with
    // AND, as the warehouse filter does in the other branch.
    if (context.SeesAllWarehouses())
        return u"SELECT * FROM %1 WHERE 1=1 "_s.arg(info.table);
    return u"SELECT * FROM %1 Where "_s.arg(info.table) + context.PermittedWarehouseFilter() +
           u" "_s;
}

std::optional<db::BoundStatement> TradeDateClause(const QString& from, const QString& to)
{
    // The lines' 日期 range is the same for every document kind.
    const std::optional<CDocumentConditions> range =
        DateQueryConditions(CDocumentMode::Sales, from, to, false);
    if (!range)
        return std::nullopt;
    // The clause closes the statement with its ORDER By, so it has to be the last part appended.
    return range->lines + u"ORDER By 日期"_s;
}

CTradeLayout TradeLayout(CTradeMode mode, const QVector<db::FieldInfo>& allFields,
                         bool simpleEdition)
{
    const QVector<db::FieldInfo> fields = allFields.mid(0, kMaxFields);
    const int n = int(fields.size());
    CTradeLayout layout;
    layout.titles = FieldTitles(fields);
    // The lists are one longer than the fields: index 0 is the row number, and table column k is
    // described by fields[k - 1].
    layout.widths = QVector<int>(n + 1, 0);
    layout.left = QVector<bool>(n + 1, false);
    layout.widths[0] = 40;
    static const QStringList leftNames = {u"产品"_s,     u"产品名称"_s, u"产品类别"_s,
                                          u"规格型号"_s, u"供应商"_s,   u"备注"_s};
    for (int k = 1; k <= n; ++k) {
        layout.widths[k] = DefaultListWidth(fields[k - 1]);
        layout.left[k] = leftNames.contains(fields[k - 1].name);
    }
    // Width 0 hides these columns but leaves them in the map, so their cells are still in the row
    // texts. The simple edition may give one a width again further down, as it does with column 15
    // in Sales.
    for (int k : {1, 2, 3, 4, 13, 14, 15}) {
        if (k <= n)
            layout.widths[k] = 0;
    }
    // k is a table column, not a grid column, so the widths set below stay with their field
    // wherever the reordering puts it.
    auto width = [&](int k, int w) {
        if (k <= n)
            layout.widths[k] = w;
    };

    // order[g] is the table column shown at grid column g. It starts as the identity, and each
    // change below has to keep every table column in it exactly once.
    QVector<int> order(n + 1);
    for (int g = 0; g <= n; ++g)
        order[g] = g;
    if (mode == CTradeMode::Purchases && n >= 19) {
        // 金额 next to 单价, 存放地 moved out of the way.
        std::swap(order[10], order[19]);
        if (simpleEdition) {
            for (int k : {2, 15, 16, 10, 18})
                width(k, 0);
            width(19, 60);
        }
    } else if (mode == CTradeMode::Sales && n >= 21) {
        // 规格 after the product's name, 金额 where 结帐情况 stands in the other modes.
        order[6] = 21;
        order[7] = 6;
        order[8] = 7;
        order[9] = 8;
        order[10] = 9;
        order[21] = 10;
        order[11] = 20;
        order[20] = 11;
        if (simpleEdition) {
            for (int k : {2, 10, 17, 19, 22, 23})
                width(k, 0);
            width(15, 50);
            width(16, 100);
            width(21, 80);
        }
    }
    layout.map = ColumnMapFrom(order);
    layout.editable = TradeModeInfo(mode).IsAccount() || simpleEdition;
    // 0 is the row number's column and so means that the table has no 结帐情况 among its fields.
    layout.settledColumn = kSettled <= n ? layout.map.columnOfField[kSettled] : 0;
    for (int k = 1; k <= n; ++k) {
        if (kFigureFields.contains(fields[k - 1].name))
            layout.figureColumns.append(layout.map.columnOfField[k]);
    }
    return layout;
}

bool TradeRowMatches(const QStringList& cells, const CSearchTerms& terms)
{
    // An empty second term is found nowhere: "a," finds nothing, "a;" what holds a.
    if (terms.mode != CSearchTerms::Single && terms.term2.isEmpty())
        return terms.mode == CSearchTerms::Either &&
               RowMatches(cells, {terms.term1, QString(), CSearchTerms::Single});
    return RowMatches(cells, terms);
}

CTradeListTotals ReadTradeRows(db::Recordset& rs, CTradeMode mode, const CTradeLayout& layout,
                               const std::optional<CSearchTerms>& search, CFilledRecords* filled,
                               const TradeRowFn& onRow, const ProgressFn& progress,
                               const CCreditOpenBalances* owed)
{
    CTradeListTotals totals;
    const int remark = rs.fieldIndex(u"备注"_s);
    const int serial = rs.fieldIndex(u"序号"_s);
    // fieldIndex counts from 0 and the layout from 1. A missing 金额 gives -1 + 1 = 0, the row
    // number's place, which the amountColumn > 0 test below rejects.
    const int amountColumn = owed && TradeModeInfo(mode).IsAccount()
                                 ? layout.map.columnOfField.value(rs.fieldIndex(u"金额"_s) + 1, -1)
                                 : -1;
    const int quantity = rs.fieldIndex(u"数量"_s);
    const int price = rs.fieldIndex(u"单价"_s);
    // Looked up for Sales alone, so the cost total stays 0 in the other modes.
    const int purchasePrice = mode == CTradeMode::Sales ? rs.fieldIndex(u"进价"_s) : -1;
    // The totals add up the texts the row shows.
    auto cell = [&](const QStringList& texts, int field) {
        return field < 0 ? QString() : texts.value(layout.map.columnOfField.value(field + 1, -1));
    };
    CTradeTotals amount;
    CTradeTotals cost;
    int read = 0;
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        // Counts records read, including those left out below, so the progress moves on even when
        // a search finds little.
        if (progress)
            progress(++read);
        if (!search && remark >= 0 && rs.value(remark).toString().trimmed() == u"无效"_s)
            continue;
        // totals.rows grows only for rows that are kept, so the numbers run without gaps: if the
        // third record is left out, the fourth is shown as 3.
        QStringList texts = ListRowTexts(rs, layout.map, totals.rows + 1);
        // Replaced before the search test, so a search compares the amount the user sees. The 'g'
        // format drops trailing zeros: 120.50 reads 120.5.
        if (amountColumn > 0 && amountColumn < texts.size() && serial >= 0)
            texts[amountColumn] =
                QString::number(owed->LineOwed(rs.value(serial).toLongLong()), 'g', 15);
        // The row number is cut off first, or a search for 3 would find the third row whatever it
        // holds.
        if (search && !TradeRowMatches(texts.mid(1), *search))
            continue;
        const QString q = cell(texts, quantity);
        amount.Add(q, cell(texts, price));
        if (purchasePrice >= 0)
            cost.Add(q, cell(texts, purchasePrice));
        ++totals.rows;
        // Called for kept rows only and in the order they go to onRow, so the remembered records
        // match the list.
        if (filled)
            filled->Remember(rs);
        // The texts are moved away here, so the totals have to be taken before.
        onRow(std::move(texts));
    }
    totals.amount = amount.amount;
    totals.cost = cost.amount;
    return totals;
}

CTradeList ReadTradeList(db::Recordset& rs, CTradeMode mode, const CTradeLayout& layout,
                         const std::optional<CSearchTerms>& search, const CCreditOpenBalances* owed)
{
    CTradeList list;
    const CTradeListTotals totals = ReadTradeRows(
        rs, mode, layout, search, &list.filled,
        [&](QStringList&& row) { list.rows.append(std::move(row)); }, {}, owed);
    list.amount = totals.amount;
    list.cost = totals.cost;
    return list;
}

QString TotalText(double value)
{
    return QString::asprintf("%.2f", value);
}

CReport SaveTradeRows(const CPostingContext& context, CTradeMode mode, GridRows rows,
                      CFilledRecords& filled)
{
    return Guarded([&](CReport& report) {
        CWriteBackOptions options;
        options.addRows = false;
        // Pictures and the three figures are left out of the write-back, so figure texts in the
        // rows never reach the table through it.
        options.skipFields = QStringList{u"图片"_s} + kFigureFields;
        CGridWriteBack writer(context.Db(), TradeLinesStatement(context, mode), options);
        WriteBackInTransaction(
            context.Db(), CBooks::Moved, report,
            [&] {
                writer.Write(rows, filled);
                // Works inside the same transaction step as the cells, and multiplies the figures
                // stored in the table, not the texts in the rows.
                WriteLineAmounts(context.Db(), TradeModeInfo(mode).table, rows);
            },
            [&] { writer.Apply(rows, filled); });
    });
}

bool DeleteTradeLine(const CPostingContext& context, CTradeMode mode, const CTradeLineTexts& line)
{
    bool keyOk = false;
    bool productOk = false;
    const qint64 key = line.key.trimmed().toLongLong(&keyOk);
    const qint64 product = line.product.trimmed().toLongLong(&productOk);
    // Without a numeric key and product no line can be identified, so no transaction is opened.
    if (!keyOk || !productOk)
        return false;
    return SaveTransaction(context.Db(), CBooks::Moved, [&] {
        const db::BoundStatement statement =
            TradeLinesStatement(context, mode) +
            db::BoundStatement{
                u"AND %1=? AND 产品编码=? ORDER BY 序号"_s.arg(TradeModeInfo(mode).KeyColumn()),
                {key, product}};
        db::Recordset rs(context.Db(), statement.sql, statement.values);
        for (; !rs.isEOF(); rs.moveNext()) {
            // Compared as text because the caller passes what the list showed; the query narrows
            // by key and product only.
            if (fieldtext::FieldText(rs, u"日期"_s) == line.date &&
                fieldtext::FieldText(rs, u"数量"_s) == line.quantity &&
                fieldtext::FieldText(rs, u"单价"_s) == line.price) {
                // Stops at the first match: of two identical lines, the one with the higher 序号
                // stays.
                rs.deleteCurrent();
                return true;
            }
        }
        return false;
    });
}

bool ApplyTradePrintWidths(const QString& dataFolder, QVector<int>* widths)
{
    // The name is joined on directly, so dataFolder must end with a separator. The file is the
    // same for whichever mode is printed.
    return ApplyPrintWidthFile(dataFolder + u"打印进货查询列表宽.txt"_s, widths);
}
