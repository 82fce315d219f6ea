#pragma once

#include "SalesDocument.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"

// Stores a customer/production order (生产单) that has lines: every question first (merging into
// the order that already carries the 单据编号, the line check pass, "确定要保存吗?"), then one
// transaction: the reserved row given back when merged, the log row, the header (only when not
// merged), an unknown customer added as 散户, the lines. No stock, statistics or money.
// After a merge doc.docKey is the order merged into; a save that ends earlier keeps the
// dialog's own key and writes nothing.
CSalesSaveResult SaveProductionOrder(const CPostingContext& context, CSalesDocument& doc,
                                     const AskFn& ask);
