/*
 * Follows a work record through its life: composed for dispatch or issue, recalculated, saved,
 * read back, accepted and deleted. The WorkRows tests work on grid text alone, while the others
 * run on each database engine. Rows carry state between calls: saving writes the keys into them,
 * and acceptance takes them together with the CFilledRecords set up by the read. An acceptance has
 * to agree in several places at once, namely the record's stamp, the order line's step mask, the
 * stock, the journal and the operation log, so the tests compare these after success, refusal and
 * failure.
 */
#include "WorkshopFixture.h"
#include "posting/Report.h"
#include "workshop/rules/WorkshopQueries.h"

namespace {

// The hourly rate is 0 and the piece rate 12.5, so a dispatched row with one passed piece earns
// 12.50.
CProcessCells cutting()
{
    CProcessCells p;
    p.code = u"7"_s;
    p.name = u"裁剪"_s;
    p.group = u"一组"_s;
    p.perHour = u"0"_s;
    p.warehouse = u"001"_s;
    p.step = u"3"_s;
    p.semiCode = u"42"_s;
    p.semiName = u"沙发框架"_s;
    p.semiWage = u"12.5"_s;
    return p;
}

// The second field, 15, is the product code under which the wage standard is looked up later.
COrderLineCells line(const QString& key = u"5"_s)
{
    return {key, u"15"_s, u"三人沙发"_s, u"2米"_s};
}

// Month, day, hour and minute are chosen so that the zero padding of the dispatch time shows in
// the text.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 5, 0));

TEST(WorkRows, DispatchRowOnALineAndWithoutAnOrder)
{
    const CEmployeeCells employee{u"3"_s, u"王五"_s, u"E1"_s};
    const COrderLineCells orderLine = line();
    const QStringList onLine = DispatchRow(employee, cutting(), &orderLine, kNow);
    EXPECT_EQ(onLine[workcol::StaffNo], u"E1"_s);
    EXPECT_EQ(onLine[workcol::OrderLine], u"5"_s);
    EXPECT_EQ(onLine[workcol::FinishedName], u"三人沙发"_s);
    EXPECT_EQ(onLine[workcol::Responsible], u"一组"_s);
    // A row on an order line starts with one piece made, passed and consumed, at a pass rate of
    // 100; without a line all four start at 0.
    EXPECT_EQ((QStringList{onLine[workcol::TotalQty], onLine[workcol::PassedQty],
                           onLine[workcol::PassRate], onLine[workcol::ConsumedQty]}),
              (QStringList{u"1"_s, u"1"_s, u"100"_s, u"1"_s}));
    EXPECT_EQ(onLine[workcol::Hours], u"0"_s);
    // Wages in the grid are padded on the left to six characters, so the leading space belongs to
    // the expected text.
    EXPECT_EQ(onLine[workcol::Wage], u" 12.50"_s);
    EXPECT_EQ(onLine[workcol::DispatchTime], u"2026-03-10 09:05:00"_s);
    EXPECT_TRUE(onLine[workcol::AcceptTime].isEmpty());

    // A null order line means work without an order: the line key becomes 0, the finished name
    // stays empty and the wage is 12.5 x 0.
    const QStringList free = DispatchRow(employee, cutting(), nullptr, kNow);
    EXPECT_EQ(free[workcol::OrderLine], u"0"_s);
    EXPECT_EQ((QStringList{free[workcol::TotalQty], free[workcol::PassedQty],
                           free[workcol::PassRate], free[workcol::ConsumedQty]}),
              (QStringList(4, u"0"_s)));
    EXPECT_EQ(free[workcol::Wage], u"  0.00"_s);
    EXPECT_TRUE(free[workcol::FinishedName].isEmpty());
}

TEST(WorkRows, IssueRowCarriesTheSemiFinishedName)
{
    const QStringList row = IssueRow(cutting(), line(), kNow);
    EXPECT_EQ(row[workcol::Name], u"半成品出库"_s);
    EXPECT_EQ(row[workcol::Remark], u"沙发框架出库"_s);
    EXPECT_TRUE(row[workcol::StaffNo].isEmpty());
    EXPECT_TRUE(row[workcol::Wage].isEmpty());
    // Nothing is issued yet. The quantity has to be entered before acceptance, which turns down an
    // issue row that consumes 0.
    EXPECT_EQ(row[workcol::ConsumedQty], u"0"_s);
    EXPECT_EQ(row[workcol::OrderLine], u"5"_s);
}

// One row's inputs as grid text, followed by the wage and pass rate expected after recalculation.
struct RecalcCase
{
    const char* hours;
    const char* perHour;
    const char* perPiece;
    const char* total;
    const char* passed;
    // Matters when the total is 0: no rate can be worked out then, and this text must survive
    // unchanged, as 66 does below.
    const char* rateBefore;
    const char* wage;
    const char* rate;
};

TEST(WorkRows, RecalculationPrefersTheHourlyWage)
{
    // Hours times hourly rate wins when it is not zero: 3 x 10 = 30, even though 8 x 5 = 40 is
    // more. Otherwise the piece rate is paid for passed pieces, not for all made: 8 x 3 = 24 with
    // 4 made, at a rate of 3 / 4 = 75. Text that is no number counts as 0, so abc hours and an x
    // piece rate give 0.00.
    const RecalcCase cases[] = {
        {"3", "10", "8", "5", "5", "100", " 30.00", "100.00"},
        {"0", "10", "8", "5", "5", "100", " 40.00", "100.00"},
        {"2", "15", "99", "1", "1", "100", " 30.00", "100.00"},
        {"", "", "8", "4", "3", "100", " 24.00", " 75.00"},
        {"0", "0", "8", "0", "3", "66", " 24.00", "66"}, // 产品总数 0 keeps the rate
        {"abc", "10", "x", "8", "6", "", "  0.00", " 75.00"},
    };
    for (const RecalcCase& c : cases) {
        QStringList row(workcol::Count);
        row[workcol::Hours] = QString::fromUtf8(c.hours);
        row[workcol::WagePerHour] = QString::fromUtf8(c.perHour);
        row[workcol::WagePerPiece] = QString::fromUtf8(c.perPiece);
        row[workcol::TotalQty] = QString::fromUtf8(c.total);
        row[workcol::PassedQty] = QString::fromUtf8(c.passed);
        row[workcol::PassRate] = QString::fromUtf8(c.rateBefore);
        RecalculateWorkRow(row);
        EXPECT_EQ(row[workcol::Wage], QString::fromUtf8(c.wage)) << c.hours << " " << c.perPiece;
        EXPECT_EQ(row[workcol::PassRate], QString::fromUtf8(c.rate)) << c.total;
    }
}

TEST(WorkRows, FormWageFollowsTheInputs)
{
    // The same preference as in the grid, 2 x 12.5 before 3 x 4, but the result has no padding in
    // front.
    EXPECT_EQ(FormWage(u"2"_s, u"12.5"_s, u"3"_s, u"4"_s), u"25.00"_s);
    EXPECT_EQ(FormWage(u""_s, u"12.5"_s, u"3"_s, u"4"_s), u"12.00"_s);
    EXPECT_EQ(FormWage(u"x"_s, u""_s, u""_s, u""_s), u"0.00"_s);
}

TEST(WorkRows, StepBitIsTheSignedFourByteMask)
{
    // Step n sets bit n - 1, so step 3 gives 4. Step 32 lands on the sign bit and turns negative;
    // steps outside 1 to 32 give 0, which marks nothing when combined with a mask.
    EXPECT_EQ(StepBit(1), 1);
    EXPECT_EQ(StepBit(3), 4);
    EXPECT_EQ(StepBit(32), qint32(0x80000000u));
    EXPECT_LT(StepBit(32), 0);
    EXPECT_EQ(StepBit(0), 0);
    EXPECT_EQ(StepBit(33), 0);
}

class WorkRecords : public WorkshopFixture
{
};

TEST_P(WorkRecords, WageStandardReplacesTheRatesButNotTheWage)
{
    if (!ready())
        return;
    addRow(conn(), u"产品工序工资"_s,
           {{u"产品编码"_s, 15},
            {u"工序编码"_s, 7},
            {u"工时工资"_s, 20},
            {u"计件工资"_s, 9.5},
            {u"仓库代号"_s, u"002"_s}});
    const COrderLineCells orderLine = line();
    QStringList row = DispatchRow({u"3"_s, u"王五"_s, u"E1"_s}, cutting(), &orderLine, kNow);
    const auto standard = FindWageStandard(conn(), orderLine.productCode, u"7"_s);
    ASSERT_TRUE(standard);
    ApplyWageStandard(row, *standard);
    EXPECT_EQ(row[workcol::WagePerHour], u"20"_s);
    EXPECT_EQ(row[workcol::WagePerPiece], u"9.5"_s);
    // Only the two rates change. The wage is still the 12.50 from dispatch and stays so until the
    // row is recalculated.
    EXPECT_EQ(row[workcol::Wage], u" 12.50"_s);
    // No standard exists for process 8, and a product code that is no plain number finds nothing
    // either; both come back empty instead of falling back to another row.
    EXPECT_FALSE(FindWageStandard(conn(), u"15"_s, u"8"_s));
    EXPECT_FALSE(FindWageStandard(conn(), u"15 OR 1=1"_s, u"7"_s));
}

TEST_P(WorkRecords, SecondSaveAddsNoRowAndDispatchLogs)
{
    if (!ready())
        return;
    const COrderLineCells orderLine = line();
    GridRows rows;
    for (const QString& name : {u"王五"_s, u"赵六"_s, u"孙七"_s})
        rows.append(DispatchRow({u"3"_s, name, u"E1"_s}, cutting(), &orderLine, kNow));
    CFilledRecords filled;
    CReport report;
    ASSERT_TRUE(SaveWorkRows(m_context, rows, filled, report))
        << report.Texts().join(u'\n').toStdString();
    EXPECT_EQ(count(u"工作记录"_s), 3);
    for (const QStringList& row : rows)
        EXPECT_FALSE(row[workcol::Key].isEmpty());
    // The row now holds its key from the first save, so this edit must update the stored record
    // and leave the count at 3.
    rows[1][workcol::Hours] = u"4"_s;
    ASSERT_TRUE(SaveWorkRows(m_context, rows, filled, report, u"派工"_s));
    EXPECT_EQ(count(u"工作记录"_s), 3);
    EXPECT_EQ(workText(rows[1][workcol::Key].toLongLong(), u"工时"_s), u"4"_s);
    // The log gets one entry for the whole save, not one for each of the three rows.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 操作记录 WHERE 操作模块='派工'"_s).toInt(), 1);
    EXPECT_TRUE(value(u"工作记录"_s, u"序号"_s, rows[0][workcol::Key].toLongLong(), u"验收时间"_s)
                    .isNull());
}

TEST_P(WorkRecords, ComposedTextsAreCutToTheirColumns)
{
    if (!ready())
        return;
    CProcessCells process = cutting();
    process.semiName = QString(24, u'框'); // 48 GBK bytes: with "出库" the remark is 52
    process.name = QString(11, u'裁');     // 22 bytes for a char(20)
    GridRows rows{IssueRow(process, line(), kNow)};
    CFilledRecords filled;
    CReport report;
    ASSERT_TRUE(SaveWorkRows(m_context, rows, filled, report))
        << report.Texts().join(u'\n').toStdString();
    const qint64 key = rows[0][workcol::Key].toLongLong();
    // The 48 bytes of the name leave room for one more two-byte character: 出 fits, 库 is dropped
    // whole, and the text ends at 50 bytes.
    EXPECT_EQ(workText(key, u"备注"_s), QString(24, u'框') + u"出"_s);
    EXPECT_EQ(workText(key, u"工序名称"_s), QString(10, u'裁'));
}

TEST_P(WorkRecords, DeleteNamesTheStoredRecord)
{
    if (!ready())
        return;
    const qint64 key = addWork({});
    EXPECT_EQ(WorkRecordName(conn(), QString::number(key)), std::optional<QString>(u"王五"_s));
    EXPECT_FALSE(WorkRecordName(conn(), u""_s));
    // The refused key must leave the record in place, since the next delete still has to find it.
    EXPECT_FALSE(DeleteWorkRecord(conn(), u"1 OR 1=1"_s));
    EXPECT_TRUE(DeleteWorkRecord(conn(), QString::number(key)));
    EXPECT_EQ(count(u"工作记录"_s), 0);
}

// The order line 5 of the examples, its mask, the product 42 and the work of step 3.
class Acceptance : public WorkshopFixture
{
protected:
    void SetUp() override
    {
        WorkshopFixture::SetUp();
        if (!ready())
            return;
        // The mask starts with step 1 done, so a test can tell a bit that was added (1 | 4 = 5)
        // from a mask that was overwritten (4).
        m_line = addLine(1);
        // Starts with 10 in the warehouse and 2 in the shop, 12 in total; the stock figures
        // expected below count from there.
        m_product = addSofa(u"沙发框架"_s);
    }
    qint64 m_line = 0;
    qint64 m_product = 0;

