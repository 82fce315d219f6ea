#include "SalesSaver.h"

#include "posting/DocumentRows.h"

using namespace Qt::StringLiterals;

qint64 CSalesSaver::Reserve(const QString& docType, const QString& warehouseCode)
{
    const bool order = docType == u"生产单"_s;
    CDocumentReservation reservation;
    reservation.table = order ? u"生产单"_s : u"销货单"_s;
    reservation.keyColumn = order ? u"生产单编码"_s : u"销货单编码"_s;
    reservation.columns.append({order ? u"日期"_s : u"销货日期"_s, m_context.now.date()});
    reservation.columns.append({u"经手人"_s, m_context.operatorName});
    reservation.columns.append({u"仓库代号"_s, warehouseCode});
    if (order)
        reservation.columns.append({u"完成情况"_s, u"未下料"_s});
    return ReserveDocumentRow(m_context.Db(), reservation);
}

CSalesSaveResult CSalesSaver::Save(CSalesDocument& doc, const AskFn& ask)
{
    Q_UNUSED(doc);
    Q_UNUSED(ask);
    CSalesSaveResult result;
    result.report.Refuse(u"销售单的存盘尚未完成。"_s);
    return result;
}
