/*
 * Checks how a line table's fields are spread over the grid columns, which rows a content search
 * keeps and how edited cells go back into their fields. The layout and search tests work on plain
 * values; the saving test stores a purchase order on each engine, maps grid columns through
 * LineLayout as an edit needs, and reads the tables again after SaveEditedCells.
 */
#include "DocumentFixture.h"

#include "documents/rules/DocumentLayout.h"
#include "documents/rules/DocumentLists.h"
#include "posting/SearchTerms.h"

namespace {

class DocumentLayoutTest : public DocumentFixture
{
};

TEST(DocumentLayout, LineColumnsFollowTheModesSwapsAndWidths)
{
    // A swap goes both ways: column 11 shows field 17 and field 11 moves to column 17, so no field
    // is shown twice or lost.
    const CLineLayout slips = LineLayout(CDocumentMode::StockSlip, false, 18);
    EXPECT_EQ(slips.map.fieldOfColumn[11], 17); // 单据编号 shows in column 11
    EXPECT_EQ(slips.map.columnOfField[11], 17);
    EXPECT_EQ(slips.widths.value(6), 150);
    EXPECT_EQ(slips.widths.value(11), 0);

    const CLineLayout sales = LineLayout(CDocumentMode::Sales, false, 23);
    EXPECT_EQ(sales.map.fieldOfColumn[10], 20); // 金额
    EXPECT_EQ(sales.map.fieldOfColumn[6], 21);  // 规格
    // The default of -1 tells a column set to width 0 from one with no width at all; column 22 has
    // none here, but gets 0 in the simple edition.
    EXPECT_EQ(sales.widths.value(15, -1), 0);
    EXPECT_FALSE(sales.widths.contains(22));
    const CLineLayout simple = LineLayout(CDocumentMode::Sales, true, 23);
    EXPECT_EQ(simple.widths.value(15), 50);
    EXPECT_EQ(simple.widths.value(16), 100);
    EXPECT_EQ(simple.widths.value(21), 80);
    EXPECT_EQ(simple.widths.value(22, -1), 0);

    const CLineLayout orders = LineLayout(CDocumentMode::PurchaseOrder, false, 16);
    EXPECT_EQ(orders.map.fieldOfColumn[10], 15);
    EXPECT_EQ(orders.map.fieldOfColumn[16], 11);
    EXPECT_EQ(orders.widths.value(6), 50);
    // A table shorter than the swaps leaves them out.
    EXPECT_EQ(LineLayout(CDocumentMode::Receipt, false, 15).map.fieldOfColumn[10], 10);
    EXPECT_EQ(HiddenHeaderColumns(CDocumentMode::Sales), (QVector<int>{1, 8, 9, 11}));
}

TEST(DocumentLayout, ContentSearchKeepsMatchingRows)
{
    const CSearchTerms oak = SplitSearchText(u"橡木"_s);
    // Cells 3 and 4 are the amounts due and paid. 100 against 40 is still owing; with 100 in both,
    // the row is dropped once the last argument asks for credit only.
    const QStringList open{u"1"_s, u"7"_s, u"2024-3-2"_s, u"100"_s, u"40"_s, u"橡木桌"_s};
    QStringList settled = open;
    settled[4] = u"100"_s;
    EXPECT_TRUE(DocumentRowKept(open, oak, false));
    EXPECT_TRUE(DocumentRowKept(settled, oak, false));
    EXPECT_FALSE(DocumentRowKept(settled, oak, true));
    EXPECT_FALSE(DocumentRowKept(open, SplitSearchText(u"松木"_s), false));
    const QStringList cashLine{u"1"_s, u"9"_s, u"橡木"_s, u"现金"_s};
    EXPECT_TRUE(LineRowKept(cashLine, oak, false, 3));
    EXPECT_FALSE(LineRowKept(cashLine, oak, true, 3));
    // One matching term is enough: 松木 is not in the row, but 现金 is.
    EXPECT_TRUE(LineRowKept(cashLine, SplitSearchText(u"松木；现金"_s), false, 3));
}

TEST_P(DocumentLayoutTest, SavingWritesOnlyEditedCellsIntoTheirOwnFields)
{
    if (!ready())
        return;
    // A void placeholder before the edited order stays as it is.
    const qint64 placeholder = addRow(conn(), u"采购单"_s, u"采购单编码"_s,
                                      {{u"日期"_s, u"2024-3-1"_s}, {u"备注"_s, u"无效"_s}});
    const qint64 order = addRow(conn(), u"采购单"_s, u"采购单编码"_s, {{u"日期"_s, u"2024-3-2"_s}});
    const qint64 line = addRow(
        conn(), u"采购明细"_s, u"序号"_s,
        {{u"采购单编码"_s, order}, {u"需求量"_s, 4}, {u"单价"_s, 2.123456}, {u"金额"_s, 8.49}});
    const CLineLayout layout = LineLayout(CDocumentMode::PurchaseOrder, false, 16);
    // The operator typed into column 10, which shows 单价 (field 15), and into column 7 (需求量).
    const QVector<CEditedCell> lines{{line, layout.map.fieldOfColumn[10], u"2.5"_s},
                                     {line, layout.map.fieldOfColumn[7], u"6"_s},
                                     {line, 1, u"999"_s}};
    // Field 7 of 采购单 is 备注.
    const QVector<CEditedCell> headers{{order, 7, u"加急"_s}};
    // Field 1 is the key 序号, so the 999 typed there must be passed over without a refusal.
    const CReport report = SaveEditedCells(m_context, CDocumentMode::PurchaseOrder, headers, lines);
    EXPECT_TRUE(report.IsEmpty()) << report.Texts().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(valueOf(u"采购明细"_s, u"单价"_s, u"1=1"_s).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(valueOf(u"采购明细"_s, u"需求量"_s, u"1=1"_s).toDouble(), 6);
    // 金额 keeps its 8.49 although price and quantity are now 2.5 and 6: the save does not recompute
    // what was not edited.
    EXPECT_DOUBLE_EQ(valueOf(u"采购明细"_s, u"金额"_s, u"1=1"_s).toDouble(), 8.49);
    EXPECT_EQ(valueOf(u"采购明细"_s, u"序号"_s, u"1=1"_s).toLongLong(), line);
    EXPECT_EQ(valueOf(u"采购单"_s, u"备注"_s, u"采购单编码=%1"_s.arg(order)).toString(), u"加急"_s);
    EXPECT_EQ(valueOf(u"采购单"_s, u"备注"_s, u"采购单编码=%1"_s.arg(placeholder)).toString(),
              u"无效"_s);

    // A refused text stores nothing of the save.
    const CReport refused = SaveEditedCells(m_context, CDocumentMode::PurchaseOrder,
                                            {{order, 7, u"急"_s}}, {{line, 7, u"六"_s}});
    EXPECT_EQ(refused.RefusalText(), u"需求量:六数据中有非法字符!"_s);
    // The header's 急 was valid by itself, yet the line's refused 六 keeps it from being stored, so
    // headers and lines stand or fall together.
    EXPECT_EQ(valueOf(u"采购单"_s, u"备注"_s, u"采购单编码=%1"_s.arg(order)).toString(), u"加急"_s);
}

INSTANTIATE_TEST_SUITE_P(Engines, DocumentLayoutTest, allEngines(), EngineParamName());

} // namespace
