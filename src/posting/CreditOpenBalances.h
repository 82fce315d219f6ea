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
// documents' own 结帐 and 结部分帐. A document paid beyond what it owes (a credit sale returned
// after a part payment) owes the partner that much back: it counts below 0 for its partner, as
// in the ledger's 债权/债务, until its 结帐 pays it back.
double DocumentOwed(double due, double paid);

// What a line on credit (赊帐) takes when it is settled: its amount, never below 0 and never more
// than its document still owes, in cents.
double CreditTake(double amount, double open);

// What the documents of one kind (销售单, 进货单) still owe, read at once, split between their
// lines on credit and the documents themselves. A line on credit owes its amount (数量 × 单价) as
// far as its document still owes it, the document's earlier lines on credit (by 序号) first; a line
// whose document is gone owes its whole amount. What a document owes beyond its lines on credit
// is its rest: the fees it carries on credit (其它收入, 其它支出), what a line marked 现金
// without a payment left owing, or (below 0) what was paid beyond what it owes. The rest stays with
// the document whichever of its lines is settled, listed or in a date range, so every line and
// every document owes one figure however the lines are chosen, and the figures add up to what the
// document owes.
class CCreditOpenBalances
{
public:
    // key: that document alone; 0: every one.
    CCreditOpenBalances(db::Connection& connection, CDocKind kind, qint64 key = 0);
    // What the line (序号) still owes; 0 for a line that is not on credit.
    double LineOwed(qint64 serial) const;
    // What the document owes beyond its lines on credit; below 0 what the shop owes back on it.
    double DocumentRest(qint64 key) const;

private:
    QHash<qint64, double> m_lines;
    QHash<qint64, double> m_rests;
};

// What each partner still owes on the documents of that kind (销售单 by 客户名, 进货单 by 供应商),
// from .. to (whole dates, both included), by the partner's name without trailing blanks: of the
// one partner named, or of every partner when name is null. Its lines on credit dated in the
// range count what they owe, and its documents dated in the range their rest
// (CCreditOpenBalances).
QHash<QString, double> OwedByPartner(db::Connection& connection, CDocKind kind, const QString& from,
                                     const QString& to, const QString* name = nullptr);
