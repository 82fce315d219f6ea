#pragma once

#include "PurchaseKind.h"
#include "PurchaseLines.h"
#include "posting/DocumentMoney.h"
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
    QString docKey; // the reserved header row's key
    QString docNo;  // 单据编号 as typed
    QString date;   // the document date text
    QString remark; // 备注
    // 合计金额: worked out by the save from the lines it stores (what its question quotes).
    double total = 0;
    double otherExpense = 0; // 其它支出 as the operator typed it
    bool round = false;      // 取整: the whole is brought down to whole yuan through 其它支出
    double advance = 0;      // 预付款
    // 赊账: credit mode; clear = cash mode. The lines' 结帐情况 decide how the document is paid;
    // the box fills a line that says neither and places 其它支出 when the lines mix.
    bool credit = true;
    bool addStock = true;    // 库存数增加
    bool autoStockIn = true; // 自动增加一条入库记录
    QString warehouseCode;   // the code written at reservation (set by 继续)
    // The date box's caption as the operator sees it, naming it in a refusal ("" = the header's
    // date column).
    QString dateCaption;
    QVector<CPurchaseLine> lines;
    // What the line editor's accepted lines do to partners and staff, in acceptance order.
    QVector<CPendingLineWrites> pending;
    // 进货单: the 采购明细 序号 each line was read from (0: not read from an order), by line. The
    // save marks those rows as received by this receipt.
    QVector<qint64> orderLines;
    // Set by the save: 其他支出 as stored (the typed one with 取整's rounding in it).
    double storedExpense = 0;
};

// saved: the document is stored, or voided for want of lines.
using CPurchaseSaveResult = CSaveResult;

// One line's posting to its product, for tests and the save.
struct CLinePosting
{
    bool posted = false; // false: no product has the line's code
    double quantity = 0; // in the product's base unit
    double price = 0;
    qint64 product = 0;
    double priceBefore = 0; // the product's 最后进价 just before the line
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

    // The refusal of a document date that is no date (2024-2-30), naming the date box as the
    // operator sees it; "" when the date may be stored.
    static QString DateRefusal(const CPurchaseDocument& doc);
    // An advance is money of a document on credit: on one paid wholly in cash (赊账 clear and no
    // line on credit) it is refused; "" when the document may carry it.
    static QString AdvanceRefusal(const CPurchaseDocument& doc);
    // The 仓库代号 a line is stored with: that of its 存放地 (门店 and 现进现出 "000"), else the
    // line's own, else the current warehouse's.
    QString LineWarehouseCode(const CPurchaseKind& kind, const CPurchaseLine& line) const;

    // 删除 of a parts line: the pair's row of 产品拆分表 goes at once. Refused when either code
    // is not a whole number.
    CReport DeleteSplitPair(const QString& productCode, const QString& partCode);

private:
    friend class CPurchaseSavePhases;

    CReport checkLines(const CPurchaseDocument& doc, const CPurchaseKind& kind,
                       const QVector<db::FieldInfo>& fields);
    // The cells the save works out itself, before anything is asked: every line's 结帐情况 (a
    // line saying neither 现金 nor 赊帐 takes the box's), 仓库代号 and 金额, the total and
    // 其他支出.
    void settleLines(CPurchaseDocument& doc, const CPurchaseKind& kind) const;
    CReport checkUnitFactors(const CPurchaseDocument& doc, const CPurchaseKind& kind);
    // `asked`: the money the operator agreed to (none when nothing was asked).
    void writeDocument(CPurchaseDocument& doc, const CPurchaseKind& kind,
                       const CDocumentMoney* asked, CReport& notices);
    // Returns the 序号 of each line written, in the lines' order.
    QVector<qint64> writeLines(const CPurchaseDocument& doc, const CPurchaseKind& kind);
    void writeSplitLines(const CPurchaseDocument& doc, const CPurchaseKind& kind);
    // The codes the lines name, for the products locked and read at once in the transaction.
    QVector<qint64> productCodes(const CPurchaseDocument& doc, const CPurchaseKind& kind) const;
    // `typed`: the line's 数量 and 单价, read once with the money of the document.
    CLinePosting postLine(const CPurchaseDocument& doc, const CPurchaseKind& kind,
                          const CPurchaseLine& line, const CDocumentLine& typed,
                          CDocumentProducts& products, CReport& report);
    void writeHeader(CPurchaseDocument& doc, const CPurchaseKind& kind, double due, double paid,
                     CReport& report);
    // The lines as typed figures; `counted` says by line whether its product was found.
    static QVector<CDocumentLine> TypedLines(const CPurchaseDocument& doc,
                                             const CPurchaseKind& kind,
                                             const QVector<bool>& counted);
    // What the counted lines and 其它支出 owe and pay, the advance with them.
    static CDocumentMoney Money(const CPurchaseDocument& doc, const CPurchaseKind& kind,
                                const QVector<bool>& counted);
    // The question the document's money is asked with.
    static QString MoneyQuestion(const CDocumentMoney& money);
    void postMoney(const CPurchaseDocument& doc, const CDocumentMoney& money);
    void markOrderLines(const CPurchaseDocument& doc, const CPurchaseKind& kind);

    CPostingContext m_context;
};
