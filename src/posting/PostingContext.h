#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

// Everything a save needs to know about the run, taken once when the save starts: the rules
// below never look at the application object or a global, so a test builds one directly.
struct CPostingContext
{
    db::Connection* connection = nullptr;
    QString operatorName;
    int rights = 0;
    QDateTime now;         // the moment of the save, whole seconds
    QString warehouseCode; // the current warehouse ("000" = the shop)
    QString warehouseName;
    // The warehouses loaded at start-up in table order (index i = warehouse right bit i).
    QStringList warehouseCodes;
    QStringList warehouseNames;
    bool simpleEdition = false;
    QString dataFolder; // ends in "/"
    QString appFolder;  // ends in "/"

    db::Connection& Db() const { return *connection; }
    // Name of a warehouse code ("000" = 门店); an unknown code gives the current warehouse's name.
    QString WarehouseName(const QString& code) const;
    // Code of a warehouse name (门店 and 现进现出 = "000"); unknown gives the current code.
    QString WarehouseCode(const QString& name) const;
};
