/*
 * Loads the warehouse list into global tables and answers questions about it by code, name and
 * index. LoadWarehouseTables must run first: the lookups and right checks read only the first
 * g_nWarehouseCount entries. An entry's index is also the place of its warehouse bit, so the table
 * order must be kept.
 */
#include "Warehouses.h"

#include "MervantaApp.h"
#include "UserRights.h"
#include "platform/db/DisplayText.h"
#include "platform/db/Recordset.h"

using namespace Qt::StringLiterals;

QStringList LoadWarehouseTables(db::Connection& connection)
{
    QStringList warnings;
    // Set to 0 before reading, and raised only after a slot is filled, so a read that breaks off
    // leaves just complete entries counted.
    g_nWarehouseCount = 0;
    db::Recordset rs(connection, u"SELECT * FROM 仓库"_s);
    for (; !rs.isEOF() && g_nWarehouseCount < MAX_WAREHOUSES; rs.moveNext()) {
        const QString code = rs.text(u"仓库代号"_s);
        const QString name = rs.text(u"仓库名称"_s);
        g_strWarehouseCodes[g_nWarehouseCount] = code;
        g_strWarehouseNames[g_nWarehouseCount] = name;
        if (name == u"门店"_s)
            warnings.append(u"仓库名称不能叫“门店”，请改为“门店仓库”！"_s);
        ++g_nWarehouseCount;
    }
    rs.close();
    return warnings;
}

bool OperatorMayUseWarehouse(int index)
{
    if (index < 0 || index >= g_nWarehouseCount)
        return false;
    return !EditionShowsWarehouseRights(theApp.m_bSimpleEdition) ||
           HasWarehouseRight(g_nUserRights, index);
}

QString WarehouseRefusedToOperator(const QString& code)
{
    QString refused;
    for (int i = 0; i < g_nWarehouseCount; ++i) {
        if (g_strWarehouseCodes[i] != code)
            continue;
        // Several warehouses may share a code; one permitted among them is enough to clear it,
        // otherwise the first refused name is returned.
        if (OperatorMayUseWarehouse(i))
            return {};
        if (refused.isEmpty())
            refused = g_strWarehouseNames[i];
    }
    return refused;
}

QString MissingWarehouseRightText(const std::function<bool(const QString& name)>& wanted)
{
    QStringList names;
    for (int i = 0; i < g_nWarehouseCount && i < RIGHT_WAREHOUSE_SLOTS; ++i) {
        if (!wanted || wanted(g_strWarehouseNames[i]))
            names.append(u"“"_s + g_strWarehouseNames[i] + u"”"_s);
    }
    return u"无此操作权限(有仓库%1的权限才行)!"_s.arg(names.join(u"或"_s));
}

QString CMervantaApp::GetWarehouseName(const QString& code)
{
    // The current warehouse's name is the fallback for an unknown code. A loaded warehouse comes
    // before both the fallback and the fixed 门店 for "000".
    QString name = m_strWarehouseName;
    if (code == u"000"_s)
        name = u"门店"_s;
    for (int i = 0; i < g_nWarehouseCount; ++i) {
        if (g_strWarehouseCodes[i] == code)
            return g_strWarehouseNames[i];
    }
    return name;
}

QString CMervantaApp::GetWarehouseCode(const QString& name)
{
    QString code = m_strWarehouseCode;
    if (name == u"门店"_s || name == u"现进现出"_s)
        code = u"000"_s;
    // The table is searched last and wins, so a loaded warehouse named 门店 would give its own code
    // instead of "000".
    for (int i = 0; i < g_nWarehouseCount; ++i) {
        if (g_strWarehouseNames[i] == name)
            return g_strWarehouseCodes[i];
    }
    return code;
}
