#pragma once

#include "DocumentRows.h"
#include "PostingFixture.h"

// A shop with documents to query and settle: rows are added with the columns a case needs.
class DocumentFixture : public PostingFixture
{
protected:
    qint64 addSale(const QString& date, double due, double paid,
                   const QMap<QString, QVariant>& more = {})
    {
        return documentrows::addSale(conn(), date, due, paid, more);
    }

    qint64 addSaleLine(qint64 sale, double quantity, double price, const QString& settled,
                       const QMap<QString, QVariant>& more = {})
    {
        return documentrows::addSaleLine(conn(), sale, quantity, price, settled, more);
    }

    QVariant valueOf(const QString& table, const QString& column, const QString& where)
    {
        return scalar(u"SELECT %1 FROM %2 WHERE %3"_s.arg(column, table, where));
    }
};
