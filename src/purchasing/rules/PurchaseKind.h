#pragma once

#include "posting/DocumentKinds.h"

#include <QString>

// The four purchase-side documents: 进货单, 外购单, 采购单 and 拆分, as the document table gives
// them. Line cells are named by field number: the field's position in the kind's line table,
// counted from 1. 0 = the kind has no such cell.
struct CPurchaseKind : CDocumentKind
{
    using Kind = CDocKind;
    static constexpr Kind Receipt = CDocKind::Receipt;
    static constexpr Kind Outsourced = CDocKind::Outsourced;
    static constexpr Kind Order = CDocKind::PurchaseOrder;
    static constexpr Kind Split = CDocKind::Split;

    bool Posts() const { return kind == Receipt || kind == Outsourced; }
    // The option file in the program folder ("" for 采购单 and 拆分).
    QString OptionFile() const { return optionFile; }

    // The kind of a document type; 进货单 for anything else.
    static CPurchaseKind Of(const QString& docType);
};
