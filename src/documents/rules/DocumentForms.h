#pragma once

#include "DocumentModes.h"
#include "inventory/rules/SlipLines.h"
#include "posting/ListColumns.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// What the document query puts on paper: the texts and the print directives of the selected
// document's form and of the document list, without the grids themselves.

// One print directive per grid column (0 not printed, 1 at the screen width, 2 or more that
// width), as many as a printed grid takes.
constexpr int kDocumentPrintColumns = 38;

// The company title the printed lists carry: line 1 of Info.txt in the data folder without
// "生产管理系统" (kept where the line begins with it); "" when the file cannot be read.
QString DocumentCompanyTitle(const QString& dataFolder);

struct CDocumentFormInput
{
    CDocumentMode mode = CDocumentMode::Sales;
    QString filter;           // "入库"/"出库" for stock slips
    QString companyTitle;     // DocumentCompanyTitle
    CCompanyPrintWords words; // the company word and its footer
    int selectedRow = 1;      // the printed document's row, 1 or more
    QStringList header;       // that row of the document list: [j] column j
    QStringList firstLine;    // the first row of the line list by slot: [k] slot k
    CColumnMap lineColumns;   // slot <-> grid column of the line list
    // The name of a warehouse code (the slip's 仓库代号).
    std::function<QString(const QString& code)> warehouseName;
};

struct CDocumentForm
{
    QString title;
    QString footer;   // printed below the rows of each page
    QString heading;  // the line above the column titles
    QString dateText; // "日期:" and the document's date; "" (a document without one) today's
    QString remark;   // printed under the table; "" none
    QVector<int> columns = QVector<int>(kDocumentPrintColumns, 0); // by grid column
    // The goods receipt titles its product column "名称" (and the list keeps that title).
    bool shortNameCaption = false;
};

// 打印下表: the selected document as its kind's form.
CDocumentForm DocumentForm(const CDocumentFormInput& input);

struct CDocumentListForm
{
    QString title;
    QVector<int> columns = QVector<int>(kDocumentPrintColumns, 0); // by document-list column
};

// 打印上表: the document list's title and the columns it prints at their screen width.
CDocumentListForm DocumentListForm(CDocumentMode mode, const QString& companyTitle);
