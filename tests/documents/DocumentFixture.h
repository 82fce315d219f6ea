#pragma once

#include "DocumentRows.h"
#include "PostingFixture.h"
#include "posting/CashLedger.h"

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

    // A shop that trades from 成品库 (003) as well, with the ledger's balance row and its
    // customers and suppliers.
    void openTradingShop(const QStringList& customers, const QStringList& suppliers)
    {
        m_context.warehouseCodes.append(u"003"_s);
        m_context.warehouseNames.append(u"成品库"_s);
        EnsureLedgerBalanceRow(conn(), m_context.now);
        for (const QString& name : customers)
            addRow(conn(), u"客户"_s, {{u"客户类别"_s, u"零售"_s}, {u"客户名"_s, name}});
        for (const QString& name : suppliers)
            addRow(conn(), u"供应商"_s,
                   {{u"供应商类别"_s, u"木料"_s},
                    {u"供应商"_s, name},
                    {u"电话"_s, u"1"_s},
                    {u"地址"_s, u"东"_s}});
    }
};
