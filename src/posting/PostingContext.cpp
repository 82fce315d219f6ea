/*
 * Translates between warehouse codes and names and builds the SQL condition that limits a query to
 * the permitted warehouses. Rights are matched to warehouses by position in the code list.
 */
#include "PostingContext.h"

#include "core/UserRights.h"
#include "platform/db/Connection.h"

using namespace Qt::StringLiterals;

QString CPostingContext::WarehouseName(const QString& code) const
{
    const qsizetype i = warehouseCodes.indexOf(code);
    // The two lists pair by index but may differ in length; a code without a name falls to the
    // defaults below.
    if (i >= 0 && i < warehouseNames.size())
        return warehouseNames[i];
    return code == u"000"_s ? u"门店"_s : warehouseName;
}

QString CPostingContext::WarehouseCode(const QString& name) const
{
    const qsizetype i = warehouseNames.indexOf(name);
    if (i >= 0 && i < warehouseCodes.size())
        return warehouseCodes[i];
    return name == u"门店"_s || name == u"现进现出"_s ? u"000"_s : warehouseCode;
}

bool CPostingContext::SeesAllWarehouses() const
{
    return IsAdministratorRights(rights) || warehouseCodes.isEmpty() || simpleEdition;
}

QStringList CPostingContext::PermittedWarehouseCodes() const
{
    QStringList codes;
    for (int i = 0; i < qMin(int(warehouseCodes.size()), RIGHT_WAREHOUSE_SLOTS); ++i) {
        if (HasWarehouseRight(rights, i))
            codes.append(warehouseCodes[i]);
    }
    return codes;
}

db::BoundStatement CPostingContext::PermittedWarehouseFilter(const QString& column) const
{
    return WarehouseFilter(PermittedWarehouseCodes(), column);
}

db::BoundStatement WarehouseFilter(const QStringList& codes, const QString& column)
{
    // No codes must match no rows; leaving the condition out would show every warehouse.
    if (codes.isEmpty())
        return {u"(1=0)"_s};
    QStringList terms;
    QVariantList values;
    for (const QString& code : codes) {
        terms.append(column + u"=?"_s);
        values.append(code);
    }
    // The brackets keep the ORs together beside further AND conditions; two codes give (c=? OR
    // c=?) with the values in the same order.
    return {u'(' + terms.join(u" OR "_s) + u')', values};
}
