/*
 * Holds the per-kind differences between documents as one constant table, so that other code can
 * build its SQL and checks from a row instead of branching on the kind. Rows are reached in two
 * ways: by enum value, used directly as an index, or by searching for the document type's text.
 * Both hand out entries of the same static table, which stay valid for the rest of the run.
 */
#include "DocumentKinds.h"

#include "core/Rights.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// The rows must stand in the order of CDocKind, since DocumentKind indexes by it. Values are
// matched to members by position, the CLineFields base first, so a new member of CDocumentKind
// needs its value at the same place in each row. Empty strings and zeros are kept as placeholders
// for that reason.
const std::array<CDocumentKind, 7>& Kinds()
{
    // clang-format off
    static const std::array<CDocumentKind, 7> kinds{{
        {LineFields(CDocKind::Receipt),
         CDocKind::Receipt, u"进货单"_s, u"进货单"_s, u"进货单编码"_s, u"进货日期"_s,
         u"供应商"_s, u"应付金额"_s, u"已付金额"_s, u"进货明细"_s, u"进货单编码"_s, u"日期"_s,
         RIGHT_PURCHASE | RIGHT_PROCUREMENT, RIGHT_PURCHASE_QUERY, u"进货配置.txt"_s,
         u"进货自动增加"_s, u"退货"_s},
        {LineFields(CDocKind::Outsourced),
         CDocKind::Outsourced, u"外购单"_s, u"外购单"_s, u"外购单编码"_s, u"进货日期"_s,
         u"供应商"_s, u"应付金额"_s, u"已付金额"_s, u"外购明细"_s, u"外购单编码"_s, u"日期"_s,
         RIGHT_PURCHASE | RIGHT_PROCUREMENT, RIGHT_PROCUREMENT, u"外购配置.txt"_s,
         u"外购进货自动增加"_s, u"退货"_s},
        {LineFields(CDocKind::PurchaseOrder),
         CDocKind::PurchaseOrder, u"采购单"_s, u"采购单"_s, u"采购单编码"_s, u"日期"_s,
         QString(), QString(), QString(), u"采购明细"_s, u"采购单编码"_s, u"日期"_s,
         RIGHT_PURCHASE | RIGHT_PROCUREMENT, RIGHT_PROCUREMENT, QString(), QString(), QString()},
        {LineFields(CDocKind::Split),
         CDocKind::Split, u"拆分"_s, QString(), QString(), QString(),
         QString(), QString(), QString(), u"产品拆分表"_s, u"大产品编码"_s, QString(),
         0, 0, QString(), QString(), QString()},
        {LineFields(CDocKind::Sale),
         CDocKind::Sale, u"销售单"_s, u"销货单"_s, u"销货单编码"_s, u"销货日期"_s,
         u"客户名"_s, u"应收金额"_s, u"已收金额"_s, u"销货明细"_s, u"销货单编码"_s, u"日期"_s,
         RIGHT_SALES, RIGHT_SALES_QUERY, u"销售配置.txt"_s, QString(), u"销售出库"_s},
        {LineFields(CDocKind::ProductionOrder),
         CDocKind::ProductionOrder, u"生产单"_s, u"生产单"_s, u"生产单编码"_s, u"日期"_s,
         u"客户"_s, u"应收金额"_s, u"已收金额"_s, u"生产明细"_s, u"生产单编码"_s, u"日期"_s,
         RIGHT_PRODUCTION, RIGHT_PRODUCTION_QUERY, QString(), QString(), QString()},
        {LineFields(CDocKind::StockSlip),
         CDocKind::StockSlip, u"出入库单"_s, u"出入库单"_s, u"出入库单编码"_s, u"日期"_s,
         u"出入库"_s, QString(), QString(), u"出入库明细"_s, u"出入库单编码"_s, u"日期"_s,
         RIGHT_STOCK_SLIP, RIGHT_STOCK_SLIP_QUERY, QString(), QString(), QString()},
    }};
    // clang-format on
    return kinds;
}

} // namespace

// The index is not checked, so kind must be one of the enumerators.
const CDocumentKind& DocumentKind(CDocKind kind)
{
    return Kinds()[size_t(kind)];
}

const CDocumentKind* FindDocumentKind(const QString& docType)
{
    // Compares the type's text, not the table name: "销售单" finds the sale, while its header table
    // "销货单" gives nullptr.
    for (const CDocumentKind& k : Kinds()) {
        if (k.docType == docType)
            return &k;
    }
    return nullptr;
}
