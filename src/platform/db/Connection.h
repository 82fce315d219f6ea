#pragma once

#include "DbError.h"
#include "Engine.h"
#include "Literals.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace db {

class Backend;
struct TranslatedStatement;

// The one database connection of a run (SQLite file locally, PostgreSQL in network mode).
// Statements are written in the Jet dialect the program has always used and are translated by
// the backend. Every failure throws DbError.
class Connection
{
public:
    using Engine = db::Engine;

    // Opens an existing SQLite database file; a missing file is an error (never created silently).
    static std::unique_ptr<Connection> openSqlite(const QString& path);
    // Creates a new, empty SQLite database file; an existing file is an error.
    static std::unique_ptr<Connection> createSqlite(const QString& path);
    // Connects to the shared database on a server (network mode): database "erp", role "erp".
    // PGPORT, PGUSER and PGDATABASE override port, role and database; the host is always the one
    // given. schema: where the tables live (empty: "public"; it must exist). password: the
    // shop's own password of the role (empty: PGPASSWORD, a password file, else the default).
    static std::unique_ptr<Connection> openPostgres(const QString& host,
                                                    const QString& schema = QString(),
                                                    const QString& password = QString());

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Engine engine() const;
    // Whether the database is the shared one of a server rather than a file of this workstation.
    bool isServer() const;
    bool isOpen() const;
    void close();

    // Executes one statement without a result (DDL, INSERT, UPDATE, DELETE); returns the rows
    // changed.
    int execute(const QString& jetSql);
    // The same of a statement translated already (JetTranslator::translate): read once, by
    // whoever checked it.
    int execute(const TranslatedStatement& st);
    // The same with values bound to the statement's "?" marks, in order. The values never enter
    // the statement's text: it is translated and prepared once per connection, and a value is
    // checked by the column it is written to as a literal would be. A date compared with a column
    // is bound as QDate/QDateTime (a text is compared as a text). Returns the rows changed.
    int execute(const QString& jetSql, const QVariantList& values);
    // An INSERT with bound values; returns the automatic key of the new row.
    qint64 insert(const QString& jetSql, const QVariantList& values);
    // User tables of the database, hidden helper tables excluded.
    QStringList tableNames();
    bool tableExists(const QString& table);

    // A session of its own for the statements of an operator who may only read: on a server,
    // the reader role's, able to read readableTables (the program's own) but 用户密码 and
    // nothing more. Its statements run in read-only transactions that always roll back, and the
    // session's advisory locks go with them; they may call only functions that compute, and a
    // statement lives no longer than the reader's limit (ReaderStatementLimit), all its portions
    // together. On the local file, a read-only connection whose statements may only read, call
    // functions that compute, and read every table but 用户密码. Throws DbError when the server
    // has no reader role.
    std::unique_ptr<Connection> openReader(const QStringList& readableTables);
    // A second session of this one's: the same database as the same user (the local file opened
    // again, the same role on the server). A statement that may run long runs there on a thread
    // of its own, which Backend::interrupt() ends, while this one serves the window. It is for a
    // user's statements: rows read in portions there come, on a server, in a transaction of
    // their own that ends with them (never a cursor the server builds whole first), and on both
    // engines a statement's rows together end at the reader's bound (ReaderResultLimit).
    std::unique_ptr<Connection> openSession();

    // Runs after the connection to the server, lost under the program (a restarted server),
    // was made again by the next action, before that action's statement: the same database,
    // role and password, but nothing of the old session. Its failures are its own.
    void setReconnectedHandler(std::function<void(Connection&)> handler);

    // Statements sent to the engine so far (the schema tests count them).
    qint64 statementCount() const;

    Backend& backend();

private:
    explicit Connection(std::unique_ptr<Backend> backend);
    // SELECT ... INTO: makes the table and writes the query's rows; returns the rows written.
    int makeTable(const TranslatedStatement& st);
    std::unique_ptr<Backend> m_backend;
};

// Runs the code between construction and commit() as one transaction; rolls back unless
// committed. Guards nest (the inner ones become savepoints).
class Transaction
{
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& m_connection;
    int m_level = 0;
    bool m_done = false;
};

} // namespace db
