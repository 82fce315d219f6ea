/*
 * Turns a document type into the facts the sales dialog works from, and supplies the column orders
 * and widths of its grids. Of picks the sale or the order variant and sets the order flag;
 * LineOrder and FixedLineWidths then branch on that flag alone. Orders and widths are separate
 * lists, joined by field numbers counted from 1.
 */
#include "SalesKind.h"

#include <QStringList>

#include <array>

using namespace Qt::StringLiterals;

// A permutation of 1 to 32, so no field is lost or shown twice: the fourth column shows field 6,
// the fifth field 4.
const int kSalesCatalogueOrder[32] = {1,  2,  3,  6,  4,  7,  17, 13, 19, 26, 27,
                                      23, 5,  8,  9,  10, 11, 12, 14, 15, 16, 18,
                                      22, 20, 24, 25, 21, 28, 29, 30, 31, 32};

std::vector<std::pair<int, int>> SalesCatalogueWidths(bool simpleEdition)
{
    const int stock = simpleEdition ? 60 : 0;
    return {{1, 0},    {2, 0},   {6, 70}, {4, 0},      {7, 40},     {17, 60}, {13, 60},
            {19, 100}, {26, 80}, {27, 0}, {5, 0},      {8, 0},      {9, 0},   {10, 0},
            {11, 0},   {12, 0},  {14, 0}, {15, stock}, {16, stock}, {18, 0},  {22, 0},
            {20, 150}, {24, 0},  {25, 0}, {21, 0},     {28, 0},     {32, 0}};
}

const QStringList& ProductionStates()
{
    // DirectSalesLine and EditorSalesLine give the first state to a new order line, so it must
    // stay in front.
    static const QStringList states{u"未下料"_s, u"已下料"_s, u"已完成"_s, u"已取消"_s,
                                    u"已发货"_s};
    return states;
}

std::vector<int> CSalesKind::LineOrder(int fields) const
{
    // Both lists are permutations without gaps, 1 to 23 for a sale and 1 to 29 for an order; the
    // loop adding extra fields relies on this, as it starts at the list size plus one.
    std::vector<int> fieldsShown;
    if (!order) {
        fieldsShown = {1,  2,  3,  4,  5,  21, 7,  8,  9, 20, 11, 12,
                       13, 14, 15, 16, 17, 18, 19, 10, 6, 22, 23};
    } else {
        fieldsShown = {1, 2, 3, 4, 5, 10, 6, 7, 13, 11, 12, 9, 22, 8, 14};
        for (int f : {15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29})
            fieldsShown.push_back(f);
    }
    // A table with more fields than the shipped one shows the rest in field order.
    for (int f = int(fieldsShown.size()) + 1; f <= fields; ++f)
        fieldsShown.push_back(f);
    // A smaller table drops the numbers it lacks: a sale with 21 fields loses 22 and 23, the rest
    // keep their order.
    std::vector<int> shown;
    for (int f : fieldsShown) {
        if (f <= fields)
            shown.push_back(f);
    }
    return shown;
}

std::vector<std::pair<int, int>> CSalesKind::FixedLineWidths() const
{
    if (!order)
        return {{1, 0},  {2, 0},  {3, 0},  {4, 0},  {20, 80}, {13, 0}, {14, 0}, {15, 0},
                {16, 0}, {17, 0}, {19, 0}, {10, 0}, {6, 0},   {22, 0}, {23, 0}};
    std::vector<std::pair<int, int>> widths = {{1, 0},  {2, 0},    {3, 0},  {4, 0},    {10, 100},
                                               {6, 60}, {13, 100}, {11, 0}, {12, 100}, {9, 100},
                                               {22, 0}, {8, 0},    {14, 70}};
    for (int f : {15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26, 27, 28})
        widths.push_back({f, 0});
    return widths;
}

namespace {

// A sale's [0] and an order's [1].
const std::array<CSalesTexts, 2>& SalesTexts()
{
    static const std::array<CSalesTexts, 2> texts{{
        {u"销售"_s, u"销售单"_s, u"单据编号:"_s, u"销货日期:"_s, u"读订单"_s, u"进销明细"_s,
         u"销售单默认销售客户.txt"_s},
        {u"订单/生产单"_s, u"订单/生产单"_s, u"生产单号:"_s, u"订货日期:"_s, u"读计划单"_s,
         u"出入库明细"_s, u"生产单默认订单客户.txt"_s},
    }};
    return texts;
}

} // namespace

CSalesKind CSalesKind::Of(const QString& docType)
{
    const CDocKind kind = docType == DocumentKind(CDocKind::ProductionOrder).docType
                              ? CDocKind::ProductionOrder
                              : CDocKind::Sale;
    CSalesKind k;
    // The two inherited parts are filled separately through base references; numberKind copies
    // docType, so it has to come after this line.
    static_cast<CDocumentKind&>(k) = DocumentKind(kind);
    static_cast<CSalesTexts&>(k) = SalesTexts()[kind == CDocKind::Sale ? 0 : 1];
    k.order = kind == CDocKind::ProductionOrder;
    k.numberKind = k.docType;
    return k;
}
