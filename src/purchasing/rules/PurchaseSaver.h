#pragma once

#include "PurchaseKind.h"
#include "PurchaseLines.h"
#include "posting/PartnerFigures.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"
#include "posting/StockPosting.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <functional>

// A purchase-side document as its dialog holds it.
struct CPurchaseDocument
{
    QString docType = QStringLiteral("进货单");
    QString docKey;   // the reserved header row's key
    QString docNo;    // 单据编号 as typed
    QString date;     // the document date text
    QString remark;   // 备注
    double total = 0; // 合计金额 as the dialog shows it
    double otherExpense = 0;
    double advance = 0;      // 预付款
    bool credit = true;      // 赊账: credit mode; clear = cash mode
    bool addStock = true;    // 库存数增加
    bool autoStockIn = true; // 自动增加一条入库记录
    QString warehouseCode;   // the code written at reservation (set by 继续)
    QVector<CPurchaseLine> lines;
    // What the line editor's accepted lines do to partners and staff, in acceptance order.
    QVector<CPendingLineWrites> pending;
    // 进货单: the 采购明细 序号 each line was read from (0: not read from an order), by line. The
    // save marks those rows as received by this receipt.
    QVector<qint64> orderLines;
};

// saved: the document is stored, or voided for want of lines.
using CPurchaseSaveResult = CSaveResult;

// One line's posting to its product, for tests and the save.
struct CLinePosting
{
    bool posted = false; // false: no product has the line's code
    double quantity = 0; // in the product's base unit
    double price = 0;
};

// Saves a purchase-side document: the checks, then the questions (the number file is written
// before them, and a supplier the operator agrees to add is stored at once), then one
// transaction holding the lines, each line's stock posting, the header, the cash ledger and the
// line editor's pending writes. A refusal or a data-layer error inside rolls everything back and
// comes back in the report.
class CPurchaseSaver
{
public:
    explicit CPurchaseSaver(CPostingContext context) : m_context(std::move(context)) {}

    CPurchaseSaveResult Save(CPurchaseDocument& doc, const AskFn& ask);
    // The save's checks alone: the refusal a save would begin with, nothing asked or written.
    CReport Check(CPurchaseDocument& doc);

    // The reserved header row of a new document of that kind: today's date, the operator, the
    // given warehouse code (empty when the dialog opens). Returns the key.
    qint64 Reserve(const QString& docType, const QString& warehouseCode);

    // 删除 of a parts line: the pair's row of 产品拆分表 goes at once. Refused when either code
    // is not a whole number.
    CReport DeleteSplitPair(const QString& productCode, const QString& partCode);

private:
    friend class CPurchaseSavePhases;

    CReport checkLines(const CPurchaseDocument& doc, const CPurchaseKind& kind,
                       const QVector<db::FieldInfo>& fields);
    CReport checkUnitFactors(const CPurchaseDocument& doc, const CPurchaseKind& kind);
    void writeDocument(CPurchaseDocument& doc, const CPurchaseKind& kind, CReport& notices);
    void writeLines(const CPurchaseDocument& doc, const CPurchaseKind& kind);
    void writeSplitLines(const CPurchaseDocument& doc, const CPurchaseKind& kind);
    // The codes the lines name, for the products locked and read at once in the transaction.
    QVector<qint64> productCodes(const CPurchaseDocument& doc, const CPurchaseKind& kind) const;
    CLinePosting postLine(const CPurchaseDocument& doc, const CPurchaseKind& kind,
                          const CPurchaseLine& line, CDocumentProducts& products, CReport& report);
    void writeHeader(CPurchaseDocument& doc, const CPurchaseKind& kind, double due, double paid,
                     CReport& report);
    void postMoney(const CPurchaseDocument& doc, double cashOut, double debt);
    void markOrderLines(const CPurchaseDocument& doc, const CPurchaseKind& kind);

    CPostingContext m_context;
};
