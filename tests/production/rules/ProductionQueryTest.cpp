/*
 * Tests how the production order list is queried and shown. The rights and warehouse tests fix
 * which orders an operator gets; the later ones take such a base statement, derive the matching
 * one for the order lines, and narrow both by date, status or content. Statements carry their
 * values separately, so tests compare the SQL with its values or run it and compare codes. The
 * last tests cover the column layout and the chart of process steps.
 */
#include "production/rules/ProductionQuery.h"
#include "ProductionFixture.h"
#include "core/Rights.h"

using namespace Qt::StringLiterals;

namespace {

// The right for the warehouse at position i, counted from 0: W(2) belongs to code 003.
constexpr int W(int i)
{
    return RIGHT_WAREHOUSE << i;
}

class ProductionQuery : public ProductionFixture
{
protected:
    QStringList codesOf(const db::BoundStatement& statement)
    {
        QStringList codes;
        db::Recordset rs(conn(), statement.sql, statement.values);
        for (; !rs.isEOF(); rs.moveNext())
            codes.append(fieldtext::FieldText(rs, 0));
        return codes;
    }
    CPostingContext operatorWith(int rights, bool simple = false) const
    {
        // A copy, so that the rights set for one query do not carry over to the next.
        CPostingContext context = m_context;
        context.rights = rights;
        context.simpleEdition = simple;
        return context;
    }
};

} // namespace

TEST(ProductionRights, QueryNeedsAWarehouseAndEditingNeedsProduction)
{
    struct Case
    {
        int rights;
        bool query;
        bool edit;
    };
    // Querying needs the query right and a warehouse, and the production right does not stand in
    // for it. Editing follows the production right. Warehouse rights alone give neither.
    const Case cases[] = {
        {RIGHTS_ADMIN, true, true},
        {RIGHT_PRODUCTION_QUERY, false, false},
        {RIGHT_PRODUCTION_QUERY | W(0), true, false},
        {RIGHT_PRODUCTION_QUERY | RIGHT_PRODUCTION | W(7), true, true},
        {RIGHT_PRODUCTION | W(1), false, true},
        {W(0) | W(1), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProductionQueryAllowed(c.rights), c.query) << c.rights;
        EXPECT_EQ(ProductionEditAllowed(c.rights), c.edit) << c.rights;
    }
}

TEST(ProductionBaseQuery, WarehouseFilterAndTheOneWarehouseMoves)
{
    CPostingContext context;
    for (int i = 1; i <= 8; ++i)
        context.warehouseCodes.append(u"00%1"_s.arg(i));
    struct Case
    {
        int rights;
        bool simple;
        QString company;
        db::BoundStatement expected;
    };
    const db::BoundStatement all(u"SELECT * FROM 生产单 WHERE 1=1 "_s);
    auto one = [](const QString& code) {
        return db::BoundStatement{u"SELECT * FROM 生产单 Where (仓库代号=?) "_s, {code}};
    };
    auto same = [](const db::BoundStatement& a, const db::BoundStatement& b) {
        return a.sql == b.sql && a.values == b.values;
    };
    const int q = RIGHT_PRODUCTION_QUERY;
    // With a single warehouse right the filter can move to another code. Under the first company
    // name 001, 003, 005 and 007 move to the next code and 002 stays; under the other name 001
    // moves to 003, 006 to 004, and 003 stays. Two rights are taken as they are, and
    // administrators and the simple edition get no filter.
    const Case cases[] = {
        {RIGHTS_ADMIN, false, u"XX公司"_s, all},
        {q | W(2), true, u"XX公司"_s, all},
        {q | W(2), false, u"XX公司"_s, one(u"004"_s)},
        {q | W(0), false, u"XX公司"_s, one(u"002"_s)},
        {q | W(4), false, u"XX公司"_s, one(u"006"_s)},
        {q | W(6), false, u"XX公司"_s, one(u"008"_s)},
        {q | W(1), false, u"XX公司"_s, one(u"002"_s)},
        {q | W(0), false, u"Dovrel家具"_s, one(u"003"_s)},
        {q | W(5), false, u"Dovrel家具"_s, one(u"004"_s)},
        {q | W(2), false, u"Dovrel家具"_s, one(u"003"_s)},
        {q | W(0) | W(2),
         false,
         u"XX公司"_s,
         {u"SELECT * FROM 生产单 Where (仓库代号=? OR 仓库代号=?) "_s, {u"001"_s, u"003"_s}}},
    };
    for (const Case& c : cases) {
        context.rights = c.rights;
        context.simpleEdition = c.simple;
        const db::BoundStatement statement = ProductionOrderBaseQuery(context, c.company);
        EXPECT_TRUE(same(statement, c.expected)) << c.rights << ' ' << statement.sql.toStdString();
    }
    // The line statement keeps the condition and the values of the order statement and changes the
    // table, so the moved code 004 applies to both.
    context.rights = q | W(2);
    context.simpleEdition = false;
    EXPECT_TRUE(same(ProductionLineBaseQuery(ProductionOrderBaseQuery(context, u"XX"_s)),
                     {u"SELECT * FROM 生产明细 Where (仓库代号=?) "_s, {u"004"_s}}));
    // Without loaded warehouse codes there is nothing to filter by, and the statement covers all
    // orders.
    context.warehouseCodes.clear();
    EXPECT_TRUE(same(ProductionOrderBaseQuery(context, u"XX"_s), all));
}

