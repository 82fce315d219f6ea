/*
 * Changes counters and discounts on partner and staff rows and adds rows for names not yet known.
 * ApplyPendingLineWrites goes through the accepted lines and hands each to applyPartner and
 * applyStaff; both try an UPDATE by name first and insert only when it moved no row.
 * MovePartnerFigure and AddPartnerName serve callers directly. Nothing here opens or commits a
 * transaction, so the caller must hold one for the steps to stand or fall together.
 */
#include "PartnerFigures.h"

#include "TextRules.h"
#include "platform/db/Backend.h"
#include "platform/db/QueryRows.h"
#include "platform/db/Recordset.h"

using namespace Qt::StringLiterals;

namespace {

QString cutName(db::Connection& connection, const QString& table, const QString& column,
                const QString& name)
{
    // The query returns no rows; it is run only for the column's description, which the cut needs.
    const db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
    return textrules::CutToColumn(rs.fieldInfo(column), name);
}

void applyPartner(db::Connection& connection, const CPendingLineWrites& w)
{
    db::Backend& b = connection.backend();
    const QString pointsColumn = b.quoteIdentifier(u"积分"_s);
    // COALESCE lets a counter that is still null start from 0, as adding to null would stay null.
    // 打折 is replaced, not added to.
    const int moved =
        b.execute(u"UPDATE "_s + b.quoteIdentifier(w.partner.table) + u" SET "_s + pointsColumn +
                      u"=COALESCE("_s + pointsColumn + u",0)+?,"_s + b.quoteIdentifier(u"打折"_s) +
                      u"=? WHERE "_s + b.quoteIdentifier(w.partner.nameColumn) + u"=?"_s,
                  {QVariant(w.points), QVariant(w.discount), QVariant(w.partnerName)});
    if (moved > 0)
        return;
    db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(w.partner.table));
    rs.addNew();
    rs.setValue(w.partner.nameColumn,
                textrules::CutToColumn(rs.fieldInfo(w.partner.nameColumn), w.partnerName));
    rs.setValue(u"积分"_s, w.points);
    rs.setValue(u"打折"_s, w.discount);
    rs.update();
}

void applyStaff(db::Connection& connection, const CPendingLineWrites& w)
{
    db::Backend& b = connection.backend();
    auto q = [&b](const QString& name) { return b.quoteIdentifier(name); };
    // Renumbering reads every row's place: no other workstation may renumber meanwhile.
    b.lockTableForWrites(u"员工"_s);
    const int moved =
        b.execute(u"UPDATE "_s + q(u"员工"_s) + u" SET "_s + q(u"业务量"_s) + u"=COALESCE("_s +
                      q(u"业务量"_s) + u",0)+1,"_s + q(u"当月业绩"_s) + u"=COALESCE("_s +
                      q(u"当月业绩"_s) + u",0)+? WHERE "_s + q(u"姓名"_s) + u"=?"_s,
                  {QVariant(w.performance), QVariant(w.staffName)});
    if (moved == 0) {
        db::Recordset rs(connection, u"SELECT * FROM 员工 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"姓名"_s, textrules::CutToColumn(rs.fieldInfo(u"姓名"_s), w.staffName));
        // The new row takes place 1 at once, so the renumbering below already finds it where it
        // belongs.
        rs.setValue(u"顺序"_s, 1);
        rs.setValue(u"业务量"_s, 1.0);
        rs.setValue(u"当月业绩"_s, w.performance);
        rs.update();
    }
    // Read after the update or insert so that a new member is included; 员工编码 settles the order
    // between equal places.
    const QVector<QVariantList> rows =
        db::QueryRows(b, u"SELECT "_s + q(u"员工编码"_s) + u',' + q(u"顺序"_s) + u',' +
                             q(u"姓名"_s) + u" FROM "_s + q(u"员工"_s) + u" ORDER BY "_s +
                             q(u"顺序"_s) + u',' + q(u"员工编码"_s));
    // The name is cut as a new row's was, so one longer than the column still matches its stored
    // form.
    const QString chosen = cutName(connection, u"员工"_s, u"姓名"_s, w.staffName);
    int next = 2;
    for (const QVariantList& row : rows) {
        const QString name = row.value(2).toString().trimmed();
        // With A, B and C at 1, 2 and 3 and C chosen, A gets 2, B gets 3 and C gets 1. Several
        // rows bearing the chosen name all get 1.
        const int place = name == chosen ? 1 : next++;
        // Rows already in their place cost no UPDATE.
        if (row.value(1).isValid() && row.value(1).toString().trimmed().toDouble() == place)
            continue;
        b.execute(u"UPDATE "_s + q(u"员工"_s) + u" SET "_s + q(u"顺序"_s) + u"=? WHERE "_s +
                      q(u"员工编码"_s) + u"=?"_s,
                  {QVariant(place), QVariant(row.value(0).toString().trimmed().toLongLong())});
    }
}

} // namespace

CPartnerColumns SupplierColumns()
{
    return {u"供应商"_s, u"供应商"_s};
}

CPartnerColumns CustomerColumns()
{
    return {u"客户"_s, u"客户名"_s};
}

int MovePartnerFigure(db::Connection& connection, const CPartnerColumns& partner,
                      const QString& name, const QString& column, double delta)
{
    db::Backend& b = connection.backend();
    const QString targetColumn = b.quoteIdentifier(column);
    return b.execute(u"UPDATE "_s + b.quoteIdentifier(partner.table) + u" SET "_s + targetColumn +
                         u"=COALESCE("_s + targetColumn + u",0)+? WHERE "_s +
                         b.quoteIdentifier(partner.nameColumn) + u"=?"_s,
                     {QVariant(delta), QVariant(name)});
}

bool PartnerExists(db::Connection& connection, const CPartnerColumns& partner, const QString& name)
{
    db::Backend& b = connection.backend();
    return db::QueryWholeNumber(b,
                                u"SELECT COUNT(*) FROM "_s + b.quoteIdentifier(partner.table) +
                                    u" WHERE "_s + b.quoteIdentifier(partner.nameColumn) + u"=?"_s,
                                {QVariant(name)}) > 0;
}

bool AddPartnerName(db::Connection& connection, const CPartnerColumns& partner, const QString& name,
                    const QVector<QPair<QString, QVariant>>& also)
{
    if (PartnerExists(connection, partner, name))
        return false;
    // Held against other workstations' writes until the transaction ends: one that adds the same
    // name at the same moment waits here, then finds the row this one added.
    connection.backend().lockTableForWrites(partner.table);
    // Asked again under the lock: another workstation may have added the name between the first
    // look and the lock. The first look spares the lock when the name is already there.
    if (PartnerExists(connection, partner, name))
        return false;
    db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(partner.table));
    rs.addNew();
    for (const auto& [column, value] : also)
        rs.setValue(column, value);
    // Set after the values of also, so an entry there for the name column cannot replace the name.
    rs.setValue(partner.nameColumn, textrules::CutToColumn(rs.fieldInfo(partner.nameColumn), name));
    rs.update();
    return true;
}

void ApplyPendingLineWrites(db::Connection& connection, const QVector<CPendingLineWrites>& writes)
{
    // Order matters for 打折: two lines for one partner with points 10 and 5 and discounts 9 and 8
    // add 15 points and leave 8.
    for (const CPendingLineWrites& w : writes) {
        if (!w.partnerName.trimmed().isEmpty())
            applyPartner(connection, w);
        if (!w.staffName.trimmed().isEmpty())
            applyStaff(connection, w);
    }
}
