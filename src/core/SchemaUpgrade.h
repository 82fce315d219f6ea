#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace db {
class Connection;
class Transaction;
} // namespace db

// Brings a database to the program's schema at every start: creates the tables that are missing,
// appends the columns an older table lacks (by its column count, as the program always has),
// warns about three columns whose old names must be changed by hand, and creates the first
// operator. The only code that changes the structure of the database.
//
// An up-to-date database is only read (catalogue look-ups, no statement). When something has to
// change, the whole procedure runs again from its first step while holding the database's write
// lock, so two workstations starting at once never interleave their changes; on failure nothing
// of the run stays. The warnings are returned, not shown: the caller shows them once the lock is
// released.
class CSchemaUpgrade
{
public:
    enum class Result {
        Completed,    // start-up goes on
        StartupEnded, // the old-name check of 采购明细 failed: start-up must end
    };

    explicit CSchemaUpgrade(db::Connection& connection);
    virtual ~CSchemaUpgrade();
    CSchemaUpgrade(const CSchemaUpgrade&) = delete;
    CSchemaUpgrade& operator=(const CSchemaUpgrade&) = delete;

    // Start-up loads the warehouse tables between the last two steps; it gives that here.
    void setWarehouseLoader(std::function<void()> loader) { m_warehouseLoader = std::move(loader); }

    // Throws db::DbError when a statement fails or a table the steps read does not exist.
    Result run();

    // Statements that changed the database in the last run (for the start-up report and tests).
    const QStringList& executedStatements() const { return m_executed; }
    // Warnings of the last run, in the order the caller shows them; also after run() threw, when
    // the caller shows them before the error.
    const QStringList& warnings() const { return m_warnings; }

    static const QString kOldProductCodeWarning;
    static const QString kOldStockBalanceWarning;
    static const QString kOldPurchaseKeyMessage;

protected:
    // Held for a run that changes the database: the engine's upgrade lock (on the server; nothing
    // on SQLite), then one transaction (on SQLite the write lock).
    virtual void beginExclusive();
    virtual void endExclusive(bool commit);
    // Every statement that changes the database passes here.
    virtual void execute(const QString& statement);

    db::Connection& connection() { return m_connection; }

private:
    struct NeedsChange
    {
    };

    void runSteps();
    void change(const QString& statement);
    bool tableExists(const QString& table);
    QStringList columnNames(const QString& table);
    void createStep(const QString& table);
    // countStep with an optional old-name check at a 0-based position.
    void countStep(const QString& table, int checkPosition = -1, const QString& oldName = {},
                   const QString& warning = {});
    void createIndexes(const QString& table, const QStringList& columns);
    // Gives a column of an older table the default the schema declares for it.
    void defaultStep(const QString& table, const QString& column, const QString& value);

    db::Connection& m_connection;
    std::function<void()> m_warehouseLoader;
    std::unique_ptr<db::Transaction> m_lock;
    bool m_dryRun = false;
    Result m_result = Result::Completed;
    QStringList m_executed;
    QStringList m_warnings;
};

// Convenience for start-up: runs the upgrade with the given warehouse loader and appends its
// warnings to *warnings (also when it throws), for the caller to show.
CSchemaUpgrade::Result UpgradeDatabase(db::Connection& connection,
                                       std::function<void()> warehouseLoader = {},
                                       QStringList* warnings = nullptr);
