#include "SalesDocument.h"

#include "platform/text/GbkText.h"

using namespace Qt::StringLiterals;

QString DefaultCustomerFile(const QString& appFolder, const QString& docType)
{
    return appFolder + docType +
           (docType == u"生产单"_s ? u"默认订单客户.txt"_s : u"默认销售客户.txt"_s);
}

bool ReadDefaultCustomer(const QString& appFolder, const QString& docType, QString* customer)
{
    bool ok = false;
    const QString line = text::readFirstLine(DefaultCustomerFile(appFolder, docType), &ok);
    if (ok)
        *customer = line;
    return ok;
}
