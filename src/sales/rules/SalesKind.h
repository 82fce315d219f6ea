#pragma once

#include <QString>

#include <utility>
#include <vector>

// What differs between a sale (销售单) and a customer/production order (生产单). Line cells are
// named by field number: the field's position in the mode's line table, counted from 1; 0 = the
// mode has no such cell.
struct CSalesKind
{
    bool order = false; // 生产单
    QString docType;
    int right = 0; // besides the administrator's
    QString headerTable;
    QString keyColumn;
    QString lineTable;
    QString title;         // window title
    QString linesTitle;    // group around the line grid
    QString docNoLabel;    // 单据编号: / 生产单号:
    QString dateLabel;     // 销货日期: / 订货日期:
    QString readButton;    // 读订单 / 读计划单
    QString historyButton; // 进销明细 / 出入库明细
    QString numberKind;    // the number file is numberKind + "单据编号.txt"
    QString customerFile;  // the default customer of the last saved document
    QString optionFile;    // "" for 生产单

    int keyField = 2;
    int codeField = 3;
    int categoryField = 4;
    int nameField = 5;
    int quantityField = 7;
    int unitField = 0;
    int priceField = 0;
    int amountField = 0;
    int dateField = 0;
    int storeField = 0;
    int payField = 0;
    int customerField = 0;
    int pinyinField = 0;
    int costField = 0;
    int serialField = 0;
    int staffField = 0;
    int remarkField = 0;
    int warehouseField = 0;
    int specField = 0;
    int colorField = 0;
    int statusField = 0;
    int deliveryDateField = 0;

    // The line grid: display column c (from 1) shows field LineOrder()[c - 1]; widths by field
    // number (-1 = computed from the field, 0 = hidden).
    std::vector<int> LineOrder(int fields) const;
    std::vector<std::pair<int, int>> FixedLineWidths() const;

    // The mode of a document type; 销售单 for anything else.
    static CSalesKind Of(const QString& docType);
};

// The catalogue grid of 产品: display column c (from 1) shows field SalesCatalogueOrder[c - 1].
extern const int kSalesCatalogueOrder[32];
// Fixed catalogue widths by field number; 库存数 and 门店数 show only on the shop counter.
std::vector<std::pair<int, int>> SalesCatalogueWidths(bool simpleEdition);

// The states of a production-order line, in the order its drop-down offers them.
const QStringList& ProductionStates();
