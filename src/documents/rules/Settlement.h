#pragma once

#include "DocumentModes.h"
#include "posting/Report.h"

#include <QString>

// 结帐 and 结部分帐: the open balance of a sale, goods receipt or outsourced purchase taken as paid
// in cash, in full or in part. The document is found by its key; the question and every refusal
// come before the one transaction that writes the header, (in full) its lines and the production
// order, the cash ledger and the log row.
struct CSettleRequest
{
    CDocumentMode mode = CDocumentMode::Sales;
    qint64 key = 0;
    bool partial = false;
    // 结部分帐: the amount box's text, taken unrounded; a text that is not a number, an amount
    // of 0 or below, or one that is not below the open balance is refused before the question.
    QString amountText;
};

struct CSettleResult
{
    bool settled = false;
    double amount = 0;
    CReport report; // refusals and the data layer's error, shown after the transaction
};

// A document that owes nothing either way (paid in full, or settled meanwhile on another
// workstation) is not settled: the refusal 结帐 and 结部分帐 give before any question or amount
// box; empty while there is something to settle.
CReport NothingToSettle(const CPostingContext& context, CDocumentMode mode, qint64 key);

CSettleResult SettleDocument(const CPostingContext& context, const CSettleRequest& request,
                             const AskFn& ask);

// The production order a sale's 备注 names: "[12]..." gives 12; anything else (no leading "[",
// no "]", empty brackets, other than digits between them) gives 0.
qint64 ProductionOrderOfRemark(const QString& remark);
