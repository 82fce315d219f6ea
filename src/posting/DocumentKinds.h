#pragma once

#include <QString>

#include <array>
#include <initializer_list>
#include <utility>

// The documents the program keeps. Everything that differs between them — tables, columns, the
// line cells the rules and grids name, rights, option files, the reasons of the automatic
// movement rows — is one row of the table in DocumentKinds.cpp.
enum class CDocKind { Receipt, Outsourced, PurchaseOrder, Split, Sale, ProductionOrder, StockSlip };

// Where a kind's line table keeps a cell: the field's position counted from 1, as the grids and
// the line arithmetic read them; 0 = the kind has no such field.
struct CLineFields
{
    int keyField = 0;  // the header's key
    int codeField = 0; // 产品编码 (拆分: 大产品编码)
    int categoryField = 0;
    int nameField = 0;
    int dateField = 0;
    int quantityField = 0; // 数量 (采购单: 拟购数)
    int unitField = 0;
    int priceField = 0;
    int amountField = 0;
    int storeField = 0; // 存放地
    int payField = 0;   // 结帐情况
    int supplierField = 0;
    int customerField = 0;
    int pinyinField = 0;
    int costField = 0;   // 进价
    int serialField = 0; // 产品编号
    int staffField = 0;
    int remarkField = 0;
    int warehouseField = 0; // 仓库代号
    int specField = 0;
    int colorField = 0;
    int statusField = 0; // 完成情况
    int deliveryDateField = 0;
    int partCodeField = 0;  // 拆分: 小产品编码
    int reasonField = 0;    // 理由
    int directionField = 0; // 出入库
    int orderKeyField = 0;  // 生产单编码 of the order a sales line was read from
};

namespace documentkinds {
constexpr CLineFields Cells(std::initializer_list<std::pair<int CLineFields::*, int>> cells)
{
    CLineFields fields;
    for (const auto& cell : cells)
        fields.*cell.first = cell.second;
    return fields;
}
using F = CLineFields;

// By CDocKind; a constant table, so that a rule may name a cell at compile time.
// clang-format off
inline constexpr std::array<CLineFields, 7> kLineFields{{
    // 进货明细
    Cells({{&F::keyField, 2}, {&F::codeField, 3}, {&F::categoryField, 4}, {&F::nameField, 5},
           {&F::dateField, 6}, {&F::quantityField, 7}, {&F::unitField, 8}, {&F::priceField, 9},
           {&F::storeField, 10}, {&F::payField, 11}, {&F::supplierField, 12},
           {&F::pinyinField, 14}, {&F::serialField, 15}, {&F::staffField, 16},
           {&F::remarkField, 17}, {&F::warehouseField, 18}, {&F::amountField, 19}}),
    // 外购明细
    Cells({{&F::keyField, 2}, {&F::codeField, 3}, {&F::categoryField, 4}, {&F::nameField, 5},
           {&F::unitField, 6}, {&F::quantityField, 7}, {&F::priceField, 8}, {&F::amountField, 9},
           {&F::storeField, 10}, {&F::payField, 11}, {&F::supplierField, 12},
           {&F::serialField, 15}, {&F::dateField, 18}, {&F::warehouseField, 19},
           {&F::remarkField, 20}}),
    // 采购明细
    Cells({{&F::keyField, 2}, {&F::codeField, 3}, {&F::categoryField, 4}, {&F::nameField, 5},
           {&F::unitField, 6}, {&F::quantityField, 9}, {&F::remarkField, 11},
           {&F::warehouseField, 12}, {&F::supplierField, 13}, {&F::dateField, 14},
           {&F::priceField, 15}, {&F::amountField, 16}}),
    // 产品拆分表
    Cells({{&F::codeField, 2}, {&F::partCodeField, 4}, {&F::nameField, 5}, {&F::quantityField, 6},
           {&F::remarkField, 7}}),
    // 销货明细
    Cells({{&F::keyField, 2}, {&F::codeField, 3}, {&F::categoryField, 4}, {&F::nameField, 5},
           {&F::dateField, 6}, {&F::quantityField, 7}, {&F::unitField, 8}, {&F::priceField, 9},
           {&F::storeField, 10}, {&F::payField, 11}, {&F::customerField, 12},
           {&F::pinyinField, 14}, {&F::costField, 15}, {&F::serialField, 16},
           {&F::staffField, 17}, {&F::remarkField, 18}, {&F::warehouseField, 19},
           {&F::amountField, 20}, {&F::specField, 21}, {&F::orderKeyField, 23}}),
    // 生产明细
    Cells({{&F::keyField, 2}, {&F::codeField, 3}, {&F::categoryField, 4}, {&F::nameField, 5},
           {&F::unitField, 6}, {&F::quantityField, 7}, {&F::statusField, 8}, {&F::remarkField, 9},
           {&F::specField, 10}, {&F::colorField, 11}, {&F::deliveryDateField, 14},
           {&F::warehouseField, 22}, {&F::priceField, 23}, {&F::amountField, 24},
           {&F::dateField, 25}, {&F::customerField, 29}}),
    // 出入库明细
    Cells({{&F::keyField, 2}, {&F::dateField, 3}, {&F::codeField, 4}, {&F::categoryField, 5},
           {&F::nameField, 6}, {&F::quantityField, 7}, {&F::unitField, 8}, {&F::reasonField, 9},
           {&F::serialField, 10}, {&F::directionField, 11}, {&F::remarkField, 13}}),
}};
// clang-format on
} // namespace documentkinds

constexpr const CLineFields& LineFields(CDocKind kind)
{
    return documentkinds::kLineFields[size_t(kind)];
}

struct CDocumentKind : CLineFields
{
    CDocKind kind = CDocKind::Receipt;
    QString docType; // 进货单, 外购单, 采购单, 拆分, 销售单, 生产单, 出入库单
    QString headerTable; // "" for 拆分
    QString keyColumn;   // the header's key, also the lines' column naming it
    QString dateColumn;  // of the header
    // The column a document list shows and filters the partner by: 客户名 / 供应商 / 客户, and
    // 出入库 for slips (the lists split them by direction); "" where the lists take none.
    QString partnerColumn;
    QString dueColumn; // "" where the document owes nothing
    QString paidColumn;
    QString lineTable;
    QString lineKeyColumn;
    QString lineDateColumn; // "" for 拆分
    int right = 0;      // any of these bits lets the operator enter the document; 0 = none needed
    int queryRight = 0; // the bit that lists it in the document query
    QString optionFile; // in the program folder; "" = none
    QString stockInReason;  // 理由 of the automatic movement row of a line that comes in
    QString stockOutReason; // of a line that goes out
};

const CDocumentKind& DocumentKind(CDocKind kind);
// The kind of a document type; none for a type the program does not know.
const CDocumentKind* FindDocumentKind(const QString& docType);
