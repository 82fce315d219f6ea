/*
 * Builds the queries, column layout and rights checks of the plan and sales lists, and carries
 * their edits into the database. A grid save checks the rows, writes the changed cells and then
 * carries the current month's target to the partner plan, all under one transaction. A sheet
 * import first checks the cells without writing, then writes the accepted rows in portions,
 * updating the caller's grid rows after each. Table and column names become part of the SQL text,
 * while keys and cell values are bound, which is why key texts pass isKey before they are
 * converted.
 */
#include "production/rules/PlanRules.h"

#include "core/Rights.h"
#include "core/UserRights.h"
#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "platform/db/InList.h"
#include "platform/db/Recordset.h"
#include "platform/db/Value.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "posting/ProductReads.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"
#include "posting/TextRules.h"
#include "production/bom/BomFiles.h"
#include "production/rules/ProductionQuery.h"

#include <cmath>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kPicture = u"图片"_s;

bool anyLoadedWarehouse(int rights, int warehouseCount)
{
    // Both limits matter: a right for a slot beyond the loaded warehouses counts for nothing, and
    // a count above RIGHT_WAREHOUSE_SLOTS must not ask for a slot that has no right.
    for (int i = 0; i < qMin(warehouseCount, RIGHT_WAREHOUSE_SLOTS); ++i) {
        if (HasWarehouseRight(rights, i))
            return true;
    }
    return false;
}

bool isPlan(const QString& table)
{
    return table == DailyPlanTable() || table == MonthlyPlanTable();
}

bool isNumber(db::FieldType type)
{
    switch (type) {
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::Single:
    case db::FieldType::Double:
        return true;
    default:
        return false;
    }
}

// A key typed into a grid or read from a sheet before it goes into a statement.
// A code a plan row can have (longer codes name no row).
bool isKey(const QString& text)
{
    // The form of the text is tested before its value. Callers convert the same trimmed text with
    // toLongLong afterwards and rely on this having passed.
    return bom::IsProductCode(text.trimmed()) && IsKeyValue(double(text.trimmed().toLongLong()));
}

QString monthColumn(const QDate& today)
{
    return u"%1月"_s.arg(today.month());
}

// The current month's target of the listed plan rows carried to the other plan.
void synchronisePlans(const CPostingContext& context, const QString& table,
                      const db::BoundStatement& statement)
{
    db::Connection& connection = context.Db();
    const bool daily = table == DailyPlanTable();
    const QString partnerTable = daily ? MonthlyPlanTable() : DailyPlanTable();
    const QString month = monthColumn(context.now.date());
    // The columns swap roles with the direction. In March a save of the daily plan copies its 月计划
    // into 3月 of the monthly plan, and a save of the monthly plan copies its 3月 into 月计划 of the
    // daily one.
    const QString source = daily ? u"月计划"_s : month;
    const QString target = daily ? month : u"月计划"_s;
    // The list statement is run again here, so the loop sees the values the save has just written
    // and keeps to the category the list was narrowed to.
    db::Recordset listed(connection, statement.sql, statement.values);
    for (; !listed.isEOF(); listed.moveNext()) {
        const QString code = fieldtext::FieldText(listed, u"产品编码"_s).trimmed();
        if (!isKey(code))
            continue;
        db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 产品编码=?"_s.arg(partnerTable),
                         {code.toLongLong()});
        // A product the partner lacks gets a new row with its code; otherwise the row found is
        // edited. The assignments below serve both cases.
        if (rs.isEOF()) {
            rs.addNew();
            rs.setValue(u"产品编码"_s, code.toLongLong());
        }
        for (const QString& field : {u"产品类别"_s, u"产品名称"_s})
            rs.setValue(field, listed.value(field));
        // A missing sort number leaves the partner's own order as it is.
        if (!listed.value(u"排序号"_s).isNull())
            rs.setValue(u"排序号"_s, listed.value(u"排序号"_s));
        // An empty target leaves the partner's figure alone.
        if (!listed.value(source).isNull())
            rs.setValue(target, listed.value(source));
        rs.update();
    }
}

// The first figure below 0 among the targets and the day or month quantities of a plan's rows
// (grid columns 5 up to, not including, 排序号), named by its row and column.
QString negativePlanFigure(const QVector<db::FieldInfo>& fields, const GridRows& rows)
{
    for (int r = 0; r < rows.size(); ++r) {
        // Grid column c holds field c - 1. Stopping before fields.size() leaves out the last
        // field, so a negative sort number is not refused. The second bound lets short rows
        // through without reading past their end.
        for (int c = 5; c < fields.size() && c < rows[r].size(); ++c) {
            const double value = fieldtext::LeadingNumber(rows[r][c]);
            if (value < 0)
                return u"第%1行%2%3不能小于0！"_s.arg(r + 1).arg(fields[c - 1].name,
                                                                 fieldtext::DecimalText(value));
        }
    }
    return {};
}

} // namespace

