#pragma once

#include "FieldInfo.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

namespace db {

struct Token
{
    enum class Kind {
        Space,
        Word,       // keyword, function or plain name (also digit-leading names such as 1日)
        Identifier, // a name written [like this] or "like this"
        Number,
        String, // text is the value, quotes undone
        Date,   // text between the # signs
        Punct,
    };
    Kind kind;
    QString text;
    // Where the tokenizer read it in the statement's text: its characters [from, to), quotes and
    // brackets included; -1 for a token the program adds (a parenthesis of the old precedence).
    int from = -1;
    int to = -1;
};

// Splits a statement of the old dialect into tokens; throws DbError on an unterminated string,
// bracket or date literal.
std::vector<Token> tokenize(const QString& sql);

// What the translator learned about a statement while translating it.
struct TranslatedStatement
{
    enum class Kind { Select, Insert, Update, Delete, CreateTable, AlterTable, OtherDdl, Other };
    Kind kind = Kind::Other;
    QString sql;
    QString table;          // the one table of a SELECT, the target of DDL and DML
    bool updatable = false; // "SELECT * FROM <table> ...": the insertion key is column 0
    // Declared type of each item of the select list that computes a value whose type the
    // translator knows ("DATETIME" for Max of a date column or DateAdd(...), "INTEGER" for
    // Count, "DOUBLE" for Sum); empty where the engine's type stands.
    QStringList columnTypes;
    // INSERT/UPDATE: the values bound to a "?" that is the whole value written into a column,
    // by the mark's position among the statement's marks. The connection converts such a value by
    // its column before binding it (as an assignment to a recordset field does), so the statement
    // passes it to the engine as it is.
    QHash<int, FieldInfo> boundFields;

    // What the query tool checks of an operator's statement, read on the translator's one pass
    // over its tokens: it names the table 用户密码 (as a name, a bracketed name or inside a text),
    // it is a SELECT ... INTO (which makes a table), a second statement follows a ";", it is a
    // crosstab (TRANSFORM ... PIVOT ...; kind is Select).
    bool namesPasswordTable = false;
    bool selectsInto = false;
    // SELECT ... INTO t: the table its rows make (sql is then the query without INTO; running it
    // through Connection::execute makes the table and writes the rows).
    QString intoTable;
    bool holdsMoreThanOneStatement = false;
    bool crosstab = false;
    // Why an operator's statement is refused although the engines would run it (CAST, which
    // converts otherwise than the old dialect's functions); empty when it is not. The program's
    // own statements never write it.
    QString refusal;
    // A crosstab whose columns are the values its PIVOT expression takes: the statement (in the
    // engine's dialect) that reads them, in ascending order; sql is complete only once they are
    // read (Backend::translated reads them, and never keeps such a translation).
    QString pivotValuesSql;
    // A crosstab's statement around its value columns: the head (SELECT and the row headings),
    // a cell's text before and after the PIVOT value, the tail (FROM ... ORDER BY).
    QStringList crosstabParts;
    // The longest text the statement may be completed to: its translation's bound.
    qsizetype outputBound = 0;
    bool isDdl() const
    {
        return kind == Kind::CreateTable || kind == Kind::AlterTable || kind == Kind::OtherDdl;
    }

    // CREATE TABLE: the columns, the table's own constraints; ALTER TABLE ... ADD: the column.
    QVector<ColumnDefinition> columns;
    QStringList tableConstraints;
    bool ifNotExists = false;
    // ALTER TABLE ... ADD an automatic key where the engine cannot: the connection rebuilds the
    // table with the column added.
    bool addsAutoKey = false;
    QString newColumn;
    // ALTER TABLE ... ALTER [COLUMN] c SET DEFAULT v: the column and the default as the engine
    // writes it (an engine that cannot change a default in place rebuilds the table).
    QString alteredColumn;
    QString columnDefault;
    // "CREATE TABLE t" without columns (the old DDL added every column afterwards).
    bool createsEmptyTable = false;
};

} // namespace db
