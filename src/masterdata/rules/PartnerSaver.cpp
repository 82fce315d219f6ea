/*
 * Queries, checks, saves, deletes and balances the rows of the customer, supplier, staff and work
 * step tables. One settings record per table says which right opens it, which cells must be filled
 * and where its balance is kept; an unset entry switches the matching step off. Grid column 1
 * holds the key, the table's first field, and column c shows field c - 1 counted from 0. A save
 * checks every row before the first is written, while deleting and balancing find records by the
 * display text of the key.
 */
#include "PartnerSaver.h"

#include "core/Rights.h"
#include "core/UserRights.h"
#include "masterdata/rules/CatalogRules.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/CreditOpenBalances.h"
#include "posting/FieldText.h"
#include "posting/FigureRules.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"
#include "posting/TextRules.h"

#include <QDate>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Staff and steps set neither lineTable nor balanceColumn, and the balance functions below take
// the empty text as "this table has no balance". A new table with a balance needs both, along with
// documentKind and balanceGridColumn.
QVector<CPartnerTable> buildTables()
{
    QVector<CPartnerTable> tables;
    CPartnerTable customers;
    customers.table = u"客户"_s;
    customers.ownRight = RIGHT_SALES;
    customers.hiddenColumns = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16};
    customers.balanceColumn = u"应收款"_s;
    customers.balanceGridColumn = 17;
    customers.lineTable = u"销货明细"_s;
    customers.lineNameColumn = u"客户名"_s;
    customers.documentKind = CDocKind::Sale;
    tables.append(customers);

    CPartnerTable suppliers;
    suppliers.table = u"供应商"_s;
    suppliers.ownRight = RIGHT_PURCHASE;
    suppliers.hiddenColumns = {7, 8, 10, 11};
    suppliers.requiredCells = {{2, u"供应商类别不能为空！"_s},
                               {3, u"供应商不能为空！"_s},
                               {4, u"电话不能为空！"_s},
                               {5, u"地址不能为空！"_s}};
    suppliers.balanceColumn = u"应付款"_s;
    suppliers.balanceGridColumn = 12;
    suppliers.lineTable = u"进货明细"_s;
    suppliers.lineNameColumn = u"供应商"_s;
    suppliers.documentKind = CDocKind::Receipt;
    tables.append(suppliers);

    CPartnerTable staff;
    staff.table = u"员工"_s;
    staff.ownRight = RIGHT_DISPATCH;
    // The order here is the order of checking: a row lacking both cells 10 and 8 is refused with
    // the message for 10.
    staff.requiredCells = {
        {2, u"姓名不能为空！"_s}, {10, u"仓库代号不能为空！"_s}, {8, u"工号不能为空！"_s}};
    staff.warehouseFiltered = true;
    tables.append(staff);

    CPartnerTable steps;
    steps.table = u"工序"_s;
    steps.ownRight = RIGHT_DISPATCH;
    steps.hiddenColumns = {8, 9, 10, 11};
    steps.narrowColumns = {6, 7, 12, 13};
    steps.requiredCells = {{12, u"仓库代号不能为空！"_s}, {13, u"排序号不能为空！"_s}};
    steps.warehouseFiltered = true;
    tables.append(steps);
    return tables;
}

// A row may be shorter than the table has columns; a cell past its end counts as empty. A negative
// column is not caught.
QString cell(const QStringList& row, int column)
{
    return column < row.size() ? row[column] : QString();
}

QString cutQuestion(const QString& text, const QString& column, int excess)
{
    return text + u"\r\n\r\n "_s + column + u"字段太长了!"_s + u"多了%1个字符。"_s.arg(excess) +
           u"是否自动丢弃多余部分？"_s;
}

QVector<db::FieldInfo> fieldsOf(db::Connection& connection, const QString& table)
{
    // The condition is never true, so no records are fetched, yet the recordset still describes
    // the table's columns.
    db::Recordset rs(connection, u"SELECT * FROM "_s + table + u" WHERE 1=0"_s);
    QVector<db::FieldInfo> fields;
    for (int i = 0; i < rs.fieldCount(); ++i)
        fields.append(rs.fieldInfo(i));
    return fields;
}

bool isNumberField(db::FieldType type)
{
    return type == db::FieldType::SmallInt || type == db::FieldType::Integer ||
           type == db::FieldType::Single || type == db::FieldType::Double;
}

