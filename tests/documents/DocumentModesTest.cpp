/*
 * Covers the rules behind the document query: which mode a title names, who may open it, which
 * rows its statements list and how a line cell reads. The plain tests call the rules on texts and
 * numbers; the parameterised ones add rows, join a base statement with its conditions and read the
 * result back, on each engine. DocumentWarehouseTest makes its own tables and context to vary
 * rights and edition, while DocumentModesTest takes its context from the fixture.
 */
#include "DocumentFixture.h"

#include "core/Rights.h"
#include "documents/rules/DocumentLists.h"
#include "documents/rules/DocumentModes.h"

namespace {

class DocumentModesTest : public DocumentFixture
{
protected:
    // Reads in Sales mode, so it suits statements over 销货单 alone.
    QVector<qint64> listed(const db::BoundStatement& sql)
    {
        return ReadDocumentList(conn(), CDocumentMode::Sales, sql).keys;
    }
};

// One operator and what that operator should see of two sales, one in warehouse 001 and one in
// 002. none overrides allWarehouses when the expected count is chosen.
struct WarehouseCase
{
    int rights;
    bool simpleEdition;
    bool allWarehouses; // else only warehouse 001's
    bool none = false;  // the operator's warehouses are all beyond those loaded
};

class DocumentWarehouseTest : public DbCaseTest<WarehouseCase>
{
};

TEST(DocumentModes, TitlesPickTheModeAndItsRight)
{
    EXPECT_EQ(DocumentModeFromTitle(u"外购单查询"_s), CDocumentMode::Outsourced);
    EXPECT_FALSE(DocumentModeFromTitle(u"库存查询"_s).has_value());
    EXPECT_EQ(DocumentWindowTitle(CDocumentMode::StockSlip, u"出库"_s), u"出库单查询"_s);
    EXPECT_EQ(DocumentWindowTitle(CDocumentMode::PurchaseOrder, QString()), u"采购单查询"_s);
    EXPECT_EQ(DocumentGroupTitle(u"出入库单查询"_s), u"出入库"_s);

    // The function right and one warehouse bit; the administrator needs neither.
    const int wh0 = RIGHT_WAREHOUSE, wh7 = RIGHT_WAREHOUSE << 7;
    EXPECT_TRUE(DocumentQueryAllowed(RIGHTS_ADMIN, CDocumentMode::Sales));
    EXPECT_TRUE(DocumentQueryAllowed(RIGHT_SALES_QUERY | wh7, CDocumentMode::Sales));
    EXPECT_FALSE(DocumentQueryAllowed(RIGHT_SALES_QUERY, CDocumentMode::Sales));
    EXPECT_FALSE(DocumentQueryAllowed(RIGHT_PURCHASE_QUERY | wh0, CDocumentMode::Sales));
    EXPECT_FALSE(DocumentQueryAllowed(RIGHT_WAREHOUSE << 8, CDocumentMode::Sales));
    EXPECT_TRUE(DocumentQueryAllowed(RIGHT_PROCUREMENT | wh0, CDocumentMode::PurchaseOrder));
}

TEST(DocumentModes, DaysBoxTakesOneToThreeHundredSixtyFive)
{
    // The refusal text is written through the pointer and the result is an empty optional. The
    // whole text must be a number, so 7天 is not read as 7; 0 and 366 are the first values outside
    // the range.
    QString refusal;
    EXPECT_EQ(DaysFromText(u"365"_s, &refusal), 365);
    EXPECT_FALSE(DaysFromText(u"7天"_s, &refusal));
    EXPECT_EQ(refusal, u"请键入一个整数。"_s);
    EXPECT_FALSE(DaysFromText(u"0"_s, &refusal));
    EXPECT_EQ(refusal, u"请填入一个在1和365之间的整数。"_s);
    EXPECT_FALSE(DaysFromText(u"366"_s, &refusal));
}

TEST(DocumentModes, LineCellsShowAmountsAsQuantityTimesPrice)
{
    // The arguments are the column name, the stored text, the quantity and the price. 金额 stored as
    // 35 shows 36.00, because 3 × 12 is worked out anew; an empty text stays empty and other
    // columns pass unchanged.
    EXPECT_EQ(LineCellText(u"单价"_s, u"12"_s, 3, 12), u"12.00"_s);
    EXPECT_EQ(LineCellText(u"金额"_s, u"35"_s, 3, 12), u"36.00"_s);
    EXPECT_EQ(LineCellText(u"单价"_s, u"12.5"_s, 3, 12.5), u"12.50"_s);
    EXPECT_EQ(LineCellText(u"金额"_s, u"8"_s, 0, 12), u"8.00"_s); // no quantity: stored 金额
    EXPECT_EQ(LineCellText(u"单价"_s, QString(), 1, 0), QString());
    EXPECT_EQ(LineCellText(u"产品"_s, u"12"_s, 3, 12), u"12"_s);
    // The tint depends on the column as well as the text: 出库 colours a cell's row under 出入库 but
    // not under 数量.
    EXPECT_EQ(LineTint(u"结帐情况"_s, u"现金"_s), CLineTint::Light);
    EXPECT_EQ(LineTint(u"结帐情况"_s, u"赊帐"_s), CLineTint::Dark);
    EXPECT_EQ(LineTint(u"出入库"_s, u"出库"_s), CLineTint::Light);
    EXPECT_EQ(LineTint(u"数量"_s, u"出库"_s), CLineTint::None);
}

TEST_P(DocumentWarehouseTest, OperatorsSeeTheirWarehousesUnlessTheFlagIsSet)
{
    if (!ready())
        return;
    CreateShippedTables(conn());
    ASSERT_EQ(UpgradeDatabase(conn()), CSchemaUpgrade::Result::Completed);
    const WarehouseCase& c = testCase();
    // Built by hand and not by a fixture, so that rights and edition come from the case. The two
    // codes stand for warehouse bits 0 and 1.
    CPostingContext context;
    context.connection = &conn();
    context.rights = c.rights;
    context.simpleEdition = c.simpleEdition;
    context.warehouseCodes = {u"001"_s, u"002"_s};
    for (const QString& code : {u"001"_s, u"002"_s}) {
        // The condition 1=0 matches no row: the recordset is opened just to add to.
        db::Recordset rs(conn(), u"SELECT * FROM 销货单 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"销货日期"_s, u"2024-3-2"_s);
        rs.setValue(u"仓库代号"_s, code);
        rs.update();
    }
    const db::BoundStatement header = DocumentHeaderBase(context, CDocumentMode::Sales, QString());
    const db::BoundStatement lines = DocumentLineBase(context, CDocumentMode::Sales, QString());
    const CDocumentList list = ReadDocumentList(conn(), CDocumentMode::Sales, header);
    // A right to the sixth warehouse has no loaded code to match, so that operator gets 0 rows,
    // which must not turn into a statement without a warehouse condition.
    const int expected = c.none ? 0 : c.allWarehouses ? 2 : 1;
    // Fatal, because the next check indexes the first row.
    ASSERT_EQ(list.rows.size(), expected);
    if (expected == 1) {
        EXPECT_EQ(list.rows[0][11], u"001"_s);
    }
    // No lines were added, so the end is reached at once; what counts is that the engine accepts
    // the statement with its bound values.
    db::Recordset rs(conn(), lines.sql, lines.values); // the line statement is as valid
    EXPECT_TRUE(rs.isEOF());
}

INSTANTIATE_TEST_SUITE_P(
    Engines, DocumentWarehouseTest,
    ::testing::Combine(
        allEngines(),
        ::testing::Values(WarehouseCase{RIGHT_SALES_QUERY | RIGHT_WAREHOUSE, false, false},
                          WarehouseCase{RIGHT_SALES_QUERY | RIGHT_WAREHOUSE, true, true},
                          WarehouseCase{RIGHTS_ADMIN, false, true},
                          WarehouseCase{RIGHT_SALES_QUERY | (RIGHT_WAREHOUSE << 5), false, false,
                                        true})),
    DocumentWarehouseTest::name);

TEST_P(DocumentModesTest, OpensOnTheMonthWithoutVoidDocumentsAndSumsTheBalance)
{
    if (!ready())
        return;
    // The range runs from the first of the month to the given day. Its ends are written 2024-3-01
    // and 2024-3-7, so comparing them as plain texts with other spellings would mislead.
    const CDocumentRange range = OpeningRange(QDate(2024, 3, 7));
    EXPECT_EQ(range.from, u"2024-3-01"_s);
    EXPECT_EQ(range.to, u"2024-3-7"_s);

    // 2-29 lies before the range, 3-8 after it and 3-5 is void, which leaves the sales on the two
    // edges. They owe 100 - 40 and 25.5 - 25.5, so the balance is 60.
    addSale(u"2024-2-29"_s, 10, 0);
    const qint64 open = addSale(u"2024-3-1"_s, 100, 40);
    addSale(u"2024-3-5"_s, 70, 0, {{u"备注"_s, u"无效"_s}});
    const qint64 paid = addSale(u"2024-3-7"_s, 25.5, 25.5);
    addSale(u"2024-3-8"_s, 10, 0);

    const auto conditions = DateQueryConditions(CDocumentMode::Sales, range.from, range.to, false);
    ASSERT_TRUE(conditions);
    const db::BoundStatement base = DocumentHeaderBase(m_context, CDocumentMode::Sales, QString());
    // The order is joined on last, since SQL takes ORDER BY after the conditions.
    CDocumentList list =
        ReadDocumentList(conn(), CDocumentMode::Sales,
                         base + conditions->header + DocumentHeaderOrder(CDocumentMode::Sales));
    EXPECT_EQ(list.keys, (QVector<qint64>{open, paid}));
    // Cell 0 is a running number from 1, not the key, so the second row holds 2.
    EXPECT_EQ(list.rows[1][0], u"2"_s);
    EXPECT_DOUBLE_EQ(list.balance, 60);

    // 赊帐: only documents still owing.
    const auto credit = DateQueryConditions(CDocumentMode::Sales, range.from, range.to, true);
    EXPECT_EQ(listed(base + credit->header), (QVector<qint64>{open}));
}

TEST_P(DocumentModesTest, TypedDatesMustBeWholeDates)
{
    if (!ready())
        return;
    addSale(u"2024-3-1"_s, 100, 0);
    // Trailing text after a date, a day February lacks, words and an empty box each give an empty
    // optional, so there is no statement to run.
    for (const QString& bad : {u"2024-1-01#) OR (1=1"_s, u"2024-2-30"_s, u"三月"_s, QString()})
        EXPECT_FALSE(DateQueryConditions(CDocumentMode::Sales, bad, u"2024-3-7"_s, false))
            << bad.toStdString();
    // The end of the range is checked as strictly as its start: March has no 32nd.
    EXPECT_FALSE(
        PartnerQueryConditions(CDocumentMode::Sales, u"2024-3-1"_s, u"2024-3-32"_s, u"x"_s, false));
    // Slashes and leading zeros are accepted, as both still name a whole date.
    EXPECT_TRUE(DateQueryConditions(CDocumentMode::Sales, u"2024/3/1"_s, u"2024-03-07"_s, false));
}

TEST_P(DocumentModesTest, PartnerNamesAreQuotedAndRecentDaysStartAtMidnight)
{
    if (!ready())
        return;
    // The name holds a quote, which would end a text written straight into SQL. It is asked for in
    // three ways: as a header condition, as a line condition and as the base statement's filter.
    const qint64 quoted = addSale(u"2024-3-2"_s, 100, 0, {{u"客户名"_s, u"木'工坊"_s}});
    addSale(u"2024-3-2"_s, 100, 0);
    addSaleLine(quoted, 1, 100, u"赊帐"_s, {{u"客户名"_s, u"木'工坊"_s}});
    const auto partner = PartnerQueryConditions(CDocumentMode::Sales, u"2024-3-1"_s, u"2024-3-7"_s,
                                                u"木'工坊"_s, false);
    ASSERT_TRUE(partner);
    const db::BoundStatement base = DocumentHeaderBase(m_context, CDocumentMode::Sales, QString());
    EXPECT_EQ(listed(base + partner->header), (QVector<qint64>{quoted}));
    const db::BoundStatement partnerLines =
        DocumentLineBase(m_context, CDocumentMode::Sales, QString()) + partner->lines;
    db::Recordset lines(conn(), partnerLines.sql, partnerLines.values);
    EXPECT_FALSE(lines.isEOF());
    // The partner list opens the query with the name as its filter.
    EXPECT_EQ(listed(DocumentHeaderBase(m_context, CDocumentMode::Sales, u"木'工坊"_s)),
              (QVector<qint64>{quoted}));

    // 只显示 7 天 on 2024-3-7: from 3-1 00:00:00 on, the range boxes playing no part.
    const qint64 first = addSale(u"2024-3-1 00:00:00"_s, 5, 0);
    // One second before the window. Seven days count today, so from 3-7 they reach back to 3-1;
    // the two sales of 3-2 and the one at midnight make 3.
    addSale(u"2024-2-29 23:59:59"_s, 5, 0);
    const db::BoundStatement recent =
        RecentHeaderCondition(CDocumentMode::Sales, QDate(2024, 3, 7), true, 7, false);
    EXPECT_TRUE(listed(base + recent).contains(first));
    EXPECT_EQ(listed(base + recent).size(), 3);
    // With the recent days switched off the 7 is ignored, and just the owing condition is left.
    EXPECT_EQ(RecentHeaderCondition(CDocumentMode::Sales, QDate(2024, 3, 7), false, 7, true).sql,
              u" AND 应收金额>已收金额"_s);
    // No document has the key -1, which gives a valid statement with an empty result.
    const db::BoundStatement noLines = DocumentLinesOf(CDocumentMode::Sales, -1);
    db::Recordset none(conn(), noLines.sql, noLines.values);
    EXPECT_TRUE(none.isEOF());
}

TEST_P(DocumentModesTest, SlipLinesLeaveOutTheAutomaticRows)
{
    if (!ready())
        return;
    const qint64 slip = addRow(conn(), u"出入库单"_s, u"出入库单编码"_s,
                               {{u"日期"_s, u"2024-3-2"_s}, {u"出入库"_s, u"入库"_s}});
    addRow(conn(), u"出入库明细"_s, u"序号"_s,
           {{u"出入库单编码"_s, slip}, {u"出入库"_s, u"入库"_s}, {u"日期"_s, u"2024-3-2"_s}});
    // A document key of 0 marks an automatic row that belongs to no slip.
    addRow(conn(), u"出入库明细"_s, u"序号"_s,
           {{u"出入库单编码"_s, 0}, {u"出入库"_s, u"入库"_s}, {u"日期"_s, u"2024-3-2"_s}});
    // This row belongs to the slip but goes the other way, so the 入库 filter has to drop it; of the
    // three lines one is left.
    addRow(conn(), u"出入库明细"_s, u"序号"_s,
           {{u"出入库单编码"_s, slip}, {u"出入库"_s, u"出库"_s}, {u"日期"_s, u"2024-3-2"_s}});
    const db::BoundStatement lines =
        DocumentLineBase(m_context, CDocumentMode::StockSlip, u"入库"_s);
    db::Recordset rs(conn(), lines.sql, lines.values);
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(ReadDocumentList(conn(), CDocumentMode::StockSlip,
                               DocumentHeaderBase(m_context, CDocumentMode::StockSlip, u"入库"_s))
                  .keys,
              (QVector<qint64>{slip}));
}

INSTANTIATE_TEST_SUITE_P(Engines, DocumentModesTest, allEngines(), EngineParamName());

} // namespace
