#pragma once

#include <QDate>
#include <QLine>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

// The texts of the line-list print and the layout of the workshop form 生产制造单.

// The list's title: line 1 of Info.txt of the data folder without "生产管理系统", then "订单".
QString ProductionListTitle(const QString& dataFolder);

struct CListPrintTexts
{
    QString text1; // 制表人 ... 复核 ... 批准
    QString text2; // 客户 and number
    QString text3; // 日期
};
CListPrintTexts ProductionListTexts(const QString& customer, const QString& code,
                                    const QString& number, const QString& author,
                                    const QString& date);
// Field positions of the lines the list prints.
const QList<int>& ProductionListPrintFields();

// A long text in pieces of at most 50 GBK bytes, never splitting a character; the last piece is
// what remains.
QStringList FormPieces(const QString& text);

constexpr int kFormWidth = 1390;
constexpr int kFormTitleWidth = 1250;
inline const QString kFormTitle = QStringLiteral("Dovrel家具有限公司生产制造单");

// What one form shows, in form units (1390 across).
struct CFormLine
{
    QString model;
    QString quantity;
    QString name;
    QString delivery;
    QString fabric;
    QString requirements;
    QString remark;
    QString customer;
    QString code;
};
struct CFormText
{
    enum class Font { Title, Body };
    QPoint pos;
    QString text;
    Font font = Font::Body;
    bool centred = false; // centred on kFormTitleWidth at pos.y()
};
struct CFormPage
{
    QList<CFormText> texts;
    QList<QLine> lines;
    QList<QRect> logos;
    int secondCopyTop = 0; // B + 420
};
// Both copies of a form page. titleWidth and titleHeight are the measures of the title in the
// title font; next is the following line (two-line mode).
CFormPage ProductionFormPage(const CFormLine& line, const CFormLine* next, int titleWidth,
                             int titleHeight, const QDate& today);
