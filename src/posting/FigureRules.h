#pragma once

#include "platform/db/FieldInfo.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Hours, wage rates, piece counts and pass rates of the workshop are never below 0: wages are
// paid from them, and 派工 copies a process's rates into every work record it makes. One rule per
// figure, asked wherever the figure is typed: the 工序 and 员工 lists, the work records (grid and
// form) and the wage standards. A product's 零售价 and 成本价 are prices, never below 0 either:
// the product form and the catalogue's grid ask the same rule.

// Whether the column of the table holds such a figure.
bool IsNonNegativeFigure(const QString& table, const QString& column);

// The refusal of a figure below 0 ("工时-8不能小于0！"); empty when it can stand (no number at all
// included: that is the number rules' to tell).
QString NegativeFigureRefusal(const QString& caption, const QString& text);

// The first such refusal of a row of the table whose column c holds field c - 1 (column 0 the
// row number), the figure named by its column; empty when every figure can stand.
QString RowFigureRefusal(const QString& table, const QVector<db::FieldInfo>& fields,
                         const QStringList& row);
