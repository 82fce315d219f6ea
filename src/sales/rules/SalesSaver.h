#pragma once

#include "SalesDocument.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"

#include <QString>

struct CSalesSaveResult
{
    bool saved = false; // stored, or set aside for want of lines: the dialog may go on
    CReport report;     // notices and refusals in order, to be shown now
};

// The file in the program folder that keeps the customer of the last document of a kind
// ("销售单默认销售客户.txt", "生产单默认订单客户.txt"); 继续 offers it for the next one.
QString DefaultCustomerFile(const QString& appFolder, const QString& docType);
// Its first line; false when the file cannot be read (the customer box then keeps its text).
bool ReadDefaultCustomer(const QString& appFolder, const QString& docType, QString* customer);

// Saves a sales document or a production order: checks and questions first, then one
// transaction holding every write; a refusal or a data-layer error inside rolls it all back and
// comes back in the report.
class CSalesSaver
{
public:
    explicit CSalesSaver(CPostingContext context) : m_context(std::move(context)) {}

    CSalesSaveResult Save(CSalesDocument& doc, const AskFn& ask);

    // The reserved header row of a new document of that kind (销货单 or 生产单): today's date,
    // the operator, the warehouse code, and 完成情况 "未下料" for an order. Returns the key.
    qint64 Reserve(const QString& docType, const QString& warehouseCode);

private:
    CPostingContext m_context;
};
