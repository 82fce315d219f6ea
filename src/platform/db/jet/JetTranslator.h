#pragma once

#include "platform/db/FieldInfo.h"
#include "platform/db/jet/JetDateLiterals.h"
#include "platform/db/Statement.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <vector>

namespace db {

class Backend;
struct JetParsedStatement;

// Translates statements written in the old Jet dialect into the backend's: #date# literals become
// canonical date literals, digit-leading and bracketed names are quoted, Jet column types become
// the engine's, and a SELECT on one table is ordered by the table's insertion key (as tie-breaker
// after an ORDER BY). withKey asks for the key as the first column of an updatable SELECT.
class JetTranslator
{
public:
    // Who wrote a statement: an operator's statements (the query tool's) are held to the old
    // engine's bounds; the program's own (its generated IN lists among them) are not. Both are
    // read with the old engine's precedence.
    enum class Author { Program, Operator };

    explicit JetTranslator(Backend& backend) : m_backend(backend) {}
    TranslatedStatement translate(const QString& jetSql, bool withKey = false,
                                  Author author = Author::Program) const;
    // The checks translate() reads from a statement's tokens alone (the password table, more
    // than one statement, a refusal), without a translation.
    static TranslatedStatement checksOf(const QString& jetSql);
    // The work the last translate() of this thread did (see JetWork): what tests of the
    // translation's growth compare, as a busy machine cannot move it.
    static qint64 lastWork();
    // Tests only: the functions their server adds as stand-ins (a nap for a heavy statement, a
    // reading of the session's settings) that an operator's statement may call beside the
    // dialect's, by their names in small letters. The program names none.
    static void allowTestFunctions(const QStringList& names);

    // Jet column type ("int", "char(10)", "int IDENTITY(1,1)") -> type class; false when unknown.
    static bool jetColumnType(const QString& typeText, FieldType& type, int& size, bool& autoKey);

private:
    TranslatedStatement translateTokens(const QString& jetSql, bool withKey,
                                        Author author = Author::Program) const;
    TranslatedStatement translateParsed(JetParsedStatement statement, bool withKey,
                                        bool byOperator = false) const;

    Backend& m_backend;
};

// The value columns of a crosstab whose columns are the values its PIVOT expression takes, as
// the caller reads them (st.pivotValuesSql, in ascending order): each value heads a column of its
// own, as many and as long as the old engine's columns, and the first one past them is refused
// (DbError) as it comes, before the rest are read. Runs no query: the statement and the values
// read decide the columns.
class CrosstabColumns
{
public:
    // A value read: a Null (the groups without one), a number or a text; a binary value heads
    // no column.
    void add(const QVariant& value);
    // A date read: its value and the text that heads its column (read beside it).
    void add(const QVariant& value, const QVariant& heading);
    // st.sql complete, with a column for each value added in its order, and their types.
    void complete(const Backend& backend, TranslatedStatement& st) const;

private:
    void keep(const QString& literal, const QString& name);

    QStringList m_literals; // as the statement writes them
    QStringList m_names;    // as the columns are called
};

// A crosstab completed from every value of its PIVOT expression at once (a date's given as the
// pair {value, heading}), as CrosstabColumns does.
void CompleteCrosstab(const Backend& backend, TranslatedStatement& st, const QVariantList& values);


} // namespace db
