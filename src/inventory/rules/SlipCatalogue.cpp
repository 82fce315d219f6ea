/*
 * Decides who may open a stock slip and builds its product list from a warehouse condition, a
 * category condition and a sort column.
 */
#include "SlipCatalogue.h"

#include "core/Rights.h"
#include "core/UserRights.h"
#include "platform/db/Connection.h"
#include "posting/TextRules.h"

#include <QStringList>

using namespace Qt::StringLiterals;

bool StockSlipAllowed(int rights)
{
    return IsAdministratorRights(rights) ||
           ((rights & RIGHT_STOCK_SLIP) && HasAnyWarehouseRight(rights));
}

db::BoundStatement SlipCatalogueQuery(const CPostingContext& context, const QString& categoryPath,
                                      const QString& orderColumn)
{
    db::BoundStatement sql(u"SELECT * FROM 产品 WHERE 1=1"_s);
    if (!context.SeesAllWarehouses())
        sql += u" AND "_s + context.PermittedWarehouseFilter();
    if (!categoryPath.isEmpty())
        sql += u" AND ("_s + textrules::LikePrefix(u"产品类别"_s, categoryPath) + u")"_s;
    // orderColumn becomes part of the SQL text instead of a bound value, so it has to be a column
    // name.
    return sql + u" ORDER BY "_s + orderColumn;
}
