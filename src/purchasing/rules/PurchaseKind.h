#pragma once

#include <QString>

// What differs between the four purchase-side documents. Line cells are named by field number:
// the field's position in the kind's line table, counted from 1. 0 = the kind has no such cell.
struct CPurchaseKind
{
    enum Kind { Receipt, Outsourced, Order, Split };

    Kind kind = Receipt;
    QString docType;     // 进货单, 外购单, 采购单, 拆分
    QString headerTable; // "" for 拆分
    QString keyColumn;
    QString dateColumn; // of the header
    QString lineTable;
    QString lineKeyColumn;
    int codeField = 3;
    int categoryField = 4;
    int nameField = 5;
    int quantityField = 0; // 数量 (采购单: 拟购数)
    int unitField = 0;
    int priceField = 0;
    int amountField = 0;
    int storeField = 0; // 存放地
    int payField = 0;   // 结帐情况
    int supplierField = 0;
    int serialField = 0; // 产品编号
    int staffField = 0;
    int remarkField = 0;
    int warehouseField = 0; // 仓库代号
    int dateField = 0;
    int pinyinField = 0;
    // 拆分: 2 大产品编码, 3 大产品名称, 4 小产品编码, 5 小产品名称, 6 数量.
    int partCodeField = 0;

    bool Posts() const { return kind == Receipt || kind == Outsourced; }
    // "进货自动增加" / "外购进货自动增加".
    QString StockInReason() const;
    // The option file in the program folder ("" for 采购单 and 拆分).
    QString OptionFile() const;

    // The kind of a document type; 进货单 for anything else.
    static CPurchaseKind Of(const QString& docType);
};
