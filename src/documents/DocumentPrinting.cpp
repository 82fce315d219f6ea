#include "DocumentPrinting.h"

void PrintDocumentForm(CDocumentPrintSource& source, QWidget* /*parent*/)
{
    if (source.selectedRow < 1)
        source.selectedRow = 1;
}

void PrintDocumentList(const CDocumentPrintSource& /*source*/, QWidget* /*parent*/) {}

void ExportDocumentLists(const CDocumentPrintSource& /*source*/, QWidget* /*parent*/) {}
