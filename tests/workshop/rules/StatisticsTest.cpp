/*
 * Checks the work period helpers, the employee and process totals, the deletion of old work
 * records and the lists an operator sees and saves. The date tests need no database. The others
 * seed employees, processes and work records through the fixture, run one routine with the rights
 * and the March 2026 period prepared in SetUp, and read the stored figures back.
 */
#include "WorkshopFixture.h"
#include "posting/Report.h"
#include "workshop/rules/EmployeeStatistics.h"
#include "workshop/rules/WorkshopQueries.h"

namespace {

TEST(WorkPeriod, MonthAndCutoff)
{
    // The period runs from the first of the month to the first of the next, so December ends in
    // January of the following year.
    EXPECT_EQ(MonthPeriod(QDate(2026, 12, 5)).from, u"2026-12-01 00:00:00"_s);
    EXPECT_EQ(MonthPeriod(QDate(2026, 12, 5)).to, u"2027-01-01 00:00:00"_s);
    // The texts are compared exactly: March and April are written without a leading zero, while
    // the January after a December has one.
    EXPECT_EQ(MonthPeriod(QDate(2026, 3, 31)).from, u"2026-3-01 00:00:00"_s);
    EXPECT_EQ(MonthPeriod(QDate(2026, 3, 31)).to, u"2026-4-01 00:00:00"_s);
    // The cutoff is the first day of the month two months back, but not before January of the same
    // year: April gives February 1, while February and January both stay at January 1.
    const std::pair<QDate, QDate> cutoffs[] = {
        {QDate(2026, 3, 10), QDate(2026, 1, 1)}, {QDate(2026, 2, 10), QDate(2026, 1, 1)},
        {QDate(2026, 1, 31), QDate(2026, 1, 1)}, {QDate(2026, 12, 10), QDate(2026, 10, 1)},
        {QDate(2026, 4, 1), QDate(2026, 2, 1)},
    };
    for (const auto& [today, cutoff] : cutoffs)
        EXPECT_EQ(OldRecordsCutoff(today), cutoff) << today.toString().toStdString();
}

TEST(WorkPeriod, DateBoxesAreCheckedBeforeAnyStatement)
{
    const char* refused[] = {
        "", "abc", "2026-13-01", "2026-2-30", "2026-3-1'#", "2026-3-01 25:00:00", "1' OR '1'='1"};
    for (const char* text : refused) {
        CReport report;
        EXPECT_FALSE(CheckWorkPeriod(QString::fromUtf8(text), u"2026-4-01 00:00:00"_s, report))
            << text;
        // The refusal quotes the typed text unchanged.
        EXPECT_EQ(report.RefusalText(),
                  u"“"_s + QString::fromUtf8(text) + u"”不是正确的日期，请重新输入！"_s);
    }
    CReport report;
    // Months without a leading zero and dates with slashes are accepted, and a date without a time
    // means midnight.
    const auto period = CheckWorkPeriod(u"2026-3-01 00:00:00"_s, u"2026/4/1"_s, report);
    ASSERT_TRUE(period);
    EXPECT_EQ(period->from, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_EQ(period->to, QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
}

class Statistics : public WorkshopFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the rights below replace what the context holds after
        // it.
        WorkshopFixture::SetUp();
        if (!ready())
            return;
        // An operator of the workshop warehouse 001 only.
        m_context.rights = 0x800 | 0x4000;
        m_period = {QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                    QDateTime(QDate(2026, 4, 1), QTime(0, 0))};
    }
    qint64 employee(const QString& name, const QVariant& staffNo,
                    const QString& warehouse = u"001"_s)
    {
        // The figures start at 99 and 50 so that a total written as 0 can be told from a row that
        // was not touched.
        return addRow(conn(), u"员工"_s,
                      {{u"姓名"_s, name},
                       {u"工号"_s, staffNo},
                       {u"仓库代号"_s, warehouse},
                       {u"当月业绩"_s, 99},
                       {u"合格率"_s, 50}});
    }
    QVariant figure(qint64 key, const QString& column)
    {
        return value(u"员工"_s, u"员工编码"_s, key, column);
    }
    CWorkPeriod m_period;
};

TEST_P(Statistics, EmployeeTotalsOfTheAcceptedRecords)
{
    if (!ready())
        return;
    const qint64 wang = employee(u"王五"_s, u"E1"_s);
    const qint64 idle = employee(u"赵六"_s, u"E2"_s);
    const qint64 other = employee(u"孙七"_s, u"E3"_s, u"002"_s);
    // The spaces around the number must not keep this record from counting for E1. Its time is
    // exactly the start of the period, which is included.
    addWork({{u"工号"_s, u" E1 "_s},
             {u"产品总数"_s, 10},
             {u"合格数"_s, 9},
             {u"工资"_s, 12.5},
             {u"工时"_s, 2},
             {u"验收时间"_s, u"2026-3-01 00:00:00"_s}});
    // The last second of March still counts. The record lies in warehouse 002 but is included,
    // because the warehouse of the employee decides, not that of the record.
    addWork({{u"工号"_s, u"E1"_s},
             {u"产品总数"_s, 5},
             {u"合格数"_s, 5},
             {u"工资"_s, 3},
             {u"工时"_s, 1.5},
             {u"验收时间"_s, u"2026-3-31 23:59:59"_s},
             {u"仓库代号"_s, u"002"_s}});
    // Not counted: accepted at the end bound, not accepted, no 工号, another warehouse's man.
    addWork({{u"工号"_s, u"E1"_s}, {u"工资"_s, 100}, {u"验收时间"_s, u"2026-4-01 00:00:00"_s}});
    addWork({{u"工号"_s, u"E1"_s}, {u"工资"_s, 100}});
    addWork({{u"工号"_s, QVariant()}, {u"工资"_s, 100}, {u"验收时间"_s, u"2026-3-5"_s}});
    addWork({{u"工号"_s, u"E3"_s}, {u"工资"_s, 100}, {u"验收时间"_s, u"2026-3-5"_s}});

    QVector<int> progress;
    // Two employees are handled, 王五 and 赵六, and the callback receives the running count after 1
    // and 2.
    EXPECT_EQ(RunEmployeeStatistics(m_context, EmployeeListQuery(m_context), m_period,
                                    [&](int n) { progress.append(n); }),
              2);
    EXPECT_EQ(progress, (QVector<int>{1, 2}));
    EXPECT_DOUBLE_EQ(figure(wang, u"当月业绩"_s).toDouble(), 15.5);
    EXPECT_DOUBLE_EQ(figure(wang, u"业务量"_s).toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(figure(wang, u"送检"_s).toDouble(), 15);
    EXPECT_DOUBLE_EQ(figure(wang, u"合格"_s).toDouble(), 14);
    EXPECT_DOUBLE_EQ(figure(wang, u"不合格"_s).toDouble(), 1);
    // The rate comes from the sums, 14 of 15, rounded to two decimals. Averaging the two records,
    // 90 and 100, would give 95.
    EXPECT_DOUBLE_EQ(figure(wang, u"合格率"_s).toDouble(), 93.33);
    // An employee without records in the period gets zeros in place of old figures, and the rate
    // is 0 although nothing was inspected.
    for (const char* column : {"当月业绩", "业务量", "送检", "合格", "不合格", "合格率"})
        EXPECT_DOUBLE_EQ(figure(idle, QString::fromUtf8(column)).toDouble(), 0) << column;
    // Outside the operator's warehouses: untouched.
    EXPECT_DOUBLE_EQ(figure(other, u"当月业绩"_s).toDouble(), 99);
}

TEST_P(Statistics, ProcessPassRates)
{
    if (!ready())
        return;
    const qint64 cut =
        addRow(conn(), u"工序"_s, {{u"名称"_s, u"裁剪"_s}, {u"仓库代号"_s, u"001"_s}});
    const qint64 sew = addRow(
        conn(), u"工序"_s, {{u"名称"_s, u"缝制"_s}, {u"仓库代号"_s, u"001"_s}, {u"合格率"_s, 40}});
    addWork({{u"工序编码"_s, cut},
             {u"产品总数"_s, 3},
             {u"合格数"_s, 2},
             {u"验收时间"_s, u"2026-3-9"_s}});
    addWork({{u"工序编码"_s, cut},
             {u"产品总数"_s, 3},
             {u"合格数"_s, 3},
             {u"验收时间"_s, u"2026-3-9"_s}});
    // Both processes are counted, including the one without work records, whose old rate of 40
    // becomes 0.
    EXPECT_EQ(RunProcessPassRates(m_context, ProcessListQuery(m_context), m_period), 2);
    EXPECT_DOUBLE_EQ(value(u"工序"_s, u"工序编码"_s, cut, u"送检"_s).toDouble(), 6);
    EXPECT_DOUBLE_EQ(value(u"工序"_s, u"工序编码"_s, cut, u"不合格"_s).toDouble(), 1);
    // 2 + 3 passed of 3 + 3 inspected is 5 of 6, or 83.33.
    EXPECT_DOUBLE_EQ(value(u"工序"_s, u"工序编码"_s, cut, u"合格率"_s).toDouble(), 83.33);
    EXPECT_DOUBLE_EQ(value(u"工序"_s, u"工序编码"_s, sew, u"合格率"_s).toDouble(), 0);
}

TEST_P(Statistics, OldRecordsOfEveryWarehouseGo)
{
    if (!ready())
        return;
    addWork({{u"派工时间"_s, u"2025-12-31 23:59:59"_s}});
    addWork({{u"派工时间"_s, u"2025-11-02"_s}, {u"仓库代号"_s, u"009"_s}});
    // For March 10 the cutoff is January 1, and a record dated exactly then stays: only earlier
    // ones go.
    const qint64 kept = addWork({{u"派工时间"_s, u"2026-1-1"_s}});
    // A record without a date is kept too, as a null is not earlier than the cutoff.
    const qint64 undated = addWork({{u"派工时间"_s, QVariant()}});
    EXPECT_EQ(DeleteOldWorkRecords(conn(), OldRecordsCutoff(QDate(2026, 3, 10))), 2);
    EXPECT_EQ(count(u"工作记录"_s), 2);
    EXPECT_FALSE(value(u"工作记录"_s, u"序号"_s, kept, u"序号"_s).isNull());
    EXPECT_FALSE(value(u"工作记录"_s, u"序号"_s, undated, u"序号"_s).isNull());
}

TEST_P(Statistics, ListsFollowTheOperatorsWarehouses)
{
    if (!ready())
        return;
    employee(u"王五"_s, u"E1"_s);
    employee(u"孙七"_s, u"E3"_s, u"002"_s);
    const qint64 work = addWork({{u"工号"_s, u"E1"_s}, {u"派工时间"_s, u"2026-3-9"_s}});
    addWork({{u"工号"_s, u"E1"_s}, {u"派工时间"_s, u"2026-4-9"_s}});
    EXPECT_EQ(rowCountOf(conn(), EmployeeListQuery(m_context)), 1);
    // This list applies the period to 派工时间, unlike the totals, which go by 验收时间: the record of
    // April 9 drops out although neither record was accepted.
    db::Recordset list = OpenEmployeeWork(conn(), WorkListQuery(m_context), u"E1"_s, m_period);
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.value(0).toLongLong(), work);
    // Rights only for a warehouse that is not loaded: empty lists, valid statements.
    m_context.rights = 0x800 | (0x4000 << 5);
    EXPECT_EQ(rowCountOf(conn(), EmployeeListQuery(m_context)), 0);
    // With this value the list is not narrowed by warehouse, so the employees of 001 and 002 both
    // appear.
    m_context.rights = 99;
    EXPECT_EQ(rowCountOf(conn(), EmployeeListQuery(m_context)), 2);
}

TEST_P(Statistics, ListSaveWritesEditedCells)
{
    if (!ready())
        return;
    const qint64 key = employee(u"王五"_s, u"E1"_s);
    const db::BoundStatement query = EmployeeListQuery(m_context);
    CFilledRecords filled;
    GridRows rows;
    {
        db::Recordset rs(conn(), query.sql, query.values);
        QStringList row{u"1"_s};
        for (int i = 0; i < rs.fieldCount(); ++i)
            row.append(fieldtext::FieldText(rs, i));
        filled.Remember(rs);
        rows.append(row);
    }
    rows[0][2] = u"王五一"_s;
    // An added row has the same width as a loaded one, with its cells empty except the name in
    // column 2.
    QStringList added(rows[0].size());
    added[2] = u"新人"_s;
    rows.append(added);
    CReport report;
    ASSERT_TRUE(SaveListRows(m_context, u"员工"_s, query, rows, filled, report));
    EXPECT_EQ(value(u"员工"_s, u"员工编码"_s, key, u"姓名"_s).toString(), u"王五一"_s);
    EXPECT_EQ(count(u"员工"_s), 2);
    // The save writes back into the grid: the first field of the added row was empty before and is
    // filled now.
    EXPECT_FALSE(rows[1][1].isEmpty());
}

// Runs the Statistics tests once for each engine; the WorkPeriod tests are plain ones and run a
// single time.
INSTANTIATE_TEST_SUITE_P(Engines, Statistics, allEngines(), EngineParamName());

} // namespace
