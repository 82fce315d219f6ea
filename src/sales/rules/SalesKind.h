#pragma once

#include "posting/DocumentKinds.h"

#include <QString>

#include <utility>
#include <vector>

// A sale (销售单) or a customer/production order (生产单): the document table's row with the
// texts its dialog shows. Line cells are named by field number: the field's position in the
// mode's line table, counted from 1; 0 = the mode has no such cell.
// What the sales dialog shows of a kind, and the file of its last customer.
struct CSalesTexts
{
    QString title;         // window title
    QString linesTitle;    // group around the line grid
    QString docNoLabel;    // 单据编号: / 生产单号:
    QString dateLabel;     // 销货日期: / 订货日期:
    QString readButton;    // 读订单 / 读计划单
    QString historyButton; // 进销明细 / 出入库明细
    QString customerFile;  // the default customer of the last saved document
};

struct CSalesKind : CDocumentKind, CSalesTexts
{
    bool order = false; // 生产单
    QString numberKind; // the number file is numberKind + "单据编号.txt"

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
