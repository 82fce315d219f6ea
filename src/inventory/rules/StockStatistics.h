#pragma once

#include "posting/PostingContext.h"
#include "posting/Report.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace db {
class Connection;
}

// 出入库统计 of the stock list: for every listed product, the stock-in, stock-out and issued
// amount of a date range and the opening stock before it, recounted from 出入库明细 and stored in
// 产品 (入库数, 出库数, 出库金额, 上期盘存), with 库存数 repaired to 门店数 + 仓库数.

// "%f" with ".000000" removed when it follows the first character: 7 → "7", 2.25 → "2.250000".
QString StrippedNumber(double value);
// The same, "0" for a value that shows as zero ("-0" included).
QString StrippedBalance(double value);
// "%.4f", "-0.0000" read as "0.0000" (the colour check compares these texts).
QString CheckText(double value);

// A listed row as the statistics read it.
struct CStatisticsRow
{
    QString code;      // the 产品编码 cell
    QString stockCell; // the 库存数 cell
};

// The cells of a row after the statistics; none for a row whose code is empty or no number.
struct CStatisticsCells
{
    QString in;           // 入库数: "" for 0
    QString out;          // 出库数: "" for 0
    QString amount;       // 出库金额: "" for 0
    QString opening;      // 上期盘存: "0" for 0
    QString warehouseQty; // 仓库数 as stored now, stripped
    QString stockQty;     // 库存数: the cell, or "%f" of 门店数 + 仓库数 where they differ
    bool agrees = false;  // opening + in − out shows as 仓库数 ("%.4f"): grey, else green
};

struct CStatisticsRun
{
    CPostingContext context;
    QVector<CStatisticsRow> rows;
    QString from; // the date edits' texts
    QString to;
    // Inside the same transaction, after the figures: the cells the operator edited (the list's
    // write-back); a CRefusal thrown there rolls everything back.
    std::function<void()> alsoWrite;
    std::function<void(int row)> progress; // before each listed row, 0-based
};

// The range's dates are checked first ("日期1格式不对！" / "日期2格式不对！", nothing stored).
// The sums come from one grouped statement over 出入库明细 (the range ends at the start of its
// last day); one transaction stores them with 库存数 from the counts as stored at that moment and
// the operation-log row 库存/保存. The counts themselves are never written, so a posting made
// meanwhile on another workstation keeps its effect. None when refused (the report says why).
std::optional<QVector<std::optional<CStatisticsCells>>>
RunStockStatistics(const CStatisticsRun& run, CReport& report);
