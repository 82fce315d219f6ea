/*
 * Defines the program-wide rights, warehouse list and default unit with their initial values.
 */
#include "Globals.h"

using namespace Qt::StringLiterals;

int g_nUserRights = 0;
int g_nWarehouseCount = 0;
QString g_strWarehouseCodes[MAX_WAREHOUSES];
QString g_strWarehouseNames[MAX_WAREHOUSES];
QString g_strDefaultUnit = u"个"_s;
