#pragma once

#include "posting/PostingContext.h"

#include <QString>

// Who may open a stock slip, and the catalogue statement the slip dialog lists products with.

// The administrator, or RIGHT_STOCK_SLIP with at least one warehouse bit.
bool StockSlipAllowed(int rights);

// The products the operator may take: every product for the administrator, while the edition
// flag is set or when no warehouse is loaded; otherwise those of the permitted warehouses among
// the loaded ones (none when no loaded warehouse is permitted). A category path keeps the
// products of that category and below. Ordered by 序号, or by the column given (查找 lists in
// table order: 产品编码).
db::BoundStatement SlipCatalogueQuery(const CPostingContext& context, const QString& categoryPath,
                                      const QString& orderColumn = QStringLiteral("序号"));
