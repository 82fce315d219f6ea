#pragma once

#include "SalesDocument.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"

#include <QString>

// Saves a sales document or a production order: the checks, then the questions, then one
// transaction holding every write; a refusal or a data-layer error inside rolls it all back and
// comes back in the report.
class CSalesSaver
{
public:
    explicit CSalesSaver(CPostingContext context) : m_context(std::move(context)) {}

    CSalesSaveResult Save(CSalesDocument& doc, const AskFn& ask);
    // The save's checks alone: the refusal a save would begin with, nothing asked or written.
    CReport Check(CSalesDocument& doc);
    // An advance is money of a sale on credit: on one paid wholly in cash (赊帐 clear and no
    // line on credit) it is refused; "" when the sale may carry it.
    static QString AdvanceRefusal(const CSalesDocument& doc);

    // The reserved header row of a new document of that kind (销货单 or 生产单): today's date,
    // the operator, the warehouse code, and 完成情况 "未下料" for an order. Returns the key.
    qint64 Reserve(const QString& docType, const QString& warehouseCode);

private:
    CPostingContext m_context;
};