// Checks (and on the operator's word shortens) the cells of one row; false stops the save with
// the refusal in *report.
bool checkRow(const QString& table, const QVector<db::FieldInfo>& fields, const CPartnerTable* info,
              QStringList& row, const AskFn& ask, CReport& report)
{
    auto tell = [&](const QString& text) {
        report.Refuse(text, CReport::Style::PlainPrompt);
        return false;
    };
    // Starts at 2 because column 1 is the key. Column 2 is checked against fields[1], and so on.
    // Empty cells pass here; the required ones are caught further down.
    for (int c = 2; c <= fields.size(); ++c) {
        const db::FieldInfo& field = fields[c - 1];
        const QString text = textrules::TrimmedRight(cell(row, c));
        if (text.isEmpty())
            continue;
        const int excess = textrules::Excess(field, text);
        if (excess > 0) {
            // Without an ask function, or when the answer is no, the save stops with nothing added
            // to the report. The cut goes into the caller's row, so it remains in the grid even if
            // a later check refuses the save.
            if (!ask || !ask(cutQuestion(text, field.name, excess)))
                return false;
            // Cut on a character boundary: a character across the limit goes whole.
            SetGridCell(row, c, textrules::CutToColumn(field, text));
        } else if (field.type == db::FieldType::Date) {
            if (!fieldtext::IsDateText(text))
                return tell(text + u"日期格式不对！"_s);
        } else if (isNumberField(field.type)) {
            QString note;
            if (!fieldtext::IsNumericText(text, &note)) {
                // The check may give a note of its own; it is reported ahead of the general
                // message, not in place of it.
                if (!note.isEmpty())
                    report.Refuse(note, CReport::Style::Application);
                return tell(text + u"数字中有非法字符！"_s);
            }
            // A whole-number column would round a decimal silently.
            if (IsWholeNumberField(field) && !IsWholeNumberText(text))
                return tell(text + u"数字中有非法字符！"_s);
        }
    }
    if (const QString refusal = RowFigureRefusal(table, fields, row); !refusal.isEmpty())
        return tell(refusal);
    if (info) {
        // Cells are read from the row again, so a text shortened above is judged in its cut form.
        // Blanks at the end do not count as content.
        for (const auto& [column, message] : info->requiredCells) {
            if (textrules::TrimmedRight(cell(row, column)).isEmpty())
                return tell(message);
        }
    }
    return true;
}

// Record positions by the display text of the key (first field).
QHash<QString, int> keyPositions(db::Recordset& rs)
{
    QHash<QString, int> positions;
    const QString keyName = rs.fieldInfo(0).name;
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        const QString key = textrules::TrimmedRight(fieldtext::FieldText(rs, keyName));
        // When two records show the same key, the first one in the recordset keeps it. The
        // positions are meant for moveTo on this same recordset and say nothing about another one.
        if (!key.isEmpty() && !positions.contains(key))
            positions.insert(key, rs.position());
    }
    return positions;
}

} // namespace

const CPartnerTable* FindPartnerTable(const QString& table)
{
    // Built at the first call and never changed afterwards, so the returned pointers stay valid
    // and callers may keep them.
    static const QVector<CPartnerTable> tables = buildTables();
    for (const CPartnerTable& info : tables) {
        if (info.table == table)
            return &info;
    }
    return nullptr;
}

bool PartnerListAllowed(const QString& table, int rights)
{
    if (IsAdministratorRights(rights))
        return true;
    const CPartnerTable* info = FindPartnerTable(table);
    // For a table without settings the finance right alone counts. Either way the operator also
    // needs at least one warehouse right; finance without a warehouse opens nothing.
    const bool function = (rights & RIGHT_FINANCE) || (info && (rights & info->ownRight));
    return function && HasAnyWarehouseRight(rights);
}

db::BoundStatement PartnerBaseQuery(const CPostingContext& context, const QString& table)
{
    const CPartnerTable* info = FindPartnerTable(table);
    // The condition that is always true gives the statement a WHERE, so that the category and
    // balance queries can append their " AND ..." to it. A statement passed to them must already
    // have one.
    if (!info || !info->warehouseFiltered)
        return u"SELECT * FROM %1  where 1=1 "_s.arg(table);
    if (context.SeesAllWarehouses())
        return u"SELECT * FROM %1 where 1=1 "_s.arg(table);
    // Rights only for warehouses that are not loaded: a valid statement that lists nothing.
    return u"SELECT * FROM %1 Where "_s.arg(table) + context.PermittedWarehouseFilter() + u" "_s;
}

db::BoundStatement PartnerCategoryQuery(const db::BoundStatement& baseQuery, const QString& table,
                                        const QString& path)
{
    if (path.isEmpty())
        return baseQuery;
    // The column name is made from the table name: 供应商 is searched by 供应商类别. The prefix match also
    // lists the categories below the path.
    return baseQuery + u" AND ("_s + textrules::LikePrefix(table + u"类别"_s, path) + u")"_s;
}

db::BoundStatement PartnerNonZeroQuery(const db::BoundStatement& baseQuery, const QString& table)
{
    const CPartnerTable* info = FindPartnerTable(table);
    if (!info || info->balanceColumn.isEmpty())
        return baseQuery;
    // Negative balances are listed too. A record whose balance is NULL is not, since SQL does not
    // count NULL <> 0 as true.
    return baseQuery + u" AND "_s + info->balanceColumn + u"<>0 "_s;
}

namespace {

// One write-back of the table's rows in its own transaction; false with the refusal in *report.
bool writeBack(db::Connection& connection, const QString& table, GridRows& rows,
               CFilledRecords& filled, CReport& report, bool addRows, const ProgressFn& progress)
{
    CWriteBackOptions options;
    options.addRows = addRows;
    options.skipFields = {u"图片"_s};
    // The rows learn their keys only once they are stored for good.
    return WriteBackGrid(connection, CBooks::Untouched, u"SELECT * FROM "_s + table, options, rows,
                         filled, report, progress);
}

} // namespace

