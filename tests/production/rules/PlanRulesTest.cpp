/*
 * Tests the rules behind the daily and monthly production plans: spreading a target over the days,
 * shading weeks, checking rights, and saving, clearing and importing plan grids. The plain TEST
 * cases call functions with literal values. The PlanSave cases work on a database. Those that save
 * insert records, read a list through fill(), which also records it in m_filled, change the text
 * grid, hand both to SavePlanGrid and read the stored fields back with cell(). fill() has to run
 * before such a save, since the save compares against what it remembered.
 */
#include "production/rules/PlanRules.h"
#include "PostingFixture.h"
#include "core/Rights.h"
#include "platform/db/Recordset.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/Report.h"

#include <QMap>

using namespace Qt::StringLiterals;

namespace {

// Returns day numbers counted from 1 in ascending order, whatever order the allocation placed them
// in.
QList<int> daysWithValue(const QVector<int>& days, int value)
{
    QList<int> found;
    for (int d = 0; d < days.size(); ++d) {
        if (days[d] == value)
            found.append(d + 1);
    }
    return found;
}

} // namespace

TEST(PlanRules, AllocationSpreadsTheTargetOverTheDays)
{
    int offset = 0;
    // 70 = 31 x 2 + 8, so each day gets 2 and the first eight days get one more.
    const QVector<int> seventy = AllocateDays(70, &offset);
    EXPECT_EQ(daysWithValue(seventy, 3), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(daysWithValue(seventy, 2).size(), 23);
    // 32 is one full round of 31 plus one unit, which goes to day 1.
    EXPECT_EQ(daysWithValue(AllocateDays(32, &offset), 2), QList<int>{1});
    EXPECT_EQ(offset, 0); // targets above 31 leave the offset alone

    struct Case
    {
        int target;
        int offset;
        QList<int> days;
    };
    // A target up to 31 places single units 31 / target days apart, starting at day offset + 1 and
    // going back to day 1 after the end of the month. Target 15 with offset 6 has step 2: days 7,
    // 9 ... 31 take thirteen units, and the last two go to days 1 and 3.
    const Case cases[] = {
        {10, 0, {1, 4, 7, 10, 13, 16, 19, 22, 25, 28}},
        {5, 1, {2, 8, 14, 20, 26}},
        {15, 6, {1, 3, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31}},
        {1, 3, {4}},
        {31, 2, {}},
        {3, 7, {1, 11, 21}}, // the eighth such row starts over
    };
    for (const Case& c : cases) {
        int o = c.offset;
        const QVector<int> days = AllocateDays(c.target, &o);
        const QList<int> ones = daysWithValue(days, 1);
        // With 31 units each day gets one, so the offset cannot show in the days and the case
        // leaves its list empty.
        if (c.target == 31)
            EXPECT_EQ(ones.size(), 31);
        else
            EXPECT_EQ(ones, c.days) << c.target;
        // A call moves the offset on by one so that the next row starts a day later. An offset of
        // 7 counts as 0, so it comes back as 1.
        EXPECT_EQ(o, (c.offset >= 7 ? 0 : c.offset) + 1);
    }
    // A target of zero or less gives no days and must not use up an offset step meant for the next
    // row.
    for (int bad : {0, -4}) {
        int o = 2;
        EXPECT_TRUE(AllocateDays(bad, &o).isEmpty());
        EXPECT_EQ(o, 2);
    }
}

TEST(PlanRules, WeeksOfTheYearAlternateInShading)
{
    const QDate january(2025, 1, 20); // 1 January 2025 is a Wednesday
    QList<int> shaded;
    for (int d = 1; d <= 31; ++d) {
        if (DayShaded(january, d))
            shaded.append(d);
    }
    // Weeks run from Sunday to Saturday. The short first one, Wednesday 1 to Saturday 4, is
    // shaded, 5 to 11 is not, and 12 to 18 is again, which makes the 4 + 7 = 11 entries compared
    // here.
    EXPECT_EQ(shaded.mid(0, 11), (QList<int>{1, 2, 3, 4, 12, 13, 14, 15, 16, 17, 18}));
    // 29..31 February of 2025 are 1..3 March.
    const QDate february(2025, 2, 10);
    for (int d = 29; d <= 31; ++d)
        EXPECT_EQ(DayShaded(february, d), DayShaded(QDate(2025, 3, 5), d - 28)) << d;
    // The days have to add up to the target: 1 + 5 = 6 agrees, the empty day counting as nothing,
    // while 1 + 1 + 5 = 7 does not. An empty target does not match a planned day either.
    EXPECT_FALSE(TargetMismatch(u"6"_s, {u"1"_s, u""_s, u"5"_s}));
    EXPECT_TRUE(TargetMismatch(u"6"_s, {u"1"_s, u"1"_s, u"5"_s}));
    EXPECT_TRUE(TargetMismatch(u""_s, {u"1"_s}));
    // A zero is shown as an empty cell, but the whole figure has to be zero: 10 stays as it is.
    EXPECT_EQ(PlanCellText(u"0"_s), QString());
    EXPECT_EQ(PlanCellText(u"10"_s), u"10"_s);
}

TEST(PlanRules, RightsNeedALoadedWarehouse)
{
    const int w0 = RIGHT_WAREHOUSE;
    // The second argument is the number of loaded warehouses. 99 passes with none loaded; the
    // finance right needs a warehouse bit below that number as well, so bit 0 passes with one
    // warehouse and bit 3 fails with two.
    EXPECT_TRUE(PlanAllowed(99, 0));
    EXPECT_TRUE(PlanAllowed(RIGHT_FINANCE | w0, 1));
    EXPECT_FALSE(PlanAllowed(RIGHT_FINANCE, 4));
    EXPECT_FALSE(PlanAllowed(RIGHT_FINANCE | (w0 << 3), 2));
    // The same limit at its edge: with two warehouses bit 1 is still in range and bit 2 is the
    // first one outside. A warehouse bit without the production query right is not enough.
    EXPECT_TRUE(ProductionPurchaseAllowed(RIGHT_PRODUCTION_QUERY | (w0 << 1), 2));
    EXPECT_FALSE(ProductionPurchaseAllowed(RIGHT_PRODUCTION_QUERY | (w0 << 2), 2));
    EXPECT_FALSE(ProductionPurchaseAllowed(w0, 2));
}

namespace {

class PlanSave : public PostingFixture
{
protected:
    // target, day1 and order go into the statement as bare figures, and as NULL when empty, so
    // they must be valid SQL numbers. The code is filled in first because it takes the lowest
    // marker, %1; the multi-argument call then fills %2 to %6 in one pass.
    void addDaily(int code, const QString& target, const QString& day1, const QString& order,
                  const QString& category = u"沙发"_s)
    {
        conn().execute(u"INSERT INTO 生产计划表 (产品编码, 产品类别, 产品名称, 月计划, [1日], "
                       u"排序号) VALUES (%1, %2, %3, %4, %5, %6)"_s.arg(code)
                           .arg(db::quote(category), db::quote(u"产品%1"_s.arg(code)),
                                target.isEmpty() ? u"NULL"_s : target,
                                day1.isEmpty() ? u"NULL"_s : day1,
                                order.isEmpty() ? u"NULL"_s : order));
    }
    // The list as the dialog fills it.
    GridRows fill(const db::BoundStatement& statement)
    {
        // Forget the records of an earlier fill, so that m_filled matches the rows returned here.
        m_filled.Clear();
        GridRows rows;
        db::Recordset rs(conn(), statement.sql, statement.values);
        for (; !rs.isEOF(); rs.moveNext()) {
            m_filled.Remember(rs);
            // Column 0 is the row number, so field i sits in column i + 1. In the daily list the
            // target is column 5 and day d is column d + 5, up to column 36 for day 31.
            QStringList row = {QString::number(rows.size() + 1)};
            // PlanCellText blanks zeros, so a stored 0 and a NULL look the same in the grid.
            for (int i = 0; i < rs.fieldCount(); ++i)
                row << PlanCellText(fieldtext::FieldText(rs, i));
            rows.append(row);
        }
        return rows;
    }
    QString cell(const QString& table, int code, const QString& field)
    {
        db::Recordset rs(conn(), u"SELECT * FROM %1 WHERE 产品编码=%2"_s.arg(table).arg(code));
        return rs.isEOF() ? u"<none>"_s : fieldtext::FieldText(rs, field);
    }
    // Belongs to the rows of the latest fill(); saving older rows with it would pair them with the
    // wrong records.
    CFilledRecords m_filled;
};

} // namespace

TEST_P(PlanSave, DailySaveWritesBackAndCarriesTheTargetToTheMonth)
{
    if (!ready())
        return;
    addDaily(31, u"10"_s, u"4"_s, u"1"_s);
    addDaily(32, u"7"_s, u""_s, u"2"_s);
    addDaily(33, u"5"_s, u"0"_s, u"3"_s, u"椅子"_s);
    // Product 32 already has a monthly record, with another name and an April figure: the save has
    // to update it and leave April alone. Product 31 has none and needs a new record.
    conn().execute(u"INSERT INTO 生产计划月表 (产品编码, 产品名称, [5月], [4月]) VALUES (32, "
                   u"'旧名', 1, 9)"_s);
    const db::BoundStatement statement = PlanListQuery(DailyPlanTable(), u"沙发"_s);
    GridRows rows = fill(statement);
    ASSERT_EQ(rows.size(), 2);
    rows[0][5] = u"12"_s; // 月计划
    rows[0][6] = u""_s;   // 1日 emptied
    // A text that is no number costs one report line and leaves its field unchanged; the other
    // cells are still stored and the save succeeds.
    rows[1][7] = u"3x"_s; // 2日 refused
    rows[1][8] = u"2"_s;  // 3日
    // A row typed in by the user. Its column 1, the record key, is empty until the save has added
    // the record and written the key back into the grid.
    QStringList added(rows[0].size());
    added[2] = u"34"_s;
    added[3] = u"沙发"_s;
    added[4] = u"新品"_s;
    added[5] = u"8"_s;
    rows.append(added);
    CReport report;
    ASSERT_TRUE(SavePlanGrid(m_context, DailyPlanTable(), statement, rows, m_filled, report));
    EXPECT_EQ(report.Texts().size(), 1);
    EXPECT_EQ(cell(DailyPlanTable(), 31, u"月计划"_s), u"12"_s);
    // Emptying a day that held 4 stores 0, not NULL.
    EXPECT_EQ(cell(DailyPlanTable(), 31, u"1日"_s), u"0"_s);
    EXPECT_EQ(cell(DailyPlanTable(), 32, u"2日"_s), QString());
    EXPECT_EQ(cell(DailyPlanTable(), 32, u"3日"_s), u"2"_s);
    EXPECT_FALSE(rows[2][1].isEmpty());
    // Context month: May.
    EXPECT_EQ(cell(MonthlyPlanTable(), 31, u"5月"_s), u"12"_s);
    EXPECT_EQ(cell(MonthlyPlanTable(), 31, u"排序号"_s), u"1"_s);
    // The 7 replaces the earlier 1 although the target of product 32 was not edited in the grid.
    EXPECT_EQ(cell(MonthlyPlanTable(), 32, u"5月"_s), u"7"_s);
    EXPECT_EQ(cell(MonthlyPlanTable(), 32, u"4月"_s), u"9"_s);
    EXPECT_EQ(cell(MonthlyPlanTable(), 32, u"产品名称"_s), u"产品32"_s);
    EXPECT_EQ(cell(MonthlyPlanTable(), 34, u"5月"_s), u"8"_s);
    // Not listed under the category: not carried over.
    EXPECT_EQ(cell(MonthlyPlanTable(), 33, u"5月"_s), u"<none>"_s);
}

// No plan below 0: the first such figure is named by its row and column, nothing is stored and
// nothing carried to the other plan.
TEST_P(PlanSave, FiguresBelowZeroAreRefusedWhole)
{
    if (!ready())
        return;
    addDaily(31, u"10"_s, u"4"_s, u"1"_s);
    addDaily(32, u"7"_s, u"2"_s, u"2"_s);
    // The cases share one set of records: a refused save leaves them as they were, so the next
    // case starts from the same state. row and column count from 0, while the message counts rows
    // from 1.
    const struct
    {
        const char* table;
        int row;
        int column;
        QString text;
        QString message;
    } cases[] = {
        {"daily", 1, 5, u"-5"_s, u"第2行月计划-5不能小于0！"_s},
        {"daily", 0, 6, u"-1"_s, u"第1行1日-1不能小于0！"_s},
        {"daily", 1, 36, u"-0.5"_s, u"第2行31日-0.5不能小于0！"_s},
        {"monthly", 0, 10, u"-3"_s, u"第1行5月-3不能小于0！"_s},
    };
    // The monthly 6 differs from the daily target 10, so a carry-over from the daily plan would
    // show. Product 32 has no monthly record, and none may appear.
    conn().execute(u"INSERT INTO 生产计划月表 (产品编码, 产品名称, [5月]) VALUES (31, 'A', 6)"_s);
    for (const auto& c : cases) {
        const QString table =
            qstrcmp(c.table, "daily") == 0 ? DailyPlanTable() : MonthlyPlanTable();
        const db::BoundStatement statement = PlanListQuery(table);
        GridRows rows = fill(statement);
        rows[0][4] = u"改名"_s; // a change that is not stored either
        rows[c.row][c.column] = c.text;
        CReport report;
        EXPECT_FALSE(SavePlanGrid(m_context, table, statement, rows, m_filled, report));
        EXPECT_EQ(report.Texts(), QStringList{c.message});
        EXPECT_EQ(cell(DailyPlanTable(), 31, u"产品名称"_s), u"产品31"_s);
        EXPECT_EQ(cell(DailyPlanTable(), 32, u"月计划"_s), u"7"_s);
        EXPECT_EQ(cell(MonthlyPlanTable(), 31, u"5月"_s), u"6"_s);
        EXPECT_EQ(cell(MonthlyPlanTable(), 32, u"5月"_s), u"<none>"_s);
    }
}

TEST_P(PlanSave, MonthlySaveFillsTheDailyTargetAndSkipsRowsWithoutCode)
{
    if (!ready())
        return;
    conn().execute(u"INSERT INTO 生产计划月表 (产品编码, 产品名称, [5月]) VALUES (31, 'A', 6)"_s);
    conn().execute(
        u"INSERT INTO 生产计划月表 (产品编码, 产品名称, [5月]) VALUES (32, 'B', NULL)"_s);
    conn().execute(u"INSERT INTO 生产计划月表 (产品名称, [5月]) VALUES ('无编码', 4)"_s);
    addDaily(32, u"9"_s, u""_s, u""_s);
    const db::BoundStatement statement = PlanListQuery(MonthlyPlanTable());
    GridRows rows = fill(statement);
    CReport report;
    // The grid is saved unedited: the carry-over covers the listed rows, not just changed cells.
    // Product 31 has no daily record yet and gets one with the target 6.
    ASSERT_TRUE(SavePlanGrid(m_context, MonthlyPlanTable(), statement, rows, m_filled, report));
    EXPECT_EQ(cell(DailyPlanTable(), 31, u"月计划"_s), u"6"_s);
    // An empty May figure leaves the daily target 9 standing instead of clearing it.
    EXPECT_EQ(cell(DailyPlanTable(), 32, u"月计划"_s), u"9"_s);
    // Product 31 was added and 32 was there before; the monthly row without a product code makes
    // no third record.
    EXPECT_EQ(count(DailyPlanTable()), 2);
}

TEST_P(PlanSave, ClearKeepsTheLastFieldAndDeleteRemovesOneRecord)
{
    if (!ready())
        return;
    addDaily(31, u"10"_s, u"4"_s, u"1"_s);
    addDaily(32, u"7"_s, u"2"_s, u"2"_s);
    // Rows are named by their record key 编码, not by the product code, so the key is looked up
    // first.
    ClearPlanRows(m_context, DailyPlanTable(),
                  {scalar(u"SELECT 编码 FROM 生产计划表 WHERE 产品编码=31"_s).toString()});
    EXPECT_EQ(cell(DailyPlanTable(), 31, u"月计划"_s), u"0"_s);
    EXPECT_EQ(cell(DailyPlanTable(), 31, u"1日"_s), u"0"_s);
    EXPECT_EQ(cell(DailyPlanTable(), 31, u"31日"_s), u"0"_s);
    // Target and days become 0 but the last field survives: here 排序号, and in the sales statistics
    // below 合计, which stays 50 while 小计 is cleared.
    EXPECT_EQ(cell(DailyPlanTable(), 31, u"排序号"_s), u"1"_s);
    EXPECT_EQ(cell(DailyPlanTable(), 32, u"1日"_s), u"2"_s);

    conn().execute(
        u"INSERT INTO 产品类别月销售统计 (产品类别, [1日], 小计, 合计) VALUES ('沙发', 5, 5, 50)"_s);
    const QString key = scalar(u"SELECT 编码 FROM 产品类别月销售统计"_s).toString();
    ClearPlanRows(m_context, SalesStatsTable(), {key});
    EXPECT_EQ(scalar(u"SELECT 小计 FROM 产品类别月销售统计"_s).toDouble(), 0);
    EXPECT_EQ(scalar(u"SELECT 合计 FROM 产品类别月销售统计"_s).toDouble(), 50);
    DeletePlanRow(m_context, SalesStatsTable(), key);
    EXPECT_EQ(count(SalesStatsTable()), 0);
}

TEST_P(PlanSave, ImportUpdatesMatchesAddsTheRestAndStopsAtABadCell)
{
    if (!ready())
        return;
    addDaily(31, u"10"_s, u"4"_s, u"1"_s);
    addDaily(32, u"7"_s, u"2"_s, u"2"_s);
    const db::BoundStatement statement = PlanListQuery(DailyPlanTable());
    GridRows rows = fill(statement);
    // Sheet rows from 2: A 产品编码, B 产品类别, C 产品名称, D 月计划, E 1日 ...
    QMap<QPair<int, int>, QString> sheet;
    // Takes rows counted from 1, as a spreadsheet names them, and stores them from 0, as the
    // import asks for them. Cells not put here read as empty, so row 5 is blank.
    auto put = [&](int row, const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c)
            sheet[{row - 1, c}] = cells[c];
    };
    put(1, {u"产品编码"_s, u"产品类别"_s});
    put(2, {u"31"_s, u""_s, u""_s, u"12"_s, u"3"_s});
    put(3, {u"40"_s, u"椅子"_s, u"新椅"_s, u"5"_s});
    put(4, {u"32"_s, u""_s, u""_s, u"x9"_s, u"1"_s});
    put(6, {u"50"_s, u""_s, u""_s, u"1"_s});
    const SheetCellFn cell = [&](int r, int c) { return sheet.value({r, c}); };
    CReport report;
    // Product 31 is updated and 40 added, then the x9 in D4 stops the import. The valid 1 in E4 is
    // not stored either, so product 32 keeps its 2, and row 6 has no effect.
    EXPECT_FALSE(ImportPlanSheet(m_context, DailyPlanTable(), cell, 7, rows, report));
    ASSERT_EQ(report.Texts().size(), 1);
    EXPECT_TRUE(report.Texts()[0].contains(u"D4"_s)) << report.Texts()[0].toStdString();
    EXPECT_TRUE(report.Texts()[0].contains(u"此前的2行已保存"_s))
        << report.Texts()[0].toStdString();
    // this-> is needed because the local lambda cell hides the fixture's method of that name.
    EXPECT_EQ(this->cell(DailyPlanTable(), 31, u"月计划"_s), u"12"_s);
    EXPECT_EQ(this->cell(DailyPlanTable(), 31, u"1日"_s), u"3"_s);
    EXPECT_EQ(this->cell(DailyPlanTable(), 40, u"产品名称"_s), u"新椅"_s);
    EXPECT_EQ(this->cell(DailyPlanTable(), 32, u"1日"_s), u"2"_s);
    EXPECT_EQ(this->cell(DailyPlanTable(), 50, u"月计划"_s), u"<none>"_s);
    ASSERT_GE(rows.size(), 2);
    // The import rewrites the grid it was given: product 40, which was not in it before, is now
    // the second row and has its record key.
    EXPECT_EQ(rows[1][2], u"40"_s);
    EXPECT_FALSE(rows[1][1].isEmpty());
}

