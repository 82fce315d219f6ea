#pragma once

#include "posting/PartnerFigures.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"

#include <QString>
#include <QStringList>
#include <QVector>

// A line of a sales document or production order: the cell texts by position in its line table
// (销货明细 or 生产明细): line[k] is the cell of the table's k-th column, counted from 1 (line[0]
// is not used, line[1] is the automatic key and never written). Cells are kept as the grid shows
// them; numbers are read as a C program reads them (the number the text begins with).
using CSalesLine = QStringList;

// An order line read into a sale by 读订单: the sale's save marks it 完成情况 "已完成" with
// 收款记录 as it was read, as long as a line of that order and product is still in the sale.
struct COrderLineMark
{
    qint64 lineKey = 0;  // 生产明细.序号
    qint64 orderKey = 0; // 生产单编码, as the sales line's 生产单编码 cell holds it
    qint64 productCode = 0;
    QString payment; // 收款记录: "赊帐" or "现金"
};

// A sales document (销售单) or a customer/production order (生产单) as its dialog holds it.
struct CSalesDocument
{
    QString docType = QStringLiteral("销售单"); // or "生产单"
    QString docKey;                             // the reserved header row's key
    QString docNo;                              // 单据编号 as typed
    QString date;                               // the document date text (销货日期 / 日期)
    QString customer;                           // 客户 box
    QString remark;                             // 备注
    QString handler;                            // 经手人
    QString orderName;                          // 订单名称 (生产单)
    QString deliveryDate;                       // 交货日期 (生产单)
    double total = 0;                           // 合计金额 as the dialog last computed it
    double advance = 0;                         // 预收款
    double otherIncome = 0;                     // 其它收入
    double otherExpense = 0;                    // 其它支出
    bool credit = true;                         // 赊帐 (the constructor's default)
    bool cash = false;                          // 现金
    bool reduceStock = false;                   // 销货时减少库存
    bool autoStockOut = false;                  // 自动补一条出库记录
    QString warehouseCode;                      // the warehouse code the header row receives
    QString itemCategory; // the category of the product last taken from the catalogue
    QVector<CSalesLine> lines;
    // By line: the price before the discount its 单价 carries from the line editor's 打折 (the
    // customer's standing discount), which stays the product's 零售价, so that the discount is
    // not taken again from a discounted price; 0 (or missing) when the line's 单价 is not so
    // discounted.
    QVector<double> listPrices;
    // What the line editor's accepted lines do to partners and staff, in acceptance order.
    QVector<CPendingLineWrites> pending;
    // Left by 读订单 for the save: the "[k]" naming the order read (the header's 备注 starts
    // with it) and the order lines to mark done.
    QString orderLink;
    QVector<COrderLineMark> orderMarks;
};

using CSalesSaveResult = CSaveResult;

// The file in the program folder that keeps the customer of the last document of a kind
// ("销售单默认销售客户.txt", "生产单默认订单客户.txt"); 继续 offers it for the next one.
QString DefaultCustomerFile(const QString& appFolder, const QString& docType);
// Its first line; false when the file cannot be read (the customer box then keeps its text).
bool ReadDefaultCustomer(const QString& appFolder, const QString& docType, QString* customer);