const QString& DailyPlanTable()
{
    static const QString table = u"生产计划表"_s;
    return table;
}

const QString& MonthlyPlanTable()
{
    static const QString table = u"生产计划月表"_s;
    return table;
}

const QString& SalesStatsTable()
{
    static const QString table = u"产品类别月销售统计"_s;
    return table;
}

bool PlanAllowed(int rights, int warehouseCount)
{
    if (IsAdministratorRights(rights))
        return true;
    return (rights & RIGHT_FINANCE) != 0 && anyLoadedWarehouse(rights, warehouseCount);
}

bool ProductionPurchaseAllowed(int rights, int warehouseCount)
{
    if (IsAdministratorRights(rights))
        return true;
    return (rights & RIGHT_PRODUCTION_QUERY) != 0 && anyLoadedWarehouse(rights, warehouseCount);
}

db::BoundStatement PlanListQuery(const QString& table, const QString& categoryPath)
{
    db::BoundStatement sql(u"SELECT * FROM "_s + table);
    // An empty path adds no condition and lists the whole table.
    if (!categoryPath.isEmpty())
        sql += u" WHERE "_s + textrules::LikePrefix(u"产品类别"_s, categoryPath);
    // 编码 settles the order of plan rows that share a sort number.
    sql += isPlan(table) ? u" ORDER BY 排序号, 编码"_s : u" ORDER BY 编码"_s;
    return sql;
}

QVector<CPlanColumn> PlanColumns(const QString& table, const db::Recordset& rs)
{
    static const QStringList leftAligned = {u"产品名称"_s, u"产品类别"_s, u"规格型号"_s,
                                            u"产品编号"_s, u"供应商"_s,   u"备注"_s};
    QVector<CPlanColumn> columns = {{u"序号"_s, 40, false}};
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const db::FieldInfo& field = rs.fieldInfo(i);
        // A column is as wide as the larger of its field size and its heading in GBK bytes, held
        // between 7 and 15 and multiplied by 5. A size of 3 gives 35, 10 gives 50 and 40 gives 75.
        const int size = qMax(DefinedSize(field), text::gbkLength(field.name));
        columns.append({field.name, 5 * qMin(15, qMax(7, size)), leftAligned.contains(field.name)});
    }
    // The record key stays in the grid at width 0, because saving, clearing and deleting find the
    // record by it.
    if (columns.size() > 1)
        columns[1].width = 0;
    // The plans hide two more columns after the key and give the next two fixed widths. These
    // positions rest on the field order of the table, so a field inserted near the front would
    // shift them.
    if (isPlan(table) && columns.size() > 5) {
        columns[2].width = 0;
        columns[3].width = 0;
        columns[4].width = 200;
        columns[5].width = 60;
    }
    return columns;
}

int PlanFixedColumns(const QString& table)
{
    return isPlan(table) ? 5 : 3;
}

QString PlanCellText(const QString& fieldText)
{
    // Exactly "0" is blanked; a text such as "0.5" stays.
    return fieldText == u"0"_s ? QString() : fieldText;
}

bool DayShaded(const QDate& today, int day)
{
    const QDate date = QDate(today.year(), today.month(), 1).addDays(day - 1);
    const QDate newYear(today.year(), 1, 1);
    const qint64 n = newYear.daysTo(date);
    const int w = newYear.dayOfWeek() % 7; // 0 = Sunday
    // Adding w lines the count up with weeks that start on Sunday. If 1 January is a Wednesday, w
    // is 3: that day gives (0 + 3 + 7) / 7 = 1, odd and shaded, Saturday the 4th gives 13 / 7 = 1,
    // and Sunday the 5th gives 14 / 7 = 2, not shaded.
    return ((n + w + 7) / 7) % 2 == 1;
}

bool TargetMismatch(const QString& target, const QStringList& parts)
{
    qint64 sum = 0;
    for (const QString& part : parts)
        sum += qint64(fieldtext::LeadingNumber(part));
    // Each figure loses its fraction before it is added or compared, so parts of 2.9 and 2.9 make
    // 4 and agree with a target of 4.5.
    return qint64(fieldtext::LeadingNumber(target)) != sum;
}