TEST_P(ProductionQuery, OperatorsSeeTheOrdersOfTheirWarehouse)
{
    if (!ready())
        return;
    addOrder(1, u"2012-5-1"_s, u"003"_s);
    addOrder(2, u"2012-5-1"_s, u"004"_s);
    addOrder(3, u"2012-5-1"_s, u"001"_s);
    const int q = RIGHT_PRODUCTION_QUERY;
    const QString company = u"XX公司生产管理系统"_s;
    // The right for 003 is moved to 004, so order 2 is found and order 1, stored under 003, is
    // not.
    EXPECT_EQ(codesOf(ProductionOrderBaseQuery(operatorWith(q | W(2)), company)),
              QStringList{u"2"_s});
    EXPECT_EQ(codesOf(ProductionOrderBaseQuery(operatorWith(q | W(2), true), company)),
              (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(codesOf(ProductionOrderBaseQuery(operatorWith(q | W(0)), u"Dovrel家具"_s)),
              QStringList{u"1"_s});
}

TEST_P(ProductionQuery, InitialRangeReachesBackToTheNewestOrder)
{
    if (!ready())
        return;
    const QDate today(2024, 3, 10);
    const QString base = u"SELECT * FROM 生产单 WHERE 1=1 "_s;
    // Nothing at all.
    CDateRange range = InitialDateRange(conn(), base, today);
    // With no orders the range runs from yesterday to today.
    EXPECT_EQ(range.from, u"2024-3-9"_s);
    EXPECT_EQ(range.to, u"2024-3-10"_s);

    // Only void and future orders: the loop of old never ended here.
    addOrder(1, u"2024-2-1"_s, u"001"_s, u"王家"_s, u"沙发"_s, u"未下料"_s, u"无效"_s);
    addOrder(2, u"2024-3-20"_s);
    addOrder(3, u"2024-3-10 15:00"_s);
    range = InitialDateRange(conn(), base, today);
    // The void order of 1 February, the one of 20 March and the one later today do not move the
    // start, which stays at yesterday.
    EXPECT_EQ(range.from, u"2024-3-9"_s);

    addOrder(4, u"2024-3-5 10:30"_s, u"001"_s, u"李家"_s, u"床"_s, u"未下料"_s, QString());
    addOrder(5, u"2024-1-2"_s);
    range = InitialDateRange(conn(), base, today);
    // The newest order that counts sets the start, not the older one of 2 January, and its time of
    // day is dropped.
    EXPECT_EQ(range.from, u"2024-3-5"_s);
    EXPECT_EQ(range.to, u"2024-3-10"_s);
    EXPECT_EQ(UnpaddedDate(QDate(2024, 10, 5)), u"2024-10-5"_s);
}

TEST(ProductionMonths, StepsToTheWholeMonthBeforeOrAfter)
{
    struct Case
    {
        QString from;
        int direction;
        QString newFrom;
        QString newTo;
    };
    // The day within the month does not matter: the result runs from the first to the last day of
    // the neighbouring month, across the turn of the year and with 29 days in February 2024.
    const Case cases[] = {
        {u"2024-1-15"_s, -1, u"2023-12-1"_s, u"2023-12-31"_s},
        {u"2024-1-15"_s, 1, u"2024-2-1"_s, u"2024-2-29"_s},
        {u"2024-11-3"_s, 1, u"2024-12-1"_s, u"2024-12-31"_s},
        {u"2024-12-3"_s, 1, u"2025-1-1"_s, u"2025-1-31"_s},
        {u"2023-03-31"_s, -1, u"2023-2-1"_s, u"2023-2-28"_s},
    };
    for (const Case& c : cases) {
        QString from, to;
        ASSERT_TRUE(StepMonth(c.from, c.direction, &from, &to)) << c.from.toStdString();
        EXPECT_EQ(from, c.newFrom);
        EXPECT_EQ(to, c.newTo);
    }
    QString from, to;
    // A text that is no date is refused, so callers have to check the result before using from and
    // to.
    EXPECT_FALSE(StepMonth(u"三月"_s, 1, &from, &to));
}

TEST_P(ProductionQuery, DateQueryByWarehouseAndStatusQueries)
{
    if (!ready())
        return;
    addOrder(1, u"2024-3-5"_s, u"001"_s, u"王家"_s, u"沙发"_s, u"已取消"_s);
    addOrder(2, u"2024-3-6"_s, u"002"_s, u"李家"_s, u"床"_s, u"已取消"_s);
    addOrder(3, u"2024-3-6"_s, u"001"_s);
    // The lines get dates of March 2024 because addLine's default, 2012-5-1, would fall outside
    // the range queried below.
    addLine(1, {{u"完成情况"_s, u"已取消"_s}, {u"日期"_s, u"2024-3-5"_s}});
    addLine(2,
            {{u"完成情况"_s, u"已取消"_s}, {u"仓库代号"_s, u"002"_s}, {u"日期"_s, u"2024-3-6"_s}});
    const db::BoundStatement orders{u"SELECT * FROM 生产单 Where (仓库代号=?) "_s, {u"001"_s}};
    const db::BoundStatement lines = ProductionLineBaseQuery(orders);
    const db::BoundStatement all(u"SELECT * FROM 生产单 WHERE 1=1 "_s);

    // The content 001 matches the warehouse of orders 1 and 3 and of one line.
    CListQueries q = DateQueries(all, ProductionLineBaseQuery(all), u"2024-3-1"_s, u"2024-3-31"_s,
                                 u"001"_s, false);
    EXPECT_EQ(codesOf(q.orders), (QStringList{u"1"_s, u"3"_s}));
    EXPECT_EQ(rowsOf(q.lines), 1);
    // A quote in the content is a value like any other.
    q = DateQueries(all, ProductionLineBaseQuery(all), u"2024-3-1"_s, u"2024-3-31"_s, u"00'1"_s,
                    false);
    EXPECT_EQ(rowsOf(q.orders), 0);
    // A date without a day is not accepted; both statements come back empty, so there is nothing
    // to run.
    q = DateQueries(all, lines, u"2024-3"_s, u"2024-3-31"_s, QString(), false);
    EXPECT_TRUE(q.orders.sql.isEmpty());
    EXPECT_TRUE(q.lines.sql.isEmpty());

    // 已取消: the cancelled orders of every warehouse, the lines of the operator's only.
    q = StatusQueries(orders, lines, 3, false);
    EXPECT_EQ(codesOf(q.orders), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(rowsOf(q.lines), 1);
    // Status 0 is 未下料, which order 3 has. Both lines are 已取消, so none is found.
    q = StatusQueries(orders, lines, 0, true);
    EXPECT_EQ(codesOf(q.orders), QStringList{u"3"_s});
    EXPECT_EQ(rowsOf(q.lines), 0);
    // Status -1 sets no status condition and leaves the operator's own orders, 1 and 3.
    q = StatusQueries(orders, lines, -1, false);
    EXPECT_EQ(codesOf(q.orders), (QStringList{u"1"_s, u"3"_s}));
}

TEST_P(ProductionQuery, ContentQueryKeepsVoidOrdersAndMatchesHiddenColumns)
{
    if (!ready())
        return;
    addOrder(1, u"2024-3-5"_s, u"001"_s, u"王家"_s, u"沙发"_s, u"未下料"_s, u"无效"_s);
    addOrder(2, u"2024-3-6"_s, u"002"_s, u"O'Brien"_s);
    addOrder(3, u"2024-3-6"_s, u"003"_s, u"李家"_s);
    const db::BoundStatement all(u"SELECT * FROM 生产单 WHERE 1=1 "_s);
    const CListQueries q =
        ContentQueries(all, ProductionLineBaseQuery(all), u"2024-3-1"_s, u"2024-3-31"_s, false);
    // The content is not part of the statement: the query limits the dates, and the rows are then
    // filtered by their texts.
    db::Recordset rs(conn(), q.orders.sql, q.orders.values);
    QVector<db::FieldInfo> fields = FieldsOf(rs);
    const CColumnMap map = OrderColumnMap(int(fields.size()));
    auto kept = [&](const QString& content) {
        QStringList codes;
        int n = 0;
        // Rewinds first, because the same recordset is searched again for each content.
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            const QStringList row = ListRowTexts(rs, map, ++n);
            if (RowContains(row, content))
                codes.append(row[1]);
        }
        return codes;
    };
    // Order 1 is void and still found, by its warehouse code.
    EXPECT_EQ(kept(u"001"_s), QStringList{u"1"_s});
    EXPECT_EQ(kept(u"'"_s), QStringList{u"2"_s});
    // 应收金额 is hidden but searched.
    EXPECT_EQ(kept(u"1.2346"_s).size(), 3);
    EXPECT_EQ(kept(u"赵"_s), QStringList());
}

TEST(ProductionContent, WholeCharactersOnly)
{
    // "A" is the second GBK byte of "丛" (B4 41): found only as a character of its own.
    EXPECT_FALSE(RowContains({u"1"_s, u"丛林"_s}, u"A"_s));
    EXPECT_TRUE(RowContains({u"1"_s, u"丛A"_s}, u"A"_s));
    // The row number is not content.
    EXPECT_FALSE(RowContains({u"7"_s, u"沙发"_s}, u"7"_s));
}

TEST_P(ProductionQuery, OrderClickGivesLinesWithoutCustomerTheOrdersOne)
{
    if (!ready())
        return;
    addOrder(7, u"2024-3-5"_s);
    const int empty = addLine(7);
    const int own = addLine(7, {{u"客户"_s, u"张家"_s}});
    const int other = addLine(8);
    // One line changes: the one of order 7 without a customer. The line with its own customer and
    // the line of order 8 stay as they were.
    EXPECT_EQ(FillLineCustomers(conn(), u"7"_s, u"王家"_s), 1);
    EXPECT_EQ(fieldOf(u"生产明细"_s, u"序号"_s, QString::number(empty), u"客户"_s), u"王家"_s);
    EXPECT_EQ(fieldOf(u"生产明细"_s, u"序号"_s, QString::number(own), u"客户"_s), u"张家"_s);
    EXPECT_EQ(fieldOf(u"生产明细"_s, u"序号"_s, QString::number(other), u"客户"_s), QString());
    // The line keeps 20 characters of a longer name; a code that is no number changes nothing.
    const int second = addLine(7);
    // The first line has its customer by now, so the count covers the new line alone. 户 takes two
    // bytes in GBK, so 20 places hold the ten characters checked below.
    EXPECT_EQ(FillLineCustomers(conn(), u"7"_s, QString(30, u'户')), 1);
    EXPECT_EQ(fieldOf(u"生产明细"_s, u"序号"_s, QString::number(second), u"客户"_s).size(), 10);
    // The code has to be a number as a whole; a leading 7 is not enough. OrderLinesQuery likewise
    // gives a statement that finds no rows.
    EXPECT_EQ(FillLineCustomers(conn(), u"7 or 1=1"_s, u"王家"_s), 0);
    EXPECT_EQ(rowsOf(OrderLinesQuery(u"x"_s)), 0);
}

TEST_P(ProductionQuery, ColumnMapsAndWidthsByPosition)
{
    if (!ready())
        return;
    db::Recordset orders(conn(), u"SELECT * FROM 生产单"_s);
    const QVector<db::FieldInfo> orderFields = FieldsOf(orders);
    ASSERT_EQ(orderFields.size(), 12);
    const CColumnMap om = OrderColumnMap(12);
    // Positions count from 1, with 0 for the row number. Field 9 is shown after fields 10 and 11,
    // so it lands in column 11, and columnOfField gives the way back.
    EXPECT_EQ(om.fieldOfColumn.mid(8, 5), (QVector<int>{8, 10, 11, 9, 12}));
    EXPECT_EQ(om.columnOfField[9], 11);
    // Widths are indexed by field, not by displayed column, with the row number at 0. A width of 0
    // hides a field, as for 3 and 4.
    const QVector<int> ow = OrderFieldWidths(orderFields);
    EXPECT_EQ(ow.mid(0, 9), (QVector<int>{40, 50, 80, 0, 0, 80, 150, 150, 80}));
    EXPECT_EQ(ow[10], 100); // 单据编号 char(10)
    EXPECT_EQ(ow[12], 100); // 仓库代号

    db::Recordset lines(conn(), u"SELECT * FROM 生产明细"_s);
    const QVector<db::FieldInfo> lineFields = FieldsOf(lines);
    ASSERT_EQ(lineFields.size(), 30);
    ASSERT_EQ(lineFields[19].name, u"制垫"_s);
    const CColumnMap lm = LineColumnMap(lineFields);
    // The entry at index c is the field shown in column c. The map has 31 entries, for 30 fields
    // and the row number, and repeats none; a repeated field would push another one out of the
    // list.
    const QVector<int> expected = {0,  1,  2,  3,  25, 29, 5,  10, 6,  7,  13, 11, 12, 9,  22, 8,
                                   21, 26, 14, 15, 16, 17, 18, 19, 23, 24, 4,  28, 27, 30, 20};
    EXPECT_EQ(lm.fieldOfColumn, expected);
    // Subtract 1 because lineFields has no entry for the row number.
    EXPECT_EQ(lineFields[lm.fieldOfColumn[29] - 1].name, u"工序"_s);
    const QVector<int> lw = LineFieldWidths(lineFields);
    EXPECT_EQ(lw[30], 0);  // the mask
    EXPECT_EQ(lw[20], 50); // 制垫
    EXPECT_EQ(lw[5], 110);
    EXPECT_EQ(lw[14], 80);
    EXPECT_EQ(lw[2], 0);
    // A title is cut to ten characters, so 甲乙 drops off, and the title of the row number is put in
    // front.
    const QStringList titles = FieldTitles(
        {db::FieldInfo{u"一二三四五六七八九十甲乙"_s, db::FieldType::Double, 0, false}});
    EXPECT_EQ(titles, (QStringList{u"序号"_s, u"一二三四五六七八九十"_s}));
}

TEST_P(ProductionQuery, ChartShowsTheStepsOfTheLinesWarehouse)
{
    if (!ready())
        return;
    // The three quoted texts take %1 to %3, and the wages then fill %4 and %5 in turn.
    auto step = [&](const QString& warehouse, const QString& number, const QString& name,
                    double wage, double pieceWage) {
        conn().execute(u"INSERT INTO 工序 (名称, x, y, w, h, 仓库代号, 排序号, 工资每工时, "
                       "半成品工资) VALUES (%1, 1, 2, 1, 1.5, %2, %3, %4, %5)"_s
                           .arg(db::quote(name), db::quote(warehouse), db::quote(number))
                           .arg(wage)
                           .arg(pieceWage));
    };
    step(u"001"_s, u"1"_s, u"开料"_s, 12, 0);
    step(u"001"_s, u"2"_s, u"扪皮"_s, 0, 3);
    step(u"001"_s, u"3"_s, u"木工"_s, 0, 0);
    step(u"001"_s, u"4"_s, u"质检"_s, 0, 0);
    step(u"001"_s, u"32"_s, u"外发"_s, 1, 0);
    step(u"002"_s, u"1"_s, u"别处"_s, 1, 0);
    // Mask 5 has bits 0 and 2 set, so steps 1 and 3 are done, with or without a wage. Step 2 is
    // not done but has a piece wage and counts as Paid; step 4 has no wage and is Unpaid. Step 32
    // and the step of warehouse 002 are left out.
    const QVector<CProcessStep> steps = ProcessChart(conn(), u"001"_s, StepMask(u"5"_s));
    ASSERT_EQ(steps.size(), 4);
    using S = CProcessStep::State;
    EXPECT_EQ(steps[0].state, S::Done);
    EXPECT_EQ(steps[1].state, S::Paid);
    EXPECT_EQ(steps[2].state, S::Done);
    EXPECT_EQ(steps[3].state, S::Unpaid);
    EXPECT_EQ(steps[0].name, u"开料"_s);
    // Screen positions follow from the stored x 1, y 2, w 1 and h 1.5; the top also depends on the
    // height passed in.
    EXPECT_EQ(steps[0].Left(), 150);
    EXPECT_EQ(steps[0].Top(500), 340);
    EXPECT_EQ(steps[0].Width(), 70);
    EXPECT_EQ(steps[0].Height(), 20);
    EXPECT_EQ(StepMask(QString()), 0u);
    // The mask is stored as a signed number, so the lowest negative value has to come back as bit
    // 31 alone.
    EXPECT_EQ(StepMask(u"-2147483648"_s), 0x80000000u);
}

// Runs the database tests of this suite once for each engine; the plain TEST cases above need
// none.
INSTANTIATE_TEST_SUITE_P(Engines, ProductionQuery, allEngines(), EngineParamName());
