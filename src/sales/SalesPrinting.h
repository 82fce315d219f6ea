#pragma once

#include "sales/rules/SalesPrint.h"

#include <QDate>
#include <QString>
#include <functional>

class CGridCtrl;
class QPrinter;
class QWidget;

// The grid column that shows a position of the line table (销货明细 or 生产明细).
using CGridColumnOf = std::function<int(int position)>;

// 打印 of a sale: the delivery note, the grid printed by the shared grid printer with the form's
// title, lines and the seven columns.
void PrintSalesDeliveryNote(CGridCtrl* grid, const CGridColumnOf& columnOf,
                            const CSalesPrintForm& form, QWidget* parent);

// 打印 of an order: the grid row (line 1 when none was clicked) in the order preview; on OK the
// print dialog (its printer stays the run's printer for later grid prints), then the form twice
// on one page. Nothing without a line.
void PrintSalesOrderForm(CGridCtrl* grid, int row, const CGridColumnOf& columnOf,
                         const QString& docNo, QWidget* parent);

// Draws the two copies of a line's form on one page of the printer.
void DrawSalesOrderForm(QPrinter* printer, const CSalesOrderFormLine& line, const QDate& today,
                        QWidget* parent);