    // Puts the record on the fixture's order line and product. A test that needs a record without
    // an order calls addWork directly.
    qint64 work(const Values& values) { return addWork(withLine(values)); }
    Values withLine(Values values)
    {
        const Values own = {
            {u"生产单序号"_s, m_line}, {u"产品编码"_s, m_product}, {u"产品名称"_s, u"沙发框架"_s}};
        for (auto it = own.begin(); it != own.end(); ++it) {
            // Values given by the caller win. QMap::insert replaces an existing entry, so without
            // this check a test could not set its own product or order line.
            if (!values.contains(it.key()))
                values.insert(it.key(), it.value());
        }
        return values;
    }
    // Read as a signed number, because step 32 is stored in the sign bit.
    int mask() { return value(u"生产明细"_s, u"序号"_s, m_line, u"工序"_s).toInt(); }
    double stock(const QString& column)
    {
        return value(u"产品"_s, u"产品编码"_s, m_product, column).toDouble();
    }
    int journalRows() { return count(u"出入库明细"_s); }

    // Without a context the acceptance runs on the fixture's own connection; passing another one
    // plays a second workstation. Tests that leave out ask expect no question to come up.
    bool accept(GridRows& rows, CFilledRecords& filled, int step, CReport& report,
                std::function<bool(const QString&)> ask = {},
                const CPostingContext* context = nullptr)
    {
        return AcceptWorkRows(context ? *context : m_context, rows, filled, step, ask, report);
    }
};

TEST_P(Acceptance, WagesStampAndStepMask)
{
    if (!ready())
        return;
    // Has both rates: 3 hours x 10 = 30 is paid, not 8 for the one passed piece. The next record
    // has no hours and gets 8 x 5 = 40.
    const qint64 hourly = work({{u"工时"_s, 3}, {u"工资工时"_s, 10}, {u"工资产品"_s, 8}});
    const qint64 piece =
        work({{u"工资产品"_s, 8}, {u"合格数"_s, 5}, {u"消耗数"_s, 5}, {u"产品总数"_s, 5}});
    CFilledRecords filled;
    GridRows rows = readWork(u"1=1"_s, filled);
    CReport report;
    ASSERT_TRUE(accept(rows, filled, 3, report)) << report.Texts().join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(value(u"工作记录"_s, u"序号"_s, hourly, u"工资"_s).toDouble(), 30);
    EXPECT_DOUBLE_EQ(value(u"工作记录"_s, u"序号"_s, piece, u"工资"_s).toDouble(), 40);
    // The table keeps the month without a leading zero while the grid row gets the padded form, so
    // the two texts must not be compared with each other.
    EXPECT_EQ(workText(hourly, u"验收时间"_s), u"2026-3-10 14:30:00"_s);
    EXPECT_EQ(rows[0][workcol::AcceptTime], u"2026-03-10 14:30:00"_s);
    EXPECT_EQ(mask(), 5);
    EXPECT_EQ(journalRows(), 0); // 合格数 = 消耗数: nothing moves
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 操作记录 WHERE 操作模块='验收'"_s).toInt(), 1);

    // Again over the same rows: nothing new is marked, stamped or booked.
    m_context.now = m_context.now.addSecs(60);
    // The clock has moved on by a minute, so a record stamped a second time would show 14:31
    // instead of the first time.
    rows = readWork(u"1=1"_s, filled);
    ASSERT_TRUE(accept(rows, filled, 3, report));
    EXPECT_EQ(mask(), 5);
    EXPECT_EQ(workText(hourly, u"验收时间"_s), u"2026-3-10 14:30:00"_s);
}

TEST_P(Acceptance, SemiFinishedGoodsMoveByPassedLessConsumed)
{
    if (!ready())
        return;
    // An issue row of 6 and a work row that makes 5 from 2.
    const qint64 issue = work({{u"姓名"_s, u"半成品出库"_s},
                               {u"工号"_s, QVariant()},
                               {u"产品总数"_s, 0},
                               {u"合格数"_s, 0},
                               {u"消耗数"_s, 6}});
    work({{u"工资产品"_s, 1}, {u"合格数"_s, 5}, {u"产品总数"_s, 5}, {u"消耗数"_s, 2}});
    CFilledRecords filled;
    GridRows rows = readWork(u"1=1"_s, filled);
    CReport report;
    ASSERT_TRUE(accept(rows, filled, 3, report)) << report.Texts().join(u'\n').toStdString();
    // Each record moves passed less consumed: 0 - 6 = -6 for the issue and 5 - 2 = +3 for the work
    // row. That leaves 7 in the warehouse and 9 in total, and the shop figure is untouched.
    EXPECT_DOUBLE_EQ(stock(u"仓库数"_s), 10 - 6 + 3);
    EXPECT_DOUBLE_EQ(stock(u"库存数"_s), 12 - 6 + 3);
    EXPECT_DOUBLE_EQ(stock(u"门店数"_s), 2);
    EXPECT_FALSE(workText(issue, u"验收时间"_s).isEmpty());

    // Quantities are stored without a sign and the direction has its own column, so this order
    // puts the issue of 6 before the receipt of 3.
    db::Recordset journal(conn(), u"SELECT * FROM 出入库明细 ORDER BY 数量 DESC"_s);
    ASSERT_EQ(journal.recordCount(), 2);
    EXPECT_EQ(fieldtext::FieldText(journal, u"数量"_s), u"6"_s);
    EXPECT_EQ(fieldtext::FieldText(journal, u"理由"_s), u"半成品出库"_s);
    EXPECT_EQ(fieldtext::FieldText(journal, u"出入库"_s), u"出库"_s);
    EXPECT_EQ(fieldtext::FieldText(journal, u"内部调整"_s), u"否"_s);
    // Matches the work record's warehouse 001; the product itself was added to 002.
    EXPECT_EQ(fieldtext::FieldText(journal, u"仓库名称"_s), u"车间"_s);
    EXPECT_EQ(fieldtext::FieldText(journal, u"日期"_s), u"2026-3-10"_s);
    EXPECT_EQ(fieldtext::FieldText(journal, u"产品名称"_s), u"沙发框架"_s);
    journal.moveNext();
    EXPECT_EQ(fieldtext::FieldText(journal, u"数量"_s), u"3"_s);
    EXPECT_EQ(fieldtext::FieldText(journal, u"理由"_s), u"半成品入库"_s);
    EXPECT_EQ(fieldtext::FieldText(journal, u"出入库"_s), u"入库"_s);

    // A second acceptance books nothing.
    rows = readWork(u"1=1"_s, filled);
    ASSERT_TRUE(accept(rows, filled, 3, report));
    EXPECT_DOUBLE_EQ(stock(u"仓库数"_s), 7);
    EXPECT_EQ(journalRows(), 2);
}

TEST_P(Acceptance, QuestionsComeFirstAndDeclinedRowsAreStored)
{
    if (!ready())
        return;
    // No rates are set, so its wage comes to 0 and acceptance has to ask first. Its rate is 3 / 4
    // = 75.
    const qint64 zero = work({{u"合格数"_s, 3}, {u"产品总数"_s, 4}});
    const qint64 issue = work({{u"姓名"_s, u"半成品出库"_s}, {u"消耗数"_s, 0}, {u"合格数"_s, 0}});
    CFilledRecords filled;
    GridRows rows = readWork(u"1=1"_s, filled);
    QStringList asked;
    int transactionsOpenWhileAsking = 0;
    CReport report;
    ASSERT_TRUE(accept(rows, filled, 3, report, [&](const QString& q) {
        asked.append(q);
        // Sampled inside the callback: an open transaction would hold its locks for as long as the
        // operator takes to answer.
        transactionsOpenWhileAsking += conn().backend().transactionDepth();
        return false;
    }));
    // One question only. The issue row is turned down with a message, since consuming 0 leaves
    // nothing to issue.
    EXPECT_EQ(asked, QStringList{u"王五“裁剪” 工资数为0,要验收吗?"_s});
    EXPECT_EQ(transactionsOpenWhileAsking, 0);
    EXPECT_EQ(report.Texts(), QStringList{u"“裁剪”消耗数为0不能验收！"_s});
    EXPECT_TRUE(value(u"工作记录"_s, u"序号"_s, zero, u"验收时间"_s).isNull());
    EXPECT_TRUE(value(u"工作记录"_s, u"序号"_s, issue, u"验收时间"_s).isNull());
    // Stored all the same, with the recalculated pass rate.
    EXPECT_DOUBLE_EQ(value(u"工作记录"_s, u"序号"_s, zero, u"合格率"_s).toDouble(), 75);
    // Neither row was accepted, so step 3 must not be marked on the order line.
    EXPECT_EQ(mask(), 1);

    // Yes accepts the zero-wage row.
    rows = readWork(u"1=1"_s, filled);
    ASSERT_TRUE(accept(rows, filled, 3, report, [](const QString&) { return true; }));
    EXPECT_FALSE(value(u"工作记录"_s, u"序号"_s, zero, u"验收时间"_s).isNull());
    EXPECT_EQ(mask(), 5);
}

// No more pieces passed or consumed than were made, none below 0, no letters: the first such row
// is refused before any question and nothing is written; an issue row consumes what it issues.
TEST_P(Acceptance, FiguresBeyondThePiecesMadeAreRefusedFirst)
{
    if (!ready())
        return;
    const struct
    {
        QString name;
        QVariant total, passed, consumed;
        QString refusal; // empty: accepted
    } cases[] = {
        {u"王五"_s, 20, 25, 20, u"王五“裁剪” 合格数25不能大于产品总数20！"_s},
        {u"王五"_s, 20, 20, 21, u"王五“裁剪” 消耗数21不能大于产品总数20！"_s},
        {u"王五"_s, 20, -1, 0, u"王五“裁剪” 合格数-1不能小于0！"_s},
        {u"王五"_s, 20, u"1x"_s, 0, u"王五“裁剪” 合格数:1x数据中有非法字符!"_s},
        {u"半成品出库"_s, 0, 0, -6, u"半成品出库“裁剪” 消耗数-6不能小于0！"_s},
        {u"半成品出库"_s, 0, 0, 6, QString()},
        {u"王五"_s, 20, 20, 20, QString()},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty table, so the counts and the wage after the loop concern
        // a single record.
        conn().execute(u"DELETE FROM 工作记录"_s);
        work({{u"姓名"_s, c.name}, {u"工资产品"_s, 12.5}, {u"产品总数"_s, c.total}});
        CFilledRecords filled;
        GridRows rows = readWork(u"1=1"_s, filled);
        // Set in the grid text after reading, the way an operator would type it, so that letters
        // such as 1x reach the check.
        rows[0][workcol::PassedQty] = c.passed.toString();
        rows[0][workcol::ConsumedQty] = c.consumed.toString();
        QStringList asked;
        CReport report;
        const bool accepted = accept(rows, filled, 3, report, [&](const QString& q) {
            asked << q;
            return true;
        });
        SCOPED_TRACE(c.refusal.toStdString());
        EXPECT_EQ(accepted, c.refusal.isEmpty());
        EXPECT_EQ(report.Texts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
        // The callback would agree to anything, so an empty list shows that a refusal came before
        // the questions and that valid rows raised none.
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 工作记录 WHERE 验收时间 IS NOT NULL"_s).toInt(),
                  c.refusal.isEmpty() ? 1 : 0);
    }
    // Paid for the passed pieces only.
    EXPECT_DOUBLE_EQ(scalar(u"SELECT 工资 FROM 工作记录"_s).toDouble(), 250);
}

TEST_P(Acceptance, NoticesAfterTheCommit)
{
    if (!ready())
        return;
    work({{u"工资产品"_s, 1}, {u"工序编码"_s, QVariant()}});
    work({{u"工资产品"_s, 1}, {u"产品编码"_s, 98765}, {u"合格数"_s, 3}, {u"产品总数"_s, 3}});
    // Added without the order line, so it has no mask to mark, yet its 4 - 0 pieces still go into
    // stock.
    addWork({{u"工资产品"_s, 1},
             {u"生产单序号"_s, 0},
             {u"合格数"_s, 4},
             {u"产品总数"_s, 4},
             {u"消耗数"_s, 0},
             {u"产品编码"_s, m_product}});
    CFilledRecords filled;
    GridRows rows = readWork(u"1=1"_s, filled);
    // The record's own process comes from the grid: the third row (no order) moves stock only.
    CReport report;
    ASSERT_TRUE(accept(rows, filled, 2, report));
    // These are notices, not refusals: acceptance succeeds although one row has no process and
    // another names an unknown product.
    EXPECT_EQ(report.Texts(),
              (QStringList{u"工序编码为空,忽略"_s, u"产品库中无产品编码为:“98765”的半成品。"_s}));
    EXPECT_EQ(mask(), 1 | 2);
    // Only the third record counts here: 10 + 4 = 14. The first moves 1 - 1 = 0, and the second
    // has no product to book on.
    EXPECT_DOUBLE_EQ(stock(u"仓库数"_s), 14);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 工作记录 WHERE 验收时间 IS NULL"_s).toInt(), 0);
}

TEST_P(Acceptance, EmptyGridLogsOnly)
{
    if (!ready())
        return;
    CFilledRecords filled;
    GridRows rows;
    CReport report;
    // An empty grid is accepted as a success and logged, but without a row no order line is
    // marked.
    ASSERT_TRUE(accept(rows, filled, 3, report));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 操作记录 WHERE 操作模块='验收'"_s).toInt(), 1);
    EXPECT_EQ(mask(), 1);
}

TEST_P(Acceptance, StepThirtyTwoStoresTheSignBit)
{
    if (!ready())
        return;
    work({{u"工资产品"_s, 1}});
    CFilledRecords filled;
    GridRows rows = readWork(u"1=1"_s, filled);
    CReport report;
    ASSERT_TRUE(accept(rows, filled, 32, report));
    // The earlier bit 1 is kept beside the sign bit, so the stored number is negative.
    EXPECT_EQ(mask(), qint32(0x80000001u));
}

TEST_P(Acceptance, FailureInTheMiddleLeavesNothing)
{
    if (!ready())
        return;
    // Comes first and would book 4 pieces, so there is something to undo when the second row
    // fails.
    work({{u"工资产品"_s, 1}, {u"合格数"_s, 4}, {u"产品总数"_s, 4}, {u"消耗数"_s, 0}});
    work({{u"工资产品"_s, 1}});
    CFilledRecords filled;
    GridRows rows = readWork(u"1=1"_s, filled);
    rows[1][workcol::StockInTime] = u"不是日期"_s; // refused when the second row is stored
    // The caller's rows must come back unchanged too; a stamp left in the grid would show a record
    // as accepted that the table does not.
    const GridRows before = rows;
    CReport report;
    EXPECT_FALSE(accept(rows, filled, 3, report));
    EXPECT_TRUE(report.Refused());
    EXPECT_EQ(rows, before);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 工作记录 WHERE 验收时间 IS NOT NULL"_s).toInt(), 0);
    EXPECT_EQ(mask(), 1);
    EXPECT_DOUBLE_EQ(stock(u"仓库数"_s), 10);
    EXPECT_EQ(journalRows(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM 操作记录 WHERE 操作模块='验收'"_s).toInt(), 0);
}

TEST_P(Acceptance, TwoWorkstationsBothCount)
{
    if (!ready())
        return;
    std::unique_ptr<db::Connection> second = other();
    CPostingContext secondContext = m_context;
    // The context holds a plain pointer, so second has to outlive each use of secondContext.
    secondContext.connection = second.get();
    const qint64 a =
        work({{u"工资产品"_s, 1}, {u"合格数"_s, 3}, {u"产品总数"_s, 3}, {u"消耗数"_s, 1}});
    const qint64 b = work({{u"工资产品"_s, 1},
                           {u"合格数"_s, 5},
                           {u"产品总数"_s, 5},
                           {u"消耗数"_s, 1},
                           {u"工序编码"_s, 8}});
    // Both lists are read before either accepts.
    CFilledRecords filledA, filledB;
    GridRows rowsA = readWork(u"序号=%1"_s.arg(a), filledA);
    GridRows rowsB = readWork(u"序号=%1"_s.arg(b), filledB, second.get());
    CReport report;
    ASSERT_TRUE(accept(rowsA, filledA, 2, report));
    ASSERT_TRUE(accept(rowsB, filledB, 4, report, {}, &secondContext))
        << report.Texts().join(u'\n').toStdString();
    // Each acceptance has to add its bit to the mask as stored at that moment: step 2 gives 2 and
    // step 4 gives 8, and neither may wipe out the other.
    EXPECT_EQ(mask(), 1 | 2 | 8);
    // The same holds for stock: 3 - 1 = 2 from the first workstation and 5 - 1 = 4 from the
    // second.
    EXPECT_DOUBLE_EQ(stock(u"仓库数"_s), 10 + 2 + 4);
    EXPECT_DOUBLE_EQ(stock(u"库存数"_s), 12 + 2 + 4);

    // The same record accepted on a list read before the other workstation accepted it: refused,
    // booked once.
    const qint64 c =
        work({{u"工资产品"_s, 1}, {u"合格数"_s, 2}, {u"产品总数"_s, 2}, {u"消耗数"_s, 1}});
    rowsA = readWork(u"序号=%1"_s.arg(c), filledA);
    rowsB = readWork(u"序号=%1"_s.arg(c), filledB, second.get());
    ASSERT_TRUE(accept(rowsA, filledA, 2, report));
    CReport refused;
    // The second list still shows the record as not accepted. Booking from it would add its one
    // piece again and give 18, so the stale row must be refused.
    EXPECT_FALSE(accept(rowsB, filledB, 2, refused, {}, &secondContext));
    EXPECT_TRUE(refused.Refused());
    EXPECT_DOUBLE_EQ(stock(u"仓库数"_s), 17);
}

// Each TEST_P suite needs its own instantiation to run; the plain WorkRows tests do not.
INSTANTIATE_TEST_SUITE_P(Engines, WorkRecords, allEngines(), EngineParamName());
INSTANTIATE_TEST_SUITE_P(Engines, Acceptance, allEngines(), EngineParamName());

} // namespace
