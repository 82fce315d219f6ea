#include "PostingContext.h"

using namespace Qt::StringLiterals;

QString CPostingContext::WarehouseName(const QString& code) const
{
    const qsizetype i = warehouseCodes.indexOf(code);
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
