#pragma once

#include "documents/rules/DocumentModes.h"
#include "posting/ListColumns.h"

#include <QString>
#include <QStringList>

class CGridCtrl;
class QWidget;

// What the document query's paper and worksheet commands read from its two lists.
struct CDocumentPrintSource
{
    CDocumentMode mode = CDocumentMode::Sales;
    QString filter;               // "入库"/"出库" for stock slips
    int selectedRow = 0;          // the document row clicked last; below 1: none
    CGridCtrl* headers = nullptr; // the document list: column j shows field j
    QStringList headerFieldNames; // [j] the name of field j ([0] the row number's)
    CGridCtrl* lines = nullptr;   // the line list
    QStringList lineFieldNames;   // [k] the name of slot k ([0] the row number's)
    CColumnMap lineColumns;       // slot <-> grid column of the line list
};

// 打印下表: the selected document (the first listed one without a selection, which then
// counts as selected: source.selectedRow becomes 1) printed as its kind's form.
void PrintDocumentForm(CDocumentPrintSource& source, QWidget* parent);
// 打印上表: the document list.
void PrintDocumentList(const CDocumentPrintSource& source, QWidget* parent);
// EXCEL: sheet 1 the document list, sheet 2 the line list, columns wider than 4 pixels.
void ExportDocumentLists(const CDocumentPrintSource& source, QWidget* parent);
