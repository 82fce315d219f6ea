#pragma once

#include "core/StartupNames.h"

#include <QString>
#include <functional>
#include <memory>

namespace db {
class Connection;
}
class QMainWindow;

// Pieces of start-up that other parts of the program replace or that tests drive.
namespace startup {

// Opens the server's database in network mode (throws db::DbError). The default is
// OpenServerDatabase (core/NetworkMode.h); without one every server counts as unreachable.
using NetworkOpener = std::function<std::unique_ptr<db::Connection>(const QString& server)>;
void SetNetworkOpener(NetworkOpener opener);

// Runs the network settings dialog after a failed connection in network mode; IDOK means
// 服务器IP.txt was rewritten. The default is RunNetworkSettings; without one, start-up ends there.
using NetworkSettingsRunner = std::function<int()>;
void SetNetworkSettingsRunner(NetworkSettingsRunner runner);

// Builds the main window once the operator is logged in; by default a plain window.
using MainWindowFactory = std::function<QMainWindow*()>;
void SetMainWindowFactory(MainWindowFactory factory);

// Text files refused for their size (text::readFile) are reported to the operator once the
// command that read them has returned to the event loop, never inside its transaction; the same
// text waiting to be shown is not queued twice.
void ReportRefusedTextFiles();

// The file dialogs never hand out the local database's own files (ERP.db, -wal, -shm, under any
// name): a picture, query or spreadsheet read from them, or a file written over them, would break
// the running database. Nor anything that is not a regular file, which reading may never end
// (ChosenFileRefusal).
void ProtectDatabaseFiles();

// Runs the network settings dialog without a parent and returns its result (IDOK: 服务器IP.txt
// was rewritten).
int RunNetworkSettings();

} // namespace startup
