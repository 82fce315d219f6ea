#pragma once

#include <QString>

// Names start-up gives: the server's data folder and the main window's title.
namespace startup {

// Folder of the server's shared data in network mode: $MERVANTA_SHARE_ROOT (default /net)
// + "/" + server + "/ERP/".
QString NetworkDataFolder(const QString& server);

// The main window's title for the current warehouse and operator.
QString MainWindowTitle(const QString& warehouseName, const QString& operatorName);

} // namespace startup
