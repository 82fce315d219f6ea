#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

namespace db {

// What an operator's statement may call on the server: the same kinds of functions as on the
// local file (text, numbers, dates, aggregates, windows, generated rows) and the program's own.
// Judged on what the server resolved, not on the spelling alone: the plan it would run
// (EXPLAIN (VERBOSE, FORMAT JSON)) writes every call as [schema.]name( in its expressions,
// qualified where the search path would not find that very function; the statement's own text
// answers for the few expressions a plan does not show.
class PgReaderCalls
{
public:
    // ownFunctions: the names of the functions in the program's schema (its own and those of
    // the text type it installs there).
    explicit PgReaderCalls(QSet<QString> ownFunctions);

    // The first function the plan calls that an operator may not call, as the plan names it;
    // empty when it calls none. A plan that cannot be read names "EXPLAIN".
    QString refusedIn(const QByteArray& planJson) const;

    // The same judged on the statement's text (in the server's dialect): the first function
    // named before a parenthesis that an operator may not call, or one that runs a statement of
    // its own named anywhere (runsStatementText). The plan does not show every expression it
    // computes (those of LIMIT and OFFSET, of VALUES lists, of window frames), so the text is
    // read as well; a name the plan resolves elsewhere than its spelling says is the plan's to
    // judge.
    QString refusedInStatement(const QString& sql) const;

    // A function named in the statement that runs a statement of its own from a text: the
    // server may run such a function while it plans (it is stable), before a plan can be read,
    // so it is refused by its name, in any spelling. Empty when none is named.
    static QString runsStatementText(const QString& sql);

    // The calls an expression makes, "name" or "schema.name" in lower case, in the order
    // written; texts, quoted names and comments skipped as the server reads them.
    static QStringList callsIn(const QString& expression);

private:
    bool allowed(const QString& call) const;
    // Walks the plan: the calls of every expression, the function of every function scan.
    void check(const QJsonValue& value, const QString& key, QString* refused) const;

    QSet<QString> m_own;
};

} // namespace db
