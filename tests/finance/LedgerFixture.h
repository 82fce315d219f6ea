#pragma once

#include "PostingFixture.h"
#include "finance/rules/CashLedgerRules.h"

// A shop's ledger: the balance row as delivered, balances set by the test.
class LedgerFixture : public PostingFixture
{
protected:
    void setBalances(const QString& assignments)
    {
        conn().execute(u"UPDATE 收支明细表 SET "_s + assignments);
    }

    double balance(const QString& column)
    {
        return scalar(u"SELECT "_s + column +
                      u" FROM 收支明细表 WHERE 序号=(SELECT MIN(序号) FROM 收支明细表)"_s)
            .toDouble();
    }

    // Row k of the ledger in key order (0 = the balance row).
    QVariant cell(int row, const QString& column)
    {
        db::Recordset rs(conn(), u"SELECT * FROM 收支明细表 ORDER BY 序号"_s);
        rs.moveTo(row);
        return rs.value(column);
    }

    // A journal row added by hand, as other documents post them.
    qint64 addRow(const QString& date, const QString& kind, const QString& name, double income,
                  double expense)
    {
        db::Recordset rs(conn(), u"SELECT * FROM 收支明细表 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"日期"_s, date);
        rs.setValue(u"收支类别"_s, kind);
        rs.setValue(u"收支名称"_s, name);
        rs.setValue(u"收"_s, income);
        rs.setValue(u"支"_s, expense);
        rs.setValue(u"支付方式"_s, u"现金"_s);
        rs.update();
        return rs.value(u"序号"_s).toLongLong();
    }

    CCashLedgerPostings postings() { return CCashLedgerPostings(m_context); }
};
