#pragma once

#include "FieldInfo.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

namespace db {

class Backend;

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

// Translates statements written in the old Jet dialect into the backend's: #date# literals become
// canonical date literals, digit-leading and bracketed names are quoted, Jet column types become
// the engine's, and a SELECT on one table is ordered by the table's insertion key (as tie-breaker
// after an ORDER BY). withKey asks for the key as the first column of an updatable SELECT.
class JetTranslator
{
public:
    explicit JetTranslator(Backend& backend) : m_backend(backend) {}
    TranslatedStatement translate(const QString& jetSql, bool withKey = false) const;

    // Jet column type ("int", "char(10)", "int IDENTITY(1,1)") -> type class; false when unknown.
    static bool jetColumnType(const QString& typeText, FieldType& type, int& size, bool& autoKey);

private:
    TranslatedStatement translateTokens(const QString& jetSql, bool withKey) const;

    Backend& m_backend;
};

// A date literal of the old dialect ("2008-1-5", "2008/1/5 23:59") as canonical text; throws
// DbError when it is not a date.
QString canonicalDateLiteral(const QString& literal);
// The moment a date literal's text stands for, as a bound date value; throws DbError when the
// text is no date.
QDateTime dateLiteralValue(const QString& literal);

} // namespace db
