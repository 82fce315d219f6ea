/*
 * Finds the default customer file of a document kind by joining the folder with that kind's file
 * name, and reads its first line.
 */
#include "SalesDocument.h"

#include "SalesKind.h"
#include "platform/text/GbkText.h"

QString DefaultCustomerFile(const QString& appFolder, const QString& docType)
{
    return appFolder + CSalesKind::Of(docType).customerFile;
}

bool ReadDefaultCustomer(const QString& appFolder, const QString& docType, QString* customer)
{
    bool ok = false;
    const QString line = text::readFirstLine(DefaultCustomerFile(appFolder, docType), &ok);
    if (ok)
        *customer = line;
    return ok;
}
