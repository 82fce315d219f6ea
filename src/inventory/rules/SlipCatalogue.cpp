#include "SlipCatalogue.h"

#include "core/Rights.h"
#include "core/UserRights.h"
#include "platform/db/Connection.h"
#include "posting/TextRules.h"

#include <QStringList>

using namespace Qt::StringLiterals;

bool StockSlipAllowed(int rights)
{
    if (IsAdministratorRights(rights))
        return true;
    if (!(rights & RIGHT_STOCK_SLIP))
        return false;
    for (int i = 0; i < RIGHT_WAREHOUSE_SLOTS; ++i) {
        if (HasWarehouseRight(rights, i))
            return true;
    }
    return false;
}

QString SlipCatalogueQuery(const CPostingContext& context, const QString& categoryPath,
                           const QString& orderColumn)
{
    QString sql = u"SELECT * FROM 产品 WHERE 1=1"_s;
    const int warehouses = int(context.warehouseCodes.size());
    if (!IsAdministratorRights(context.rights) && warehouses > 0 && !context.simpleEdition) {
        QStringList terms;
        for (int i = 0; i < qMin(warehouses, RIGHT_WAREHOUSE_SLOTS); ++i) {
            if (HasWarehouseRight(context.rights, i))
                terms.append(u"仓库代号="_s + db::quote(context.warehouseCodes[i]));
        }
        // Rights only for warehouses that are not loaded: nothing to list.
        sql += terms.isEmpty() ? u" AND (1=0)"_s : u" AND ("_s + terms.join(u" OR "_s) + u')';
    }
    if (!categoryPath.isEmpty())
        sql += u" AND ("_s + textrules::LikePrefix(u"产品类别"_s, categoryPath) + u')';
    return sql + u" ORDER BY "_s + orderColumn;
}
