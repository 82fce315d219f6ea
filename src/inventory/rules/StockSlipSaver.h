#pragma once

#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <functional>

class CDocumentProducts;

// One line of a slip: the texts of its cells by the 出入库明细 field they belong to.
using CStockSlipLine = QHash<QString, QString>;

// A production order line's state advanced by reading the order into a slip; written with the
// slip's save, never at read time. Empty texts leave their column alone.
struct COrderLineChange
{
    qint64 lineKey = 0; // 生产明细.序号
    QString state;      // 完成情况
    QString stockInDate;
    QString deliveredDate;
};

// A stock slip as its dialog holds it.
struct CStockSlip
{
    enum Mode { In = 1, Out = 2 };
    int mode = In;
    QString slipKey;         // the reserved 出入库单 row's key
    QString docNo;           // 单据编号
    QString date;            // the slip date text
    QString handler;         // 经手人
    QString approver;        // 批准人
    QString remark;          // 备注
    bool stockChange = true; // the box that lets lines move stock
    // The warehouse of the last line the line form added; a line that moves by warehouse
    // replaces it when saved, and the header keeps the last one.
    QString lineWarehouseCode;
    QVector<CStockSlipLine> lines;
    QVector<COrderLineChange> orderChanges; // from the production orders read into the slip
    // The captions the line grid shows by field (a field without one goes by its name): a
    // refused cell is named as the clerk sees its column.
    QHash<QString, QString> captions;

    QString Direction() const;
    // The date box's label as the clerk sees it: "入库日期" / "出库日期".
    QString DateLabel() const;
};

// saved: written, or voided for want of lines; false keeps the dialog open.
using CStockSlipSaveResult = CSaveResult;

// Saves a stock slip: every cell checked and the question asked before anything is written,
// then one transaction holding the slip's movement rows, the log row, each line's product
// figures and the header. A data-layer error rolls the whole save back.
class CStockSlipSaver
{
public:
    explicit CStockSlipSaver(CPostingContext context) : m_context(std::move(context)) {}

    CStockSlipSaveResult Save(CStockSlip& slip, const AskFn& ask);
    // The save's checks alone: the refusal a save would begin with, nothing asked or written.
    CReport Check(CStockSlip& slip);

    // Where the last refusal of the checks points: the date box (line -1, field "日期") or a
    // line's cell (line index from 0, its field); line -1 and no field when nothing was refused.
    struct CRefusedAt
    {
        int line = -1;
        QString field;
    };
    const CRefusedAt& RefusedAt() const { return m_refusedAt; }

    // The header row a new slip owns from the moment its dialog opens: a void row claimed again
    // or a new one, dated today, the operator as 经手人, the direction, the current warehouse.
    qint64 Reserve(int mode);

private:
    friend class CStockSlipSavePhases;

    CReport checkCells(const CStockSlip& slip);
    void writeLines(const CStockSlip& slip);
    void postLine(CStockSlip& slip, const CStockSlipLine& line, CDocumentProducts& products,
                  CReport& notices);
    void writeHeader(const CStockSlip& slip);
    void writeOrderChanges(const CStockSlip& slip);

    CPostingContext m_context;
    CRefusedAt m_refusedAt;
};
