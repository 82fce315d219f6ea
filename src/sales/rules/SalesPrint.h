#pragma once

#include <QDate>
#include <QLine>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

// What the printed delivery note of a sale shows: the title, the customer-and-number line, the
// signature line, the remark under the table and the printed columns (position in 销货明细,
// width).
struct CSalesPrintForm
{
    QString title;
    QString header;    // text2
    QString signature; // text1
    QString remark;    // "" = none
    QVector<QPair<int, int>> columns;
};

struct CSalesPrintInput
{
    QString companyTitle; // line 1 of Info.txt ("" when missing)
    QString docType;      // 销售单 / 生产单
    QString handler;      // 经手人
    QString remark;       // 备注 box
    QString customer;     // 客户名 of line 1
    QString docKey;       // 销货单编码 of line 1
};

CSalesPrintForm SalesPrintForm(const CSalesPrintInput& input);

// The production form 生产制造单 of one order line, two copies on a page, in form units
// (1390 across).
inline const QString kSalesOrderFormTitle = QStringLiteral("Dovrel家具有限公司生产制造单");
constexpr int kSalesOrderFormWidth = 1390;

struct CSalesOrderFormLine
{
    QString customer, code, docNo, name, model, quantity, delivery, fabric, requirements, remark;
};

struct CSalesOrderFormText
{
    QPoint pos;
    QString text;
    bool title = false;   // the title font; else the body font
    bool centred = false; // centred on 1250 at pos.y()
};

struct CSalesOrderFormPage
{
    QList<CSalesOrderFormText> texts;
    QList<QLine> lines;
    QList<QRect> logos; // where the print logo goes, when one is loaded
};

// titleWidth and titleHeight measure the title in the title font.
CSalesOrderFormPage SalesOrderFormPage(const CSalesOrderFormLine& line, int titleWidth,
                                       int titleHeight, const QDate& today);

// A long value in pieces: the characters starting within the first 50 GBK bytes (so 51 bytes
// when a two-byte character straddles the limit), until at most 50 bytes are left.
QStringList SalesFormPieces(const QString& text);
