#include "PurchaseKind.h"

using namespace Qt::StringLiterals;

QString CPurchaseKind::StockInReason() const
{
    return kind == Outsourced ? u"外购进货自动增加"_s : u"进货自动增加"_s;
}

QString CPurchaseKind::OptionFile() const
{
    if (kind == Receipt)
        return u"进货配置.txt"_s;
    if (kind == Outsourced)
        return u"外购配置.txt"_s;
    return QString();
}

CPurchaseKind CPurchaseKind::Of(const QString& docType)
{
    CPurchaseKind k;
    if (docType == u"外购单"_s) {
        k.kind = Outsourced;
        k.docType = docType;
        k.headerTable = u"外购单"_s;
        k.keyColumn = u"外购单编码"_s;
        k.dateColumn = u"进货日期"_s;
        k.lineTable = u"外购明细"_s;
        k.lineKeyColumn = u"外购单编码"_s;
        k.quantityField = 7;
        k.unitField = 6;
        k.priceField = 8;
        k.amountField = 9;
        k.storeField = 10;
        k.payField = 11;
        k.supplierField = 12;
        k.serialField = 15;
        k.remarkField = 20;
        k.warehouseField = 19;
        k.dateField = 18;
        return k;
    }
    if (docType == u"采购单"_s) {
        k.kind = Order;
        k.docType = docType;
        k.headerTable = u"采购单"_s;
        k.keyColumn = u"采购单编码"_s;
        k.dateColumn = u"日期"_s;
        k.lineTable = u"采购明细"_s;
        k.lineKeyColumn = u"采购单编码"_s;
        k.quantityField = 9;
        k.unitField = 6;
        k.priceField = 15;
        k.amountField = 16;
        k.supplierField = 13;
        k.remarkField = 11;
        k.warehouseField = 12;
        k.dateField = 14;
        return k;
    }
    if (docType == u"拆分"_s) {
        k.kind = Split;
        k.docType = docType;
        k.lineTable = u"产品拆分表"_s;
        k.lineKeyColumn = u"大产品编码"_s;
        k.codeField = 2;
        k.nameField = 5;
        k.categoryField = 0;
        k.quantityField = 6;
        k.remarkField = 7;
        k.partCodeField = 4;
        return k;
    }
    k.kind = Receipt;
    k.docType = u"进货单"_s;
    k.headerTable = u"进货单"_s;
    k.keyColumn = u"进货单编码"_s;
    k.dateColumn = u"进货日期"_s;
    k.lineTable = u"进货明细"_s;
    k.lineKeyColumn = u"进货单编码"_s;
    k.quantityField = 7;
    k.unitField = 8;
    k.priceField = 9;
    k.amountField = 19;
    k.storeField = 10;
    k.payField = 11;
    k.supplierField = 12;
    k.serialField = 15;
    k.staffField = 16;
    k.remarkField = 17;
    k.warehouseField = 18;
    k.dateField = 6;
    k.pinyinField = 14;
    return k;
}
