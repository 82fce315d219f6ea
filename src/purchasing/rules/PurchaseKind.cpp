/*
 * Copies a document-table entry into the base part of a CPurchaseKind, putting the Receipt entry
 * in place of an unknown or non-purchase type.
 */
#include "PurchaseKind.h"

CPurchaseKind CPurchaseKind::Of(const QString& docType)
{
    CPurchaseKind k;
    const CDocumentKind* found = FindDocumentKind(docType);
    const bool purchase = found && (found->kind == Receipt || found->kind == Outsourced ||
                                    found->kind == Order || found->kind == Split);
    static_cast<CDocumentKind&>(k) = purchase ? *found : DocumentKind(Receipt);
    return k;
}
