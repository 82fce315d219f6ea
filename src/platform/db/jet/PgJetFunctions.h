#pragma once

#include <QString>
#include <QStringList>

namespace db {

// The functions of the old dialect on the server, in the support schema "mervanta": the
// definitions the first connection runs, in order, and the names the translator calls.

// Raise when the functions below change: the next connection replaces them.
constexpr int kPgJetFunctionsVersion = 24;

// The statements that create them (CREATE OR REPLACE), in order.
QStringList pgJetFunctionDefinitions();

// The name a function of the old dialect is called by on the server.
QString pgJetFunctionName(const QString& name);

} // namespace db
