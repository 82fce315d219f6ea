/*
 * Holds the cell positions and column names of the document kinds against the real tables, once
 * per engine. For a kind the test opens recordsets that return no rows on its line table and,
 * where it has one, its header table, and looks the fields up in their metadata, so no documents
 * need to be stored. A failure inside the loop is traced to the kind's docType.
 */
#include "PostingFixture.h"

#include "platform/db/Recordset.h"
#include "posting/DocumentKinds.h"

namespace {

class DocumentKindsTest : public PostingFixture
{
};

// Every line cell a kind names stands where the delivered table keeps that field, and the
// header's columns are the header table's.
TEST_P(DocumentKindsTest, CellsAndColumnsNameTheTablesFields)
{
    if (!ready())
        return;
    using F = CLineFields;
    // A member may list several names because the line tables call the same thing differently;
    // matching one of them is enough.
    const QList<QPair<int F::*, QStringList>> cells = {
        {&F::keyField,
         {u"进货单编码"_s, u"外购单编码"_s, u"采购单编码"_s, u"销货单编码"_s, u"生产单编码"_s,
          u"出入库单编码"_s}},
        {&F::codeField, {u"产品编码"_s, u"大产品编码"_s}},
        {&F::partCodeField, {u"小产品编码"_s}},
        {&F::categoryField, {u"产品类别"_s}},
        {&F::nameField, {u"产品"_s, u"产品名称"_s, u"小产品名称"_s}},
        {&F::dateField, {u"日期"_s}},
        {&F::quantityField, {u"数量"_s, u"拟购数"_s}},
        {&F::unitField, {u"单位"_s}},
        {&F::priceField, {u"单价"_s}},
        {&F::amountField, {u"金额"_s}},
        {&F::storeField, {u"存放地"_s}},
        {&F::payField, {u"结帐情况"_s}},
        {&F::supplierField, {u"供应商"_s}},
        {&F::customerField, {u"客户名"_s, u"客户"_s}},
        {&F::pinyinField, {u"拼音码"_s}},
        {&F::costField, {u"进价"_s}},
        {&F::serialField, {u"产品编号"_s}},
        {&F::staffField, {u"员工"_s}},
        {&F::remarkField, {u"备注"_s}},
        {&F::warehouseField, {u"仓库代号"_s}},
        {&F::specField, {u"规格"_s, u"规格型号"_s}},
        {&F::colorField, {u"颜色"_s}},
        {&F::statusField, {u"完成情况"_s}},
        {&F::deliveryDateField, {u"交货日期"_s}},
        {&F::reasonField, {u"理由"_s}},
        {&F::directionField, {u"出入库"_s}},
        {&F::orderKeyField, {u"生产单编码"_s}},
    };
    for (CDocKind k :
         {CDocKind::Receipt, CDocKind::Outsourced, CDocKind::PurchaseOrder, CDocKind::Split,
          CDocKind::Sale, CDocKind::ProductionOrder, CDocKind::StockSlip}) {
        const CDocumentKind& kind = DocumentKind(k);
        SCOPED_TRACE(kind.docType.toStdString());
        // Compares addresses, so the lookup must return this very entry; two kinds sharing a
        // docType could not both pass.
        EXPECT_EQ(FindDocumentKind(kind.docType), &kind);
        const db::Recordset lines(conn(), u"SELECT * FROM %1 WHERE 1=0"_s.arg(kind.lineTable));
        for (const auto& [member, names] : cells) {
            const int position = kind.*member;
            // Positions count from 1, with 0 for a cell the kind does not have: position 3 is
            // checked against fieldInfo(2).
            if (position == 0)
                continue;
            // Stops the test here, since the next line would otherwise index past the last field.
            ASSERT_LE(position, lines.fieldCount());
            EXPECT_TRUE(names.contains(lines.fieldInfo(position - 1).name))
                << position << " " << lines.fieldInfo(position - 1).name.toStdString();
        }
        EXPECT_GE(lines.fieldIndex(kind.lineKeyColumn), 0);
        // Without a header table the lineDateColumn check at the loop's end is skipped too.
        if (kind.headerTable.isEmpty())
            continue;
        const db::Recordset header(conn(), u"SELECT * FROM %1 WHERE 1=0"_s.arg(kind.headerTable));
        for (const QString& column : {kind.keyColumn, kind.dateColumn, kind.dueColumn,
                                      kind.paidColumn, kind.partnerColumn}) {
            // An empty name means the kind has no such header column.
            if (!column.isEmpty()) {
                EXPECT_GE(header.fieldIndex(column), 0) << column.toStdString();
            }
        }
        EXPECT_GE(lines.fieldIndex(kind.lineDateColumn), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DocumentKindsTest, allEngines(), EngineParamName());

} // namespace
