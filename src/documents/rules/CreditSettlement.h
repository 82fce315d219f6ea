#pragma once

#include "TradeLists.h"
#include "posting/Report.h"

#include <QString>
#include <QVector>

// 结帐 of the account modes: credit lines paid in cash, one at a time. Each line is found again
// by its 序号 and 产品编码 and only while it is still on credit (else it is skipped without a
// word); it turns 现金 with 金额 = 数量 × 单价, its document's paid amount grows by as much and the
// cash ledger gets one posting. All lines of one settlement share one time stamp and one
// transaction.
struct CCreditLine
{
    QString serial;   // 序号
    QString key;      // the document's key
    QString product;  // 产品编码
    QString name;     // the product as listed
    QString quantity; // 数量 as listed
    QString price;    // 单价 as listed
};

// 数量 × 单价 as "%8.2f" shows it.
double CreditLineAmount(const CCreditLine& line);
// "确实收入%.2f元现金吗?" / "确实支出%.2f元现金吗?".
QString CreditSettleQuestion(CTradeMode mode, double amount);

struct CCreditSettleResult
{
    bool asked = false;      // the question was answered yes
    QVector<int> settled;    // indices into the lines given, in order
    QVector<double> amounts; // the amount of each settled line
    CReport report;          // the data layer's error, shown after the rollback
};

// Asks the question with questionAmount, then settles the lines in the order given.
CCreditSettleResult SettleCreditLines(const CPostingContext& context, CTradeMode mode,
                                      const QVector<CCreditLine>& lines, double questionAmount,
                                      const AskFn& ask);
