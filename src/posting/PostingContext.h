#pragma once

#include "platform/db/BoundStatement.h"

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

    // Lists see every warehouse's rows for the administrator, while the edition flag is set and
    // when no warehouse is loaded; otherwise only those of PermittedWarehouseCodes().
    bool SeesAllWarehouses() const;
    // The codes of the loaded warehouses (at most the first eight) the operator holds a right
    // for, in table order. Empty when the rights name only warehouses that are not loaded.
    QStringList PermittedWarehouseCodes() const;
    // WarehouseFilter over PermittedWarehouseCodes().
    db::BoundStatement
    PermittedWarehouseFilter(const QString& column = QStringLiteral("仓库代号")) const;
};

// "(仓库代号=? OR 仓库代号=?)" with the codes bound, one mark a code in their order; "(1=0)" when
// there is none, so the list is empty rather than the statement broken. column: the program's own
// name of the column holding the code.
db::BoundStatement WarehouseFilter(const QStringList& codes,
                                   const QString& column = QStringLiteral("仓库代号"));
