/*
 * Answers SQL function calls from SQLite in Jet's manner, where a test gives -1 for true and 0 for
 * false. The smaller functions look at an argument's storage class and set a result straight on
 * the context. A value to be stored takes a longer path: valueArg makes it a QVariant,
 * convertForField fits it to the column, and resultValue hands it back to SQLite.
 */
#include "platform/db/jet/SqliteFunctionSupport.h"

#include "platform/db/DbError.h"
#include "platform/db/Value.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <utility>

using namespace Qt::StringLiterals;

namespace db::jetsql {

// A first argument that is not Null goes back with its type unchanged. argv[0] is read before argc
// is looked at, so a call needs at least one argument.
void nzFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC); // a Null read as text, as a query shows it
}

void isNullFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_int(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? -1 : 0);
}

// Switch(condition, value, ...): the value of the first true condition, Null when none is.
void switchFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc == 0 || argc % 2 != 0)
        return resultError(ctx, u"Switch：参数必须是成对的条件和值。"_s);
    // With four arguments, 0 and 2 are tested and 1 or 3 is returned. SQLite has evaluated every
    // argument before the call, so an error in an unpicked value still fails the statement.
    for (int i = 0; i < argc; i += 2) {
        if (truthOf(argv[i]))
            return sqlite3_result_value(ctx, argv[i + 1]);
    }
    sqlite3_result_null(ctx);
}

// Choose(index, value1, ...): the index-th value (the index rounded), Null beyond them.
void chooseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 2)
        return resultError(ctx, u"Choose：缺少参数。"_s);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const std::optional<double> v = numberArg(ctx, argv[0], "Choose");
    if (!v)
        return;
    // Under the default rounding mode halves go to the even neighbour: 2.5 picks the second value,
    // and 0.5 becomes 0, which gives Null.
    const double index = std::nearbyint(*v);
    // argc counts the index too, so three arguments allow 1 and 2. Comparing as double before the
    // cast keeps a huge index or a NaN from reaching int.
    if (index >= 1 && index < argc)
        return sqlite3_result_value(ctx, argv[int(index)]);
    sqlite3_result_null(ctx);
}

void isNumericFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    bool numeric = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        numeric = true;
        break;
    case SQLITE_TEXT:
        numeric = numberOfText(textArg(argv[0])).has_value();
        break;
    default:
        break;
    }
    sqlite3_result_int(ctx, numeric ? -1 : 0);
}

void isDateFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Only text can be a date here; numbers, blobs and Null answer 0 without being parsed.
    const bool date =
        sqlite3_value_type(argv[0]) == SQLITE_TEXT && jetDateText(textArg(argv[0])).has_value();
    sqlite3_result_int(ctx, date ? -1 : 0);
}

QVariant valueArg(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_BLOB:
        // QByteArray copies the bytes, so the variant does not depend on memory SQLite owns.
        return QVariant(
            QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        return QVariant(textArg(v));
    }
}

void resultValue(sqlite3_context* ctx, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        // A Bool goes out as 1, unlike the -1 that the test functions above return.
        sqlite3_result_int(ctx, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        sqlite3_result_int64(ctx, v.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_result_double(ctx, v.toDouble());
        break;
    case QMetaType::QDateTime:
        resultText(ctx, canonicalDateTime(v.toDateTime()));
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, since bytes is destroyed at the end of
        // this case.
        sqlite3_result_blob64(ctx, bytes.constData(), sqlite3_uint64(bytes.size()),
                              SQLITE_TRANSIENT);
        break;
    }
    default:
        resultText(ctx, v.toString());
        break;
    }
}

// mv_store(value, type, size, column): the value a statement writes into a column, converted as
// an assignment to a recordset field converts it; a value the column cannot hold is an error.
void storeFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    FieldInfo field;
    field.type = FieldType(sqlite3_value_int(argv[1]));
    field.definedSize = sqlite3_value_int(argv[2]);
    field.name = textArg(argv[3]);
    try {
        resultValue(ctx, convertForField(field, valueArg(argv[0])));
    } catch (const DbError& e) {
        // The exception becomes an SQL error here, because it must not unwind through the SQLite C
        // frames that made the call.
        resultError(ctx, e.description());
    }
}

} // namespace db::jetsql
