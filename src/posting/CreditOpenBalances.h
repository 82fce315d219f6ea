#pragma once

#include "DocumentKinds.h"

#include <QHash>

namespace db {
class Connection;
}

// What a line on credit (赊帐) still counts for: its amount, never below 0 and never more than its
// document still has open (应收 − 已收, 应付 − 已付; part payments and returns have already
// lowered it), in cents. Settling credit lines takes this much, and a partner's 应收款/应付款
// counts this much, so the two always agree.
double CreditTake(double amount, double open);

// The open balances of the documents of one kind (销售单, 进货单) that have a line on credit, read
// at once. Lines taken from the same document share its open balance in the order they are
// taken; a line whose document is gone takes its whole amount.
class CCreditOpenBalances
{
public:
    CCreditOpenBalances(db::Connection& connection, CDocKind kind);
    double Take(qint64 key, double amount);

private:
    QHash<qint64, double> m_open;
};
