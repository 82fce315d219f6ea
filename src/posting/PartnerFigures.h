#pragma once

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

namespace db {
class Connection;
}

// The figures a document moves on its partners (供应商 and 客户: 积分, 打折, 应付款/应收款) and
// on its staff (员工: 业务量, 当月业绩, 顺序). Counters move relatively inside the save's own
// transaction, so that two workstations saving at once both count.

// The two partner tables and the column that names a partner in each.
struct CPartnerColumns
{
    QString table;      // 供应商 / 客户
    QString nameColumn; // 供应商 / 客户名
};
CPartnerColumns SupplierColumns();
CPartnerColumns CustomerColumns();

// Moves one numeric column of every row of that name by delta (积分, 应付款, 应收款, ...).
// Returns the rows moved (0 when no partner has the name).
int MovePartnerFigure(db::Connection& connection, const CPartnerColumns& partner,
                      const QString& name, const QString& column, double delta);

// Whether a partner of that name exists.
bool PartnerExists(db::Connection& connection, const CPartnerColumns& partner, const QString& name);
// Inside a transaction: adds a partner row holding its name (and the values of also, by
// column), unless a partner of that name is there. Two workstations adding the same new partner
// at once add one row: the second waits for the first and finds its row. False when the name was
// there.
bool AddPartnerName(db::Connection& connection, const CPartnerColumns& partner, const QString& name,
                    const QVector<QPair<QString, QVariant>>& also = {});

// What accepting a line in the line editor does to the partner and the staff member, kept with
// the line until the document is saved.
struct CPendingLineWrites
{
    CPartnerColumns partner;
    QString partnerName;    // "" = none
    double points = 0;      // 积分 + points
    double discount = 0;    // 打折 := discount
    QString staffName;      // "" = none
    double performance = 0; // 当月业绩 + performance (业务量 + 1)
};

// Applies the writes of the accepted lines in the order given, inside the caller's transaction:
// the partner's 积分 grows and its 打折 is set (an unknown name gets a row of its own, 积分 the
// points); the staff member's 业务量 grows by 1 and 当月业绩 by the performance, and it comes
// first in 顺序 with the others following in their old order (an unknown name gets a row).
void ApplyPendingLineWrites(db::Connection& connection, const QVector<CPendingLineWrites>& writes);
