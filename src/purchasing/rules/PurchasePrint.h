#pragma once

#include "PurchaseKind.h"
#include "PurchaseLines.h"

#include <QPair>
#include <QString>
#include <QVector>

// What the printed purchase form shows: its title, the header and signature lines, the remark
// under the table and the columns printed (field number, 1 = screen width or a fixed width).
struct CPurchasePrintForm
{
    QString title;
    QString header;    // text2
    QString signature; // text1
    QString remark;    // printed under the table; "" = none
    QVector<QPair<int, int>> columns;
    bool nameTitleShort = false; // the 产品名称 column is titled "名称"
};

struct CPurchasePrintInput
{
    QString companyTitle; // the first line of Info.txt ("" when missing)
    QString docKey;
    QString docNo;
    QString handler;      // 经手人
    QString operatorName; // the logged-in operator
    QString remark;
    CPurchaseLine firstLine;
};

// The form of a 进货单, 外购单 or 采购单.
CPurchasePrintForm PurchasePrintForm(const CPurchaseKind& kind, const CPurchasePrintInput& input);
