#pragma once

#include "posting/PostingContext.h"
#include "posting/Report.h"

#include <QString>
#include <QVector>
#include <optional>

namespace db {
class Connection;
}

// 拆分 and 组合 of the stock list: one unit of a composite product turned into its parts (the
// rows of 产品拆分表 whose 大产品编码 is the composite's code) or its parts into one unit. Only
// 仓库数 moves (库存数 follows as 门店数 + 仓库数); every movement is journalled as an internal
// adjustment. There is no stock check: counts may go negative.

enum class CompositeMove { Split, Assemble };

struct CCompositePart
{
    qint64 code = 0; // 小产品编码
    QString name;    // 小产品名称
    int quantity = 0;
};

// The parts in the order they were entered; a part listed twice moves twice.
QVector<CCompositePart> ReadCompositeParts(db::Connection& connection, qint64 composite);

// "请选择要拆分的行！" / "请选择要组合的行！".
QString CompositeNoRowMessage(CompositeMove move);

// The question before the move, from the name and 规格型号 the list shows:
// "确实要把1个柜子(1.8m)拆成：2个门板,1个柜体吗?" /
// "确实要把:2个门板,1个柜体,组合成1个柜子(1.8m)吗?".
QString CompositeQuestion(CompositeMove move, const QString& name, const QString& model,
                          const QVector<CCompositePart>& parts);

// The composite's counts after the move, for the list's cells.
struct CCompositeCounts
{
    double warehouseQty = 0;
    double stockQty = 0;
};

// Once the question is answered yes: in one transaction the composite's 仓库数 −1 (split) or +1
// (assembly) and each part's 仓库数 +/− its quantity, moved relatively so that postings of other
// workstations still count, with one journal row each (today, 内部调整 是, 单价 0, no slip).
// A composite or part no longer in 产品 moves nothing: none, and the report names it.
std::optional<CCompositeCounts> MoveCompositeStock(const CPostingContext& context,
                                                   CompositeMove move, qint64 composite,
                                                   const QVector<CCompositePart>& parts,
                                                   CReport& report);
