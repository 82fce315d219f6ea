#pragma once

#include "platform/db/BoundStatement.h"
#include "posting/GridRows.h"

#include <QString>

class CFilledRecords;
class CReport;
struct CPostingContext;

// The write-back of the order query's two lists and the deletion of an order. Rows come by
// field position: rows[k][f] is the text of field f (1 = the key) of list row k + 1, whatever
// grid column shows it.
//
// Each save is one transaction headed by its log row (module 订单). A row whose key matches no
// record of the list's statement is reported ("未找到生产单" / "未找到序号") and the save goes on;
// a key is never written; an empty cell leaves its field alone; only cells that differ from the
// list as filled are written, and one of those changed meanwhile on another workstation stops
// the save whole. A text a field's type refuses is reported and that field left unchanged.
bool SaveProductionOrders(const CPostingContext& context, const db::BoundStatement& statement,
                          GridRows& rows, CFilledRecords& filled, CReport& report,
                          const ProgressFn& progress = {});
// The same for the lines; a 数量 of 0 or below refuses the save before anything is written;
// 技术要求 is first cut to 100 and 备注 to 50 GBK bytes (whole characters), and the cut texts stay
// in the rows.
bool SaveProductionLines(const CPostingContext& context, const db::BoundStatement& statement,
                         GridRows& rows, CFilledRecords& filled, CReport& report,
                         const ProgressFn& progress = {});

// Field positions of the line texts the save cuts.
constexpr int kLineRemarkField = 9;
constexpr int kLineRequirementsField = 13;
// Cuts a line row's 技术要求 and 备注 as 保存明细 does.
void CutLineTexts(QStringList& row);

// 删除 of an order: the order (生产单编码 = code) and all its lines, with the log row
// "删除订单:" + code, in one transaction. An empty code is refused ("编码为空，请检查数据").
bool DeleteProductionOrder(const CPostingContext& context, const QString& code, CReport& report);
