#include "production/rules/PlanRules.h"

#include "core/Rights.h"
#include "core/UserRights.h"
#include "platform/db/Backend.h"
#include "platform/db/InList.h"
#include "platform/db/Recordset.h"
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

using namespace Qt::StringLiterals;

namespace {

const QString kPicture = u"图片"_s;

bool anyLoadedWarehouse(int rights, int warehouseCount)
{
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
    const QString source = daily ? u"月计划"_s : month;
    const QString target = daily ? month : u"月计划"_s;
    db::Recordset listed(connection, statement.sql, statement.values);
    for (; !listed.isEOF(); listed.moveNext()) {
        const QString code = fieldtext::FieldText(listed, u"产品编码"_s).trimmed();
        if (!isKey(code))
            continue;
        db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 产品编码=?"_s.arg(partnerTable),
                         {code.toLongLong()});
        if (rs.isEOF()) {
            rs.addNew();
            rs.setValue(u"产品编码"_s, code.toLongLong());
        }
        for (const QString& field : {u"产品类别"_s, u"产品名称"_s})
            rs.setValue(field, listed.value(field));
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
    if (!categoryPath.isEmpty())
        sql += u" WHERE "_s + textrules::LikePrefix(u"产品类别"_s, categoryPath);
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
        const int size = qMax(DefinedSize(field), text::gbkLength(field.name));
        columns.append({field.name, 5 * qMin(15, qMax(7, size)), leftAligned.contains(field.name)});
    }
    if (columns.size() > 1)
        columns[1].width = 0;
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
    return fieldText == u"0"_s ? QString() : fieldText;
}

bool DayShaded(const QDate& today, int day)
{
    const QDate date = QDate(today.year(), today.month(), 1).addDays(day - 1);
    const QDate newYear(today.year(), 1, 1);
    const qint64 n = newYear.daysTo(date);
    const int w = newYear.dayOfWeek() % 7; // 0 = Sunday
    return ((n + w + 7) / 7) % 2 == 1;
}

bool TargetMismatch(const QString& target, const QStringList& parts)
{
    qint64 sum = 0;
    for (const QString& part : parts)
        sum += qint64(fieldtext::LeadingNumber(part));
    return qint64(fieldtext::LeadingNumber(target)) != sum;
}

QVector<int> AllocateDays(int target, int* offset)
{
    if (target <= 0)
        return {};
    QVector<int> days(31, 0);
    if (target > 31) {
        for (int d = 0; d < 31; ++d)
            days[d] = target / 31 + (d < target % 31 ? 1 : 0);
        return days;
    }
    if (*offset >= 7)
        *offset = 0;
    int b = (*offset)++;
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
    db::Recordset shape(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
    db::Backend& b = connection.backend();
    // From the target (plans) or 1日 (sales) up to the last field, which keeps its value.
    const int first = isPlan(table) ? 4 : 2;
    QStringList sets;
    for (int f = first; f < shape.fieldCount() - 1; ++f)
        sets << b.quoteIdentifier(shape.fieldInfo(f).name) + u"=0"_s;
    QVariantList listed;
    for (const QString& key : keys) {
        if (isKey(key))
            listed << key.trimmed().toLongLong();
    }
    if (sets.isEmpty() || listed.isEmpty())
        return;
    const QString sql = u"UPDATE "_s + b.quoteIdentifier(table) + u" SET "_s + sets.join(u", "_s) +
                        u" WHERE "_s + b.quoteIdentifier(shape.fieldInfo(0).name) + u" IN ("_s +
                        db::InListMarks() + u')';
    SaveTransaction(connection, CBooks::Untouched, [&] {
        for (const QVariantList& portion : db::InListPortions(listed))
            b.execute(sql, portion);
    });
}

void DeletePlanRow(const CPostingContext& context, const QString& table, const QString& key)
{
    if (!isKey(key))
        return;
    db::Connection& connection = context.Db();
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
        const QVector<QVariant>* before = filled.Find(textrules::TrimmedRight(row.value(1)));
        for (int c = 2; c <= fields.size() && c < row.size(); ++c) {
            const db::FieldInfo& field = fields[c - 1];
            const QVariant stored = before ? before->value(c - 1) : QVariant();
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
            if (isPlan(table))
                synchronisePlans(context, table, statement);
        },
        [&] { writeBack.Apply(rows, filled); });
}

QString SheetCellName(int row, int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

void ImportPlanSheet(const CPostingContext& context, const QString& table, const SheetCellFn& cell,
                     GridRows& rows, CReport& report)
{
    db::Connection& connection = context.Db();
    const QVector<db::FieldInfo> fields = TableFields(connection, table);
    const int fieldCount = int(fields.size());
    // The listed records by the text of their second field, and those the import adds.
    struct CListed
    {
        QString match;
        QString key;
    };
    QVector<CListed> listed;
    for (const QStringList& row : std::as_const(rows))
        listed.append({row.value(2), row.value(1)});

    for (int r = 2;; ++r) {
        QStringList cells;
        bool empty = true;
        for (int j = 1; j <= qMax(9, fieldCount - 1); ++j) {
            cells << cell(r - 1, j - 1);
            if (j <= 9 && !cells.back().isEmpty())
                empty = false;
        }
        if (empty)
            break;
        int t = 1;
        int match = -1;
        for (; t <= listed.size(); ++t) {
            if (listed[t - 1].match == cells[0]) {
                match = t - 1;
                break;
            }
        }
        t = qMax(t, r);
        while (rows.size() > t - 1)
            rows.removeLast();
        while (rows.size() < t - 1)
            rows.append(QStringList(fieldCount + 1));
        QStringList& row = rows[t - 2];
        while (row.size() < fieldCount + 1)
            row.append(QString());
        row[0] = QString::number(t - 1);

        // The cell that can't be stored, told after its row's transaction ended.
        QString refused;
        const QString key = SaveTransaction(connection, CBooks::Untouched, [&] {
            refused.clear();
            const bool known = match >= 0 && isKey(listed[match].key);
            db::Recordset rs =
                known ? db::Recordset(connection,
                                      u"SELECT * FROM %1 WHERE %2=?"_s.arg(table, fields[0].name),
                                      {listed[match].key.trimmed().toLongLong()})
                      : db::Recordset(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
            if (rs.isEOF())
                rs.addNew();
            for (int j = 1; j < fieldCount; ++j) {
                const QString text = cells.value(j - 1);
                if (text.isEmpty() || fields[j].name == kPicture)
                    continue;
                fieldtext::CFieldRefusal refusal;
                if (!fieldtext::PutFieldText(rs, fields[j].name, text, &refusal)) {
                    // The row is not stored.
                    refused = u"单元格%1的内容“%2”不能存入%3，导入已停止，此前的行已保存。"_s.arg(
                        SheetCellName(r - 1, j - 1), text, fields[j].name);
                    return QString();
                }
                row[j + 1] = text;
            }
            rs.update();
            const QString stored = fieldtext::FieldText(rs, 0);
            rs.close();
            return stored;
        });
        if (!refused.isEmpty()) {
            report.Refuse(refused, CReport::Style::Prompt);
            return;
        }
        row[1] = key;
        if (match < 0)
            listed.append({cells[0], key});
    }
}
