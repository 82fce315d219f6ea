#pragma once

#include "production/bom/BomFiles.h"
#include "production/bom/CostCalculation.h"

#include <QHash>
#include <QString>
#include <QVector>

namespace bom {

// A cell of the cost form: row and column from 1 (A1 is 1, 1), the text written and whether
// it goes in as a number (amounts, quantities, prices) or as a text (names, "小计").
struct CFormCell
{
    int row = 0;
    int column = 0;
    QString text;
    bool number = false;
};

// The cells of the cost form (sheet "Sheet1" of 成本核算表.xlsx) for a bill's text: the
// product's name and 规格型号 in C3 and K3, one block of materials per heading (B name, C 规格型号,
// D 单位, E quantity, F 成本价, G amount, then "小计" and the block's subtotal below the last one),
// the total and the cost figures in L36 to L40 and 工资费用 in G46. A part is counted once: at its
// own 成本价, or, without one, at the cost of its lines (shown in its F); the lines below a part
// are listed without an amount.
//
// A block starts at its heading's row (5, 18, 26, 5, 19 for the first five headings, the
// previous block's row after that) but never above the row after the previous block's subtotal
// plus one, so a long block pushes the later ones down instead of running into them; 工资费用
// moves below the last block when the blocks reach its row. `products` holds the products of the
// codes the text names (CodesOfText); a code of no product leaves C to F of its row empty.
QVector<CFormCell> CostFormCells(const QString& bomText,
                                 const QHash<QString, CProductFacts>& products,
                                 const CCostFigures& figures, double costPrice);

// The cells of the cost form by reference ("C3"), for tests and the writer.
QString CellRef(int row, int column);

} // namespace bom
