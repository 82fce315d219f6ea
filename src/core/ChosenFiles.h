#pragma once

#include <QString>

class CMervantaApp;

// The refusal of a file a user chose, to read or to write (a query file, a worksheet, a picture,
// a backup or its target), shown before anything opens it; "" when it may be used. Refused: the
// run's database files by what they are on the disk (local mode), and whatever is there and is
// not a regular file (either mode).
QString ChosenFileRefusal(CMervantaApp& app, const QString& path);
