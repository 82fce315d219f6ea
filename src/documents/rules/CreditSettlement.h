#pragma once

#include "TradeLists.h"
#include "posting/Report.h"

#include <QString>
#include <QVector>

#include <optional>
#include <utility>

// 结帐 of the account modes: credit lines paid in cash, one at a time. Each line is found again
// by its 序号 and 产品编码 and only while it is still on credit; it turns 现金 with 金额 = 数量 ×
// 单价, and its document's paid amount and the cash ledger grow by what the line still owes: part
// payments made on the document and returns have already settled some of it, and a document is
// never paid beyond what it is owed (CreditOpenBalances.h). What a document owes beyond its lines
// on credit (the fees it carries on credit) is listed as a row of its own with no line behind it,
// and settled like a line. All lines of one settlement share one time stamp and one transaction.
struct CCreditLine
{
    QString serial;   // 序号; empty for a document's rest
    QString key;      // the document's key
    QString product;  // 产品编码
    QString name;     // the product as listed
    QString quantity; // 数量 as listed
    QString price;    // 单价 as listed
};

// A document's rest as the account list shows it: 产品 其它收入 / 其它支出, 数量 1, 单价 and 金额
// what it owes, 结帐情况 赊帐, the document's key, date, partner and warehouse; no 序号, no
// 产品编码, nothing to edit.
struct CCreditRest
{
    QString key;
    QString date;
    QString partner;
    QString warehouse;
    double amount = 0;
};
using CListedDates = std::pair<QString, QString>;
// The documents of the mode that owe a rest, dated in the range when one is given, in the
// warehouses the operator sees, void ones left out; by key.
QVector<CCreditRest> ReadCreditRests(const CPostingContext& context, CTradeMode mode,
                                     const std::optional<CListedDates>& dates);
// The rest's row in grid order ([0] the row number).
QStringList CreditRestRow(const CTradeLayout& layout, CTradeMode mode, const CCreditRest& rest,
                          int rowNumber);

// 数量 × 单价 as "%8.2f" shows it.
double CreditLineAmount(const CCreditLine& line);
// "确实收入%.2f元现金吗?" / "确实支出%.2f元现金吗?".
QString CreditSettleQuestion(CTradeMode mode, double amount);

// What the listed rows still owe, lines and documents' rests alike: the account modes' 金额 total.
double CreditOpenTotal(db::Connection& connection, CTradeMode mode,
                       const QVector<CCreditLine>& lines);

// A document that reads paid in full (its due equal to its paid amount, as the year-end finds
// settled documents) has no line on credit left: such lines turn 现金, so that the year-end takes
// the document with all its lines or keeps it with all of them. Runs inside the caller's
// transaction.
void MarkLinesOfPaidDocument(db::Connection& connection, const CDocumentModeInfo& info, qint64 key);

struct CCreditSettleResult
{
    bool asked = false;      // the question was answered yes
    QVector<int> settled;    // indices into the lines given, in order
    QVector<double> amounts; // what each settled line took from its document
    CReport report;          // a refusal, or the data layer's error, shown after the rollback
};

// Asks the question with what the lines take now (stored figures, not the list's texts), then
// settles them in the order given; the sum booked is the sum asked, or nothing is. Nothing of the
// lines still on credit: refused before the question. A line settled meanwhile on another
// workstation, or a document paid or changed so that a line would take another amount than the
// question said: refused as stale, nothing written.
CCreditSettleResult SettleCreditLines(const CPostingContext& context, CTradeMode mode,
                                      const QVector<CCreditLine>& lines, const AskFn& ask);
