#pragma once

#include <QString>
#include <QStringList>

namespace db {

// The functions of the old dialect on the server, in the support schema "mervanta": the
// definitions the first connection runs, in order, and the names the translator calls.

// The statements that create them (CREATE OR REPLACE), in order.
QStringList pgJetFunctionDefinitions();

// What a server holds beside the functions it was given: a digest of their definitions. A
// connection that finds another one there (the functions of another version of the program)
// makes them anew from its own, so that a definition changed reaches every server at its next
// connection.
QString pgJetFunctionsDigest(const QStringList& definitions);
QString pgJetFunctionsDigest(); // of pgJetFunctionDefinitions()

// The server's rule of case for texts, a collation of the support schema: each letter compared
// in small letters, every letter's, the texts then in the order of their characters' codes (the
// local file's NOCASE alike), whatever locale the database was made with. The text columns are
// declared with it, and the translation writes it where texts of a statement meet; the
// definitions name it as written here.
inline QString pgCaseless()
{
    return QStringLiteral("mervanta.mv_caseless");
}

// The name a function of the old dialect is called by on the server.
QString pgJetFunctionName(const QString& name);

} // namespace db