QVector<int> AllocateDays(int target, int* offset)
{
    if (target <= 0)
        return {};
    QVector<int> days(31, 0);
    if (target > 31) {
        // The division rest goes one each to the first days: for 70 the quotient is 2 and the rest
        // 8, so days 1 to 8 get 3, the other 23 get 2, and the sum is 70 again.
        for (int d = 0; d < 31; ++d)
            days[d] = target / 31 + (d < target % 31 ? 1 : 0);
        return days;
    }
    // The offset belongs to the caller and is carried from row to row, so successive small targets
    // start on different days. It moves only on this path; larger targets and those of 0 or below
    // leave it alone.
    if (*offset >= 7)
        *offset = 0;
    int b = (*offset)++;
    // A target of 10 has a step of 3. From offset 6 it marks indexes 6, 9 and so on up to 30, then
    // goes back to 0 for the tenth day. A target of 31 has a step of 1 and marks the whole month.
    const int step = 31 / target;
    for (int i = 0; i < target; ++i) {
        if (b > 30)
            b = 0;
        days[b] = 1;
        b += step;
    }
    return days;
}

QString ClearQuestion()
{
    return u"确实要清空所有数据吗？"_s;
}

void ClearPlanRows(const CPostingContext& context, const QString& table, const QStringList& keys)
{
    db::Connection& connection = context.Db();
    // The condition matches no record; the query is run for the field names and their order.
    db::Recordset shape(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
    db::Backend& b = connection.backend();
    // From the target (plans) or 1日 (sales) up to the last field, which keeps its value.
    const int first = isPlan(table) ? 4 : 2;
    QStringList sets;
    for (int f = first; f < shape.fieldCount() - 1; ++f)
        sets << b.quoteIdentifier(shape.fieldInfo(f).name) + u"=0"_s;
    QVariantList listed;
    for (const QString& key : keys) {
        // Keys that name no record, such as the empty key of a row not saved yet, are dropped
        // quietly.
        if (isKey(key))
            listed << key.trimmed().toLongLong();
    }
    // Without fields or keys there is no statement to run, so no transaction is opened either.
    if (sets.isEmpty() || listed.isEmpty())
        return;
    const QString sql = u"UPDATE "_s + b.quoteIdentifier(table) + u" SET "_s + sets.join(u", "_s) +
                        u" WHERE "_s + b.quoteIdentifier(shape.fieldInfo(0).name) + u" IN ("_s +
                        db::InListMarks() + u')';
    // One SQL text serves all portions of the key list. They share the transaction, so a long list
    // is not left half cleared when a later portion fails.
    SaveTransaction(connection, CBooks::Untouched, [&] {
        for (const QVariantList& portion : db::InListPortions(listed))
            b.execute(sql, portion);
    });
}

void DeletePlanRow(const CPostingContext& context, const QString& table, const QString& key)
{
    // A row without a usable key has no record to delete, so the call does nothing and reports
    // nothing.
    if (!isKey(key))
        return;
    db::Connection& connection = context.Db();
    // The first field of the table is taken as its key, so the statement needs no fixed column
    // name.
    db::Recordset shape(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
    db::Backend& b = connection.backend();
    SaveTransaction(connection, CBooks::Untouched, [&] {
        b.execute(u"DELETE FROM "_s + b.quoteIdentifier(table) + u" WHERE "_s +
                      b.quoteIdentifier(shape.fieldInfo(0).name) + u"=?"_s,
                  {key.trimmed().toLongLong()});
    });
}

void CheckEditedCells(const QVector<db::FieldInfo>& fields, GridRows& rows,
                      const CFilledRecords& filled, bool zeroEmptied, CReport& report)
{
    for (QStringList& row : rows) {
        // The filled values are found by record key, not by row position. A row the fill does not
        // know has no stored values, so its empty cells are not turned into 0 below.
        const QVector<QVariant>* before = filled.Find(textrules::TrimmedRight(row.value(1)));
        for (int c = 2; c <= fields.size() && c < row.size(); ++c) {
            const db::FieldInfo& field = fields[c - 1];
            const QVariant stored = before ? before->value(c - 1) : QVariant();
            // Only a number that held a value becomes 0. One that was null and is still empty goes
            // on to the ordinary check, so null is not replaced by 0 just because the list was
            // saved.
            if (zeroEmptied && row[c].trimmed().isEmpty() && isNumber(field.type) &&
                !stored.isNull()) {
                row[c] = u"0"_s;
                continue;
            }
            const fieldtext::CFieldRefusal refusal = fieldtext::CheckFieldText(field, row[c]);
            if (refusal.IsEmpty())
                continue;
            for (const QString& message : refusal.messages)
                report.Notice(message, CReport::Style::Application);
            const QString shown = fieldtext::DisplayText(field.type, stored);
            // The cell goes back in the form the list shows: with zeroEmptied a stored 0 is put
            // back as an empty cell.
            row[c] = zeroEmptied ? PlanCellText(shown) : shown;
        }
    }
}

bool SavePlanGrid(const CPostingContext& context, const QString& table,
                  const db::BoundStatement& statement, GridRows& rows, CFilledRecords& filled,
                  CReport& report)
{
    db::Connection& connection = context.Db();
    const QVector<db::FieldInfo> fields = TableFields(connection, table);
    // A plan below 0 makes nothing and would be bought as a negative need.
    const QString negative = isPlan(table) ? negativePlanFigure(fields, rows) : QString();
    // This comes before CheckEditedCells, so a refused save leaves the caller's rows untouched.
    if (!negative.isEmpty()) {
        report.Refuse(negative);
        return false;
    }
    CheckEditedCells(fields, rows, filled, true, report);
    CWriteBackOptions options;
    options.skipFields = {kPicture};
    CGridWriteBack writeBack(connection, statement, options);
    return WriteBackInTransaction(
        connection, CBooks::Untouched, report,
        [&] {
            // The list shows a stored 0 empty: compare with what the list showed.
            GridRows compared = rows;
            for (QStringList& row : compared) {
                const QVector<QVariant>* before =
                    filled.Find(textrules::TrimmedRight(row.value(1)));
                if (!before)
                    continue;
                for (int c = 2; c <= fields.size() && c < row.size(); ++c) {
                    if (row[c].isEmpty() &&
                        fieldtext::DisplayText(fields[c - 1].type, before->value(c - 1)) == u"0"_s)
                        row[c] = u"0"_s;
                }
            }
            writeBack.Write(compared, filled);
            // Must follow Write, because it reads its figures back from the table. Running inside
            // the same transaction keeps both plans in step if either part fails. The sales list
            // has no partner.
            if (isPlan(table))
                synchronisePlans(context, table, statement);
        },
        [&] { writeBack.Apply(rows, filled); });
}

QString SheetCellName(int row, int column)
{
    QString letters;
    // The letters have no zero digit, hence the c - 1 in both steps. Column 25 gives Z; column 26
    // starts with c = 27, gives A, then goes on with c = 1 and puts another A in front: AA.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

namespace {

bool isWholeNumber(db::FieldType type)
{
    return type == db::FieldType::SmallInt || type == db::FieldType::Integer;
}

// What a stopped import kept, after the reason it stopped.
QString keptText(int written)
{
    return written == 0 ? u"没有保存任何行。"_s : u"此前的%1行已保存。"_s.arg(written);
}

// The refusal of one sheet cell for its field, "" when the field takes it.
QString cellRefusal(const db::FieldInfo& field, const QString& text, const QString& cellName)
{
    const fieldtext::CFieldRefusal refusal = fieldtext::CheckFieldText(field, text);
    if (!refusal.IsEmpty())
        return u"单元格%1的内容“%2”不能存入%3"_s.arg(cellName, text, field.name);
    if (isWholeNumber(field.type)) {
        // A whole-number column would round it: 12.5 is no count of pieces.
        const std::optional<double> value = db::parseNumberText(text);
        // 12.0 equals its floor and is accepted. A text that is no number gives no value and is
        // left to the conversion below.
        if (value && *value != std::floor(*value))
            return u"单元格%1的内容“%2”不是整数，不能存入%3"_s.arg(cellName, text, field.name);
    }
    // The conversion is tried and its result dropped. The writing step makes the same conversion,
    // and a failure there would stop the import in the middle of a portion instead of at a named
    // cell.
    try {
        db::convertForField(field, QVariant(text));
    } catch (const db::DbError& error) {
        return u"单元格%1的内容“%2”不能存入%3（%4）"_s.arg(cellName, text, field.name,
                                                           error.description());
    }
    return {};
}

} // namespace

qint64 PlanImportSteps(int sheetRows)
{
    // The cells checked, then the rows written: each counts once.
    return 2 * qint64(qMax(1, sheetRows));
}

bool ImportPlanSheet(const CPostingContext& context, const QString& table, const SheetCellFn& cell,
                     int sheetRows, GridRows& rows, CReport& report, const ImportStepFn& step)
{
    db::Connection& connection = context.Db();
    const QVector<db::FieldInfo> fields = TableFields(connection, table);
    const int fieldCount = int(fields.size());
    // The listed records by the text of their second field, and those the import adds: a row
    // matches the first record of its text.
    struct CListed
    {
        QString key;    // empty for a record the import adds, until it is written
        int added = -1; // the import's row that adds it
    };
    // The first entries share their index with rows; records the import adds are appended after
    // them. Imported rows refer to entries by index, so entries must not be removed or reordered.
    QVector<CListed> listed;
    QHash<QString, int> byMatch;
    for (const QStringList& row : std::as_const(rows))
        listed.append({row.value(1), -1});
    // insert() replaces: walked backwards, the first record of a text is the one kept.
    for (int i = int(listed.size()) - 1; i >= 0; --i)
        byMatch.insert(rows[i].value(2), i);

    // 1. Every cell is checked before anything is written.
    struct CImported
    {
        int sheetRow = 0;  // from 0
        int listed = -1;   // the record it writes, in listed
        bool adds = false; // a new record
    };
    std::vector<CImported> imported;
    QString stop;
    const qint64 steps = PlanImportSteps(sheetRows);
    // Without a callback the import simply goes on. The count is capped so that progress cannot
    // pass the total.
    auto stepped = [&](qint64 done) { return !step || step(qMin(done, steps)); };
    // Row 0 holds the titles. Cancelling in this loop can return at once, since nothing has been
    // written.
    for (int r = 1; stop.isEmpty() && r < sheetRows; ++r) {
        if (r % 1024 == 0 && !stepped(r)) {
            report.Refuse(u"导入已取消，"_s + keptText(0), CReport::Style::Prompt);
            return false;
        }
        bool empty = true;
        for (int j = 0; j < 9 && empty; ++j)
            empty = cell(r, j).isEmpty();
        if (empty)
            break;
        // Field 0 is the key and is not taken from the sheet, so sheet column A goes to field 1.
        for (int j = 1; j < fieldCount && stop.isEmpty(); ++j) {
            const QString text = cell(r, j - 1);
            if (!text.isEmpty() && fields[j].name != kPicture)
                stop = cellRefusal(fields[j], text, SheetCellName(r, j - 1));
        }
        // The refused row is not added to imported, but the rows before it stay there and are
        // still written below.
        if (!stop.isEmpty())
            break;
        const QString match = cell(r, 0);
        const auto found = byMatch.constFind(match);
        CImported row{r, -1, false};
        if (found != byMatch.cend()) {
            row.listed = found.value();
            // A matched grid row without a usable key has no record to update, so it is inserted.
            // A match on a record that an earlier sheet row adds is an update.
            row.adds = listed[row.listed].added < 0 && !isKey(listed[row.listed].key);
        } else {
            row.listed = int(listed.size());
            byMatch.insert(match, row.listed);
            // The index is the place this row takes when it is pushed below. Registering its text
            // now makes a later sheet row with the same text update the new record instead of
            // adding a second one.
            listed.append({QString(), int(imported.size())});
            row.adds = true;
        }
        imported.push_back(row);
    }

    // 2. The rows in portions, each in its own transaction.
    db::Backend& b = connection.backend();
    const QString quotedTable = b.quoteIdentifier(table);
    const QString keyColumn = b.quoteIdentifier(fields[0].name);
    QVector<QString> quotedNames;
    for (const db::FieldInfo& f : fields)
        quotedNames.append(b.quoteIdentifier(f.name));
    const int total = int(imported.size());
    std::vector<qint64> addedKeys(imported.size(), 0); // the new keys of the rows that added one
    int written = 0;
    // The key of the record a row writes: a record listed, or one an earlier row added.
    auto keyOf = [&](const CImported& row, const std::vector<qint64>& keys) -> qint64 {
        const CListed& record = listed[row.listed];
        if (record.added >= 0)
            return keys[size_t(record.added)];
        return record.key.trimmed().toLongLong();
    };
    // The grid: each row written where the list had its record (or further down, at its own
    // sheet row), the rows below it dropped.
    auto place = [&](int i, const QStringList& texts) {
        const CImported& imp = imported[size_t(i)];
        const int r = imp.sheetRow + 1; // the sheet's row number
        const CListed& record = listed[imp.listed];
        const int t = qMax(imp.listed + 1, r);
        while (rows.size() > t - 1)
            rows.removeLast();
        while (rows.size() < t - 1)
            rows.append(QStringList(fieldCount + 1));
        QStringList& row = rows[t - 2];
        while (row.size() < fieldCount + 1)
            row.append(QString());
        row[0] = QString::number(t - 1);
        for (int j = 1; j < fieldCount; ++j) {
            // An empty sheet cell was not written to the database, so the grid keeps its old text
            // there too.
            if (!texts[j].isEmpty() && fields[j].name != kPicture)
                row[j + 1] = texts[j];
        }
        // The key comes from the row that added the record, else from this row's own insert, else
        // it is the one the list already had.
        const qint64 key = record.added >= 0 ? addedKeys[size_t(record.added)]
                                             : (imp.adds ? addedKeys[size_t(i)] : 0);
        row[1] = key != 0 ? QString::number(key) : record.key;
    };
    // The texts of the portion in hand, by field (read once for its writes and its grid rows).
    std::vector<QStringList> texts;
    try {
        while (written < total) {
            // Writing fills the second half of the count. With 5001 sheet rows and 5000 to write,
            // 2000 written gives 5001 + 2000 * 5001 / 5000 = 7001. Stopping here falls between
            // transactions, so finished portions stay.
            if (!stepped(steps / 2 + qint64(written) * (steps / 2) / qMax(1, total))) {
                report.Refuse(u"导入已取消，"_s + keptText(written), CReport::Style::Prompt);
                break;
            }
            const int end = qMin(total, written + kPlanImportPortion);
            texts.clear();
            for (int i = written; i < end; ++i) {
                QStringList row(fieldCount);
                for (int j = 1; j < fieldCount; ++j)
                    row[j] = cell(imported[size_t(i)].sheetRow, j - 1);
                texts.push_back(std::move(row));
            }
            const std::vector<qint64> keys = SaveTransaction(connection, CBooks::Untouched, [&] {
                // New keys are collected in a copy and handed over when the transaction returns.
                // If it throws, addedKeys, the grid and written stay as the last finished portion
                // left them.
                std::vector<qint64> portion = addedKeys;
                QVariantList values;
                QStringList names;
                for (int i = written; i < end; ++i) {
                    const CImported& row = imported[size_t(i)];
                    const QStringList& cells = texts[size_t(i - written)];
                    values.clear();
                    names.clear();
                    for (int j = 1; j < fieldCount; ++j) {
                        // An empty cell names no column: an update leaves the stored value alone
                        // and an insert leaves the field to its default.
                        if (cells[j].isEmpty() || fields[j].name == kPicture)
                            continue;
                        names << quotedNames[j];
                        values << db::convertForField(fields[j], QVariant(cells[j]));
                    }
                    if (row.adds) {
                        // A column list cannot be empty, so a new row with nothing to store takes
                        // the DEFAULT VALUES form.
                        const QString sql =
                            names.isEmpty()
                                ? u"INSERT INTO "_s + quotedTable + u" DEFAULT VALUES"_s
                                : u"INSERT INTO "_s + quotedTable + u" ("_s + names.join(u',') +
                                      u") VALUES ("_s +
                                      QStringList(names.size(), u"?"_s).join(u',') + u')';
                        b.insert(table, sql, values);
                        // The new key is read directly after its insert, before another one can
                        // replace it.
                        portion[size_t(i)] = b.lastInsertId(table);
                    } else if (!names.isEmpty()) {
                        // The key is bound last to match the marks: two names a and b give SET
                        // a=?, b=? WHERE key=?. A matched row with no cells to store runs no
                        // statement.
                        values << keyOf(row, portion);
                        b.execute(u"UPDATE "_s + quotedTable + u" SET "_s + names.join(u"=?, "_s) +
                                      u"=? WHERE "_s + keyColumn + u"=?"_s,
                                  values);
                    }
                }
                return portion;
            });
            addedKeys = keys;
            for (int i = written; i < end; ++i)
                place(i, texts[size_t(i - written)]);
            written = end;
        }
    } catch (const db::DbError& error) {
        report.Refuse(error.description() + u"\n导入已停止，"_s + keptText(written),
                      CReport::Style::Prompt);
    }
    // A refused cell is reported only once all rows before it are written. After a cancel or a
    // database error written is below total, so that reason is not followed by a second message.
    if (written == total && !stop.isEmpty())
        report.Refuse(stop + u"，导入已停止，"_s + keptText(written), CReport::Style::Prompt);
    return written == total && stop.isEmpty();
}