bool SavePartnerRows(const CPostingContext& context, const QString& table, GridRows& rows,
                     CFilledRecords& filled, CReport& report, const AskFn& ask,
                     const ProgressFn& progress)
{
    const QVector<db::FieldInfo> fields = fieldsOf(context.Db(), table);
    const CPartnerTable* info = FindPartnerTable(table);
    // This loop ends before anything is written, so a fault in the last row also keeps the first
    // from being stored.
    for (QStringList& row : rows) {
        if (!checkRow(table, fields, info, row, ask, report))
            return false;
    }
    return writeBack(context.Db(), table, rows, filled, report, true, progress);
}

bool WritePartnerRowsBack(const CPostingContext& context, const QString& table, GridRows& rows,
                          CFilledRecords& filled, CReport& report)
{
    // With addRows off and no checkRow pass, this is for rows whose records exist already;
    // lengths, dates, numbers and required cells are not examined here.
    return writeBack(context.Db(), table, rows, filled, report, false, {});
}

bool DeletePartnerRecord(db::Connection& connection, const QString& table, const QString& key)
{
    const QString wanted = textrules::TrimmedRight(key);
    if (wanted.isEmpty())
        return false;
    return SaveTransaction(connection, CBooks::Untouched, [&] {
        // The key is compared as trimmed display text, the way the grid holds it, so the whole
        // table is read. Search and deletion share one recordset because the position found
        // belongs to it.
        db::Recordset rs(connection, u"SELECT * FROM "_s + table);
        const auto positions = keyPositions(rs);
        const auto found = positions.constFind(wanted);
        if (found == positions.constEnd())
            return false;
        rs.moveTo(found.value());
        rs.deleteCurrent();
        rs.close();
        return true;
    });
}

void RenameCategoryInRows(GridRows& rows, int categoryColumn, const QString& oldPath,
                          const QString& newPath)
{
    // QString::replace with an empty search text would insert newPath around every character.
    // Column 0 holds no field of the table. The rows change in memory alone; storing them is a
    // separate call.
    if (oldPath.isEmpty() || categoryColumn < 1)
        return;
    for (QStringList& row : rows) {
        if (categoryColumn < row.size())
            row[categoryColumn].replace(oldPath, newPath);
    }
}

namespace {

// Two decimals throughout, so 12.5 becomes "12.50" and no debt "0.00". The same text goes into the
// record and into the grid.
QString BalanceText(double sum)
{
    return QString::asprintf("%.2f", sum);
}

} // namespace

QString PartnerCreditBalance(db::Connection& connection, const QString& table, const QString& name,
                             const QString& from, const QString& to)
{
    const CPartnerTable* info = FindPartnerTable(table);
    // A table without balances gives an empty text, which differs from the "0.00" of a partner who
    // owes nothing.
    if (!info || info->lineTable.isEmpty())
        return {};
    double sum = 0;
    // Iterating a QHash this way yields its values, so every amount returned for the name is added
    // up.
    for (const double partner : OwedByPartner(connection, info->documentKind, from, to, &name))
        sum += partner;
    return BalanceText(sum);
}

void ComputePartnerBalances(db::Connection& connection, const QString& table, const QString& from,
                            const QString& to, GridRows& rows, const ProgressFn& progress)
{
    const CPartnerTable* info = FindPartnerTable(table);
    if (!info || info->balanceColumn.isEmpty())
        return;
    // Balances are collected here and put into the grid after the transaction has ended, so an
    // attempt that rolled back leaves no figures in the rows.
    QVector<QPair<int, QString>> results;
    SaveTransaction(connection, CBooks::Moved, [&] {
        results.clear(); // a write run again keeps nothing of an attempt that rolled back
        // One call fetches the sums of all partners, instead of one query for each row.
        const QHash<QString, double> sums = OwedByPartner(connection, info->documentKind, from, to);
        db::Recordset rs(connection, u"SELECT * FROM "_s + table);
        const QHash<QString, int> positions = keyPositions(rs);
        for (int r = 0; r < rows.size(); ++r) {
            if (progress)
                progress(r + 1);
            // A row not saved yet has no record to hold its balance.
            const auto found = positions.constFind(textrules::TrimmedRight(cell(rows[r], 1)));
            if (found == positions.constEnd())
                continue;
            // The record is found by the key in column 1, the sum by the name in column 3. A name
            // without a sum gets 0, so "0.00" overwrites an older balance.
            const QString balance =
                BalanceText(sums.value(textrules::TrimmedRight(cell(rows[r], 3))));
            rs.moveTo(found.value());
            fieldtext::PutFieldText(rs, info->balanceColumn, balance, nullptr);
            rs.update();
            results.append({r, balance});
        }
        rs.close();
    });
    for (const auto& [r, balance] : results)
        SetGridCell(rows[r], info->balanceGridColumn, balance);
}
