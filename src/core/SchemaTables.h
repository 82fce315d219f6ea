#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace db {
class Connection;
}

// One column as the schema statements write it: a name and a Jet type word
// ("int IDENTITY(1,1)", "int", "long", "double", "float", "char(10)", "datetime", "image").
struct CSchemaColumn
{
    QString name;
    QString type;
};

// A table with its columns in table order.
struct CSchemaTable
{
    QString name;
    QVector<CSchemaColumn> columns;
};

// A column that a count step appends when the table had at most `threshold` columns before
// that table's additions.
struct CSchemaAddition
{
    QString name;
    QString type;
    int threshold = 0;
};

// The tables that come with the delivered database (the upgrade never creates them), with the
// columns they have before the upgrade's additions. A new database gets exactly these.
const QVector<CSchemaTable>& ShippedTables();
const CSchemaTable* FindShippedTable(const QString& name);

// The names of every table of the program's schema (the shipped ones and those the upgrade
// creates): kSchemaTableCount of them.
QStringList ProgramTableNames();

// Creates every shipped table that is missing: one CREATE TABLE per table in its own
// transaction (the ledger's balance row with it). Returns the number of tables created.
int CreateShippedTables(db::Connection& connection);

// The statement that creates `table` with all its columns at once.
QString CreateTableStatement(const CSchemaTable& table);

// The column list of a table that the upgrade creates when it is missing.
const CSchemaTable& CreatedTable(const QString& name);

// The count-step additions of a table, in the order they are appended.
const QVector<CSchemaAddition>& TableAdditions(const QString& name);

// An index the schema keeps on a column that statements filter or join on.
struct CSchemaIndex
{
    QString name;
    QString table;
    QString column;
};
const QVector<CSchemaIndex>& SchemaIndexes();
// The statements that create the indexes on those of `columns` that the schema indexes.
QStringList IndexStatements(const QString& table, const QStringList& columns);

// The number of tables of a complete database.
constexpr int kSchemaTableCount = 30;
