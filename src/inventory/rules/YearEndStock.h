#pragma once

#include "posting/PostingContext.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// 上年度盘点 of the stock list (administrator only): the movements of every product dated
// before 1 January of the clock's year are summed into opening movements dated 31 December of
// the year before, one for the warehouses and one for the shop (as 仓库数 and 门店数 count them:
// a transfer between the two is a row of its warehouse, and what it moved into the shop goes to
// the shop's opening), and the older records of the movement tables and of settled purchasing
// and sales documents are deleted.

// "必须选择全部产品才能盘点！" while a category of the tree is selected; none otherwise.
std::optional<QString> YearEndRefusal(const QString& categoryPath);
// The question before anything is deleted.
QString YearEndQuestion();
// Told after a run that found no movement to carry: what it carries, and when the movements of
// the year of the run can be carried (a run on 31 December closes the year before, not this one).
QString YearEndNothingCarried(const QDate& today);

// Runs the carry-forward over every product of 产品, whatever the list shows, in one transaction:
// a failure or a kill at any point leaves every table as it was. It waits for the saves that move
// stock or money and are open, and those that start meanwhile wait for it (see CBooks). progress is called before each
// product and each deletion pass. Returns the 上期盘存 text of every product that had older
// movements, the sum of its openings ("0" for a zero balance; a product without any shows "0"
// too). Production orders,
// the cash ledger, the operation log and 产品 are not touched.
QHash<qint64, QString> CarryStockForward(const CPostingContext& context,
                                         const std::function<void()>& progress = {});
