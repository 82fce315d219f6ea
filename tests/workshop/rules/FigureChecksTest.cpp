/*
 * Checks that saving an edited list row refuses a figure below 0, gives the expected message and
 * leaves the stored value alone, while 0 is accepted. A table of cases names the database table,
 * the column, the typed text and the save routine, wrapped so that four save functions share one
 * signature. Each case reads the seeded row as grid text, changes one cell, saves twice and then
 * puts the stored value back for the next case.
 */
#include "WorkshopFixture.h"
#include "masterdata/rules/PartnerSaver.h"
#include "posting/Report.h"
#include "workshop/rules/EmployeeStatistics.h"
#include "workshop/rules/WageStandards.h"

#include <functional>

namespace {

// How a list stores its rows.
using SaveFn = std::function<bool(const CPostingContext&, GridRows&, CFilledRecords&, CReport&)>;

class FigureChecks : public WorkshopFixture
{
protected:
    // The stored row of the table with its key, as a list shows it (column c = field c - 1).
    GridRows readRow(const QString& table, const QString& keyColumn, qint64 key,
                     CFilledRecords& filled)
    {
        GridRows rows;
        // The record is read straight after opening, so key must belong to a stored row.
        db::Recordset rs(conn(), u"SELECT * FROM %1 WHERE %2=%3"_s.arg(table, keyColumn).arg(key));
        // Column 0 holds the row number, which moves the fields one column to the right: field 0
        // lands in column 1.
        QStringList row{u"1"_s};
        for (int i = 0; i < rs.fieldCount(); ++i)
            row.append(fieldtext::FieldText(rs, i));
        filled.Remember(rs);
        rows.append(row);
        return rows;
    }
    int fieldIndex(const QString& table, const QString& column)
    {
        // The condition matches no row, but the result still carries the field names. The index
        // fits readRow because both select * from the same table.
        db::Recordset rs(conn(), u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
        for (int i = 0; i < rs.fieldCount(); ++i) {
            if (rs.fieldInfo(i).name == column)
                return i;
        }
        return -1;
    }
};

// A wage rate, hours, pieces or a pass rate below 0 is refused wherever it is typed, with the
// message the work record form gives, and the list stores nothing of the save.
TEST_P(FigureChecks, NoListStoresAFigureBelowZero)
{
    if (!ready())
        return;
    const auto listOf = [](const QString& table, bool partners) -> SaveFn {
        if (partners) {
            // The table name is captured by value: the lambda is called long after listOf has
            // returned and its reference parameter is gone.
            return [table](const CPostingContext& c, GridRows& rows, CFilledRecords& filled,
                           CReport& report) {
                return SavePartnerRows(c, table, rows, filled, report);
            };
        }
        return [table](const CPostingContext& c, GridRows& rows, CFilledRecords& filled,
                       CReport& report) {
            return SaveListRows(c, table, u"SELECT * FROM "_s + table, rows, filled, report);
        };
    };
    const SaveFn workGrid = [](const CPostingContext& c, GridRows& rows, CFilledRecords& filled,
                               CReport& report) { return SaveWorkRows(c, rows, filled, report); };
    const SaveFn wageGrid = [](const CPostingContext& c, GridRows& rows, CFilledRecords& filled,
                               CReport& report) { return SaveWageRows(c, rows, filled, report); };
    const struct
    {
        const char* list;
        QString table;
        QString keyColumn;
        SaveFn save;
        QString column;
        QString typed;
        QString refusal;
    } cases[] = {
        {"工序 list", u"工序"_s, u"工序编码"_s, listOf(u"工序"_s, true), u"工资每工时"_s, u"-5"_s,
         u"工资每工时-5不能小于0！"_s},
        {"工序 list", u"工序"_s, u"工序编码"_s, listOf(u"工序"_s, true), u"标准工时"_s, u"-1.5"_s,
         u"标准工时-1.5不能小于0！"_s},
        {"工序 list", u"工序"_s, u"工序编码"_s, listOf(u"工序"_s, true), u"半成品工资"_s, u"-2"_s,
         u"半成品工资-2不能小于0！"_s},
        {"员工 list", u"员工"_s, u"员工编码"_s, listOf(u"员工"_s, true), u"合格率"_s, u"-10"_s,
         u"合格率-10不能小于0！"_s},
        {"statistics 工序", u"工序"_s, u"工序编码"_s, listOf(u"工序"_s, false), u"最短工时"_s,
         u"-1"_s, u"最短工时-1不能小于0！"_s},
        {"statistics 员工", u"员工"_s, u"员工编码"_s, listOf(u"员工"_s, false), u"送检"_s, u"-3"_s,
         u"送检-3不能小于0！"_s},
        {"work records", u"工作记录"_s, u"序号"_s, workGrid, u"工时"_s, u"-8"_s,
         u"王五“裁剪” 工时-8不能小于0！"_s},
        {"wage standards", u"产品工序工资"_s, u"序号"_s, wageGrid, u"工时工资"_s, u"-4"_s,
         u"三人沙发“裁剪” 工时工资-4不能小于0！"_s},
    };
    // The figures under test start at 5, so both outcomes can be seen: a refused save leaves 5 and
    // an accepted one turns it into 0.
    const qint64 process = addRow(conn(), u"工序"_s,
                                  {{u"名称"_s, u"裁剪"_s},
                                   {u"工资每工时"_s, 5},
                                   {u"标准工时"_s, 5},
                                   {u"最短工时"_s, 5},
                                   {u"半成品工资"_s, 5},
                                   {u"排序号"_s, u"1"_s},
                                   {u"仓库代号"_s, u"001"_s}});
    const qint64 employee = addRow(conn(), u"员工"_s,
                                   {{u"姓名"_s, u"王五"_s},
                                    {u"工号"_s, u"E1"_s},
                                    {u"合格率"_s, 5},
                                    {u"送检"_s, 5},
                                    {u"仓库代号"_s, u"001"_s}});
    const qint64 work = addWork({{u"工时"_s, 5}});
    // The wage refusal begins with the product and process names stored here, 三人沙发 and 裁剪.
    const qint64 wage = addRow(conn(), u"产品工序工资"_s,
                               {{u"产品名称"_s, u"三人沙发"_s},
                                {u"工序名称"_s, u"裁剪"_s},
                                {u"工时工资"_s, 5}});
    // Cases for the same table share one seeded row; four of them edit the one 工序 row.
    const QMap<QString, qint64> keys = {
        {u"工序"_s, process}, {u"员工"_s, employee}, {u"工作记录"_s, work}, {u"产品工序工资"_s, wage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.column.toStdString());
        const qint64 key = keys.value(c.table);
        CFilledRecords filled;
        GridRows rows = readRow(c.table, c.keyColumn, key, filled);
        const int field = fieldIndex(c.table, c.column);
        // A column that is not found gives -1, and field + 1 would then overwrite the row number
        // in column 0 instead of a figure.
        ASSERT_GE(field, 0);
        rows[0][field + 1] = c.typed;
        CReport report;
        EXPECT_FALSE(c.save(m_context, rows, filled, report));
        EXPECT_EQ(report.RefusalText(), c.refusal);
        EXPECT_EQ(value(c.table, c.keyColumn, key, c.column).toDouble(), 5);
        // 0 stands.
        rows[0][field + 1] = u"0"_s;
        // A new report keeps the earlier refusal out of this result. The rows and the remembered
        // record are carried over, so a refused save must leave them fit for a corrected second
        // try.
        CReport accepted;
        EXPECT_TRUE(c.save(m_context, rows, filled, accepted)) << accepted.RefusalText().toStdString();
        EXPECT_EQ(value(c.table, c.keyColumn, key, c.column).toDouble(), 0);
        // Back to 5, because a later case may read this row again and expects 5 after its own
        // refusal.
        conn().execute(u"UPDATE %1 SET %2=5 WHERE %3=%4"_s.arg(c.table, c.column, c.keyColumn)
                           .arg(key));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, FigureChecks, allEngines(), EngineParamName());

} // namespace
