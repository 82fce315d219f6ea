#pragma once

#include <QString>
#include <functional>

class CMervantaApp;
namespace db {
class Connection;
}

// Brings the database back to a starting state for a new period: documents, journals, the
// operation log, work records, warehouse distribution and sales statistics are emptied, the cash
// ledger keeps only its balance row (all balances 0), and the products are either removed or
// kept with their warehouse stock carried over as one opening movement each. Master data, users,
// warehouses and production orders stay.
//
// Everything runs in one transaction: an error leaves the database as it was (and is thrown).
class CDataClearing
{
public:
    // Progress 1..99 after each row (wrapping; it shows activity, not a share), 0 at start and
    // end; the status bar's panes name the table being worked on.
    struct Reporter
    {
        std::function<void(int nPos)> progress;
        std::function<void(int nPane, const QString& text)> paneText;
    };

    CDataClearing(CMervantaApp& app, db::Connection& connection, Reporter reporter = {});

    // keepProducts: the operator's "是" (keep the catalogue and carry its stock over).
    void Run(bool keepProducts);

private:
    void Empty(const QString& table, const QString& statusText);
    void ResetStock();
    void ResetLedger();
    void Tick(int rows = 1);
    void Pane(int nPane, const QString& text);
    QString WarehouseName(const QString& code) const;

    CMervantaApp& m_app;
    db::Connection& m_connection;
    Reporter m_reporter;
    int m_nCounter = 1;
};
