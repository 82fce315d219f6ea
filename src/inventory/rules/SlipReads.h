#pragma once

#include "StockSlipSaver.h"

#include <QMap>

// What a slip is filled from: the search box, the slip's own fields, and where the operator is.
struct CSlipReadInput
{
    int mode = CStockSlip::In;
    QString searchText;
    QString slipKey;
    QString date;
    bool stockChange = true;
    QString categoryPath; // the tree's category or the last clicked product's; "" = all
    // Order-line states already read into this slip and not yet saved: a second read judges
    // from them.
    QVector<COrderLineChange> pending;
};

// The result of a read: lines to append (or to take the slip's place), the messages in order
// (plain boxes captioned 提示), and the order states the slip's save is to write.
struct CSlipRead
{
    CReport report;
    bool clearSearch = false;
    bool focusSearch = false;
    bool replaceLines = false;
    QVector<CStockSlipLine> lines;
    QMap<int, QString> reasonChoices; // 理由 drop-down entries by number (1..49)
    QVector<COrderLineChange> orderChanges;
};

// 读生产单: the lines of the production order named by the search text (a leading "0" makes
// it a 单据编号; otherwise the key, then the 单据编号). Writes nothing.
CSlipRead ReadProductionOrder(const CPostingContext& context, const CSlipReadInput& input);

// 读进货单: a stock-in slip of a materials warehouse takes the lines of a goods receipt in place
// of its own. Writes nothing.
CSlipRead ReadPurchaseReceipt(const CPostingContext& context, const CSlipReadInput& input);

// A label cut to the 30 bytes a slip line shows, never inside a character.
QString SlipLabel(const QString& name, const QString& model);
