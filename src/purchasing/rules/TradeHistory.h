#pragma once

#include "platform/db/BoundStatement.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

// One product's purchase and sales lines (进销明细): the statements, the date range, the totals,
// the print width files and the shop edition's deletion of a line paid in cash.

// The upper list's table: 外购明细 while 外购 is ticked, else 进货明细.
QString PurchaseHistoryTable(bool outsourced);
// Every line of the product, in table order.
db::BoundStatement HistoryStatement(const QString& table, int productCode);
// 查询: purchases from the first day at midnight up to the last day at midnight (a purchase
// later on the last day is out), sales from the first day 00:00 to the last day 23:59; both by
// 日期.
db::BoundStatement PurchaseHistoryQuery(const QString& table, int productCode, QDate from,
                                        QDate to);
db::BoundStatement SalesHistoryQuery(int productCode, QDate from, QDate to);

// The day a 从/到 text names: "yyyy-m-d" (or with "/") and nothing after it, a real date.
std::optional<QDate> HistoryQueryDate(const QString& text);

// The 从/到 texts the dialog opens with: the first of this month ("%d-%d-01") and today, or the
// 日期 of the first and the last sales line (in table order) without their time.
struct CHistoryDates
{
    QString from;
    QString to;
};
CHistoryDates DefaultHistoryDates(QDate today, const QStringList& salesDates);

// Σ 数量 and Σ 数量 × 单价 of the listed lines.
struct CTradeTotals
{
    double quantity = 0;
    double amount = 0;
    void Add(const QString& quantityText, const QString& priceText);
};

// The columns every history list hides: 序号, 产品编码, 产品类别 and the 13th and 14th.
bool IsHiddenHistoryColumn(int column);

// The print width file of a list: when it exists, its lines give the widths of columns 0, 1, ...
// (as far as it goes) and *widths takes them; otherwise it is written from *widths, one line
// each. False when the file had to be written and could not be.
bool ApplyPrintWidthFile(const QString& path, QVector<int>* widths);

// 删除 in the shop edition: the line with that 序号 goes, without a question, when it was paid
// in cash ("未结帐，不能删除！" otherwise). Nothing else changes: neither its document's header,
// nor stock, nor the cash ledger.
CReport DeleteCashLine(const CPostingContext& context, const QString& table, qint64 key);
