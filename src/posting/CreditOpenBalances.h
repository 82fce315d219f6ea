#pragma once

#include "DocumentKinds.h"

#include <QHash>
#include <QString>

namespace db {
class Connection;
}

// What a partner owes is what its documents still owe: each document its due less what was paid
// on it (应收 − 已收, 应付 − 已付), to the cent. The lines sold or bought on credit, the fees the
// document carries on credit (其它收入, 其它支出), part payments and returns all end up in those
// two figures, so this one rule serves the account lists and their 结帐, 算应收款/算应付款 and the
// documents' own 结帐 and 结部分帐. A document paid beyond what it owes counts 0 for its partner:
// its own 结帐 pays it back.
double DocumentOwed(double due, double paid);

// What a line on credit (赊帐) takes when it is settled: its amount, never below 0 and never more
// than its document still owes, in cents.
double CreditTake(double amount, double open);

// The documents of one kind (销售单, 进货单) that have a line on credit, read at once: what each
// still owes and how many of its lines are still on credit. Lines taken from the same document
// share what it owes in the order they are taken; the document's last line on credit takes all
// that is left (the fees on credit with it), so settling every line settles the document whole.
// A line whose document is gone takes its whole amount.
class CCreditOpenBalances
{
public:
    CCreditOpenBalances(db::Connection& connection, CDocKind kind);
    double Take(qint64 key, double amount);

private:
    struct COpen
    {
        double owed = 0;
        int creditLines = 0;
    };
    QHash<qint64, COpen> m_open;
};

// What the last line on credit of a document takes: all it still owes, never below 0.
double LastCreditTake(double open);

// What each partner still owes on the documents of that kind (销售单 by 客户名, 进货单 by 供应商),
// from .. to (whole dates, both included), by the partner's name without trailing blanks: of the
// one partner named, or of every partner when name is null. Its lines on credit dated in the range
// count as CCreditOpenBalances takes them (in 序号 order, each partner on its own); a document
// dated in the range with no line on credit left counts the fees it carries (服务费, 其他支出), as
// far as it still owes them.
QHash<QString, double> OwedByPartner(db::Connection& connection, CDocKind kind, const QString& from,
                                     const QString& to, const QString* name = nullptr);