// Each stop names the cell and what was kept; nothing of the sheet is written before every cell
// was checked, and a stop between portions keeps the portions written.
TEST_P(PlanSave, ImportStopsNameTheCellAndWhatWasKept)
{
    if (!ready())
        return;
    struct Case
    {
        const char* what;
        QString month;     // 月计划 of sheet row 5 (D5)
        qint64 cancelAt;   // the step whose answer is "stop" (-1: none)
        const char* words; // of the message
        int kept;          // the rows stored
    };
    // One heading row and 2 x portion + 1 data rows, so two full portions leave a single row over.
    const int sheetRows = 2 + 2 * kPlanImportPortion;
    // A bad D5 leaves sheet rows 2 to 4 stored, hence 3. Step 1024 comes while cells are still
    // being checked, so nothing is stored; the step just past half of PlanImportSteps comes when
    // one portion is written. The 2000 in the last message has to follow kPlanImportPortion.
    const Case cases[] = {
        {"a fraction in a whole-number column", u"12.5"_s, -1, "D5", 3},
        {"a figure past the column's range", u"9999999999"_s, -1, "D5", 3},
        {"letters", u"十二"_s, -1, "D5", 3},
        {"cancelled while the cells are checked", u"1"_s, 1024, "没有保存任何行", 0},
        {"cancelled after the first portion", u"1"_s, PlanImportSteps(sheetRows) / 2 + 1,
         "此前的2000行已保存", kPlanImportPortion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have left rows behind, and the count below covers the whole table.
        m_context.Db().execute(u"DELETE FROM 生产计划表"_s);
        const SheetCellFn cell = [&](int r, int col) {
            if (r == 0 || r >= sheetRows)
                return QString();
            if (col == 0)
                return QString::number(1000 + r);
            if (col == 3)
                return r == 4 ? c.month : QString::number(r % 7);
            return col == 2 ? u"品"_s : QString();
        };
        qint64 last = -1;
        const ImportStepFn step = [&](qint64 done) {
            // Progress may stand still but must not go back. The answer stays false from cancelAt
            // onwards, so the import stops even if it does not report that exact step.
            EXPECT_GE(done, last);
            last = done;
            return c.cancelAt < 0 || done < c.cancelAt;
        };
        GridRows rows;
        CReport report;
        EXPECT_FALSE(
            ImportPlanSheet(m_context, DailyPlanTable(), cell, sheetRows, rows, report, step));
        ASSERT_EQ(report.Texts().size(), 1);
        EXPECT_TRUE(report.Texts()[0].contains(QString::fromUtf8(c.words)))
            << report.Texts()[0].toStdString();
        // The D5 cases look for the cell name alone in their words; this checks the number of kept
        // rows in the same message.
        if (c.kept > 0) {
            EXPECT_TRUE(report.Texts()[0].contains(u"此前的%1行已保存"_s.arg(c.kept)));
        }
        EXPECT_EQ(count(DailyPlanTable()), c.kept);
        EXPECT_EQ(rows.size(), c.kept);
    }
}

// Runs the PlanSave tests once for each engine that allEngines() supplies.
INSTANTIATE_TEST_SUITE_P(Engines, PlanSave, allEngines(), EngineParamName());
