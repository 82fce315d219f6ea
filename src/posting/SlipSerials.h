#pragma once

#include <QString>

// The serial list 产品编号 of a product as a stock slip moves it. Unlike a receipt's join, a slip
// keeps the operator's serial text as typed after the list and takes serials out one occurrence
// at a time; both results are cut to 50 GBK bytes on a character boundary.

// Stock-in: the list without its outer commas, a comma when anything is left, the added text.
QString AddSlipSerials(const QString& list, const QString& added);

// Stock-out: every serial of removed (split at ",") taken out of the list once; the list loses
// its trailing blanks and commas first, and its outer commas at the end. Not cut: the caller
// cuts it when the line moves stock.
QString RemoveSlipSerials(const QString& list, const QString& removed);

// A serial list cut to the 50 bytes a product keeps.
QString CutSerialList(const QString& list);
