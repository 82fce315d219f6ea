#include "Connection.h"

#include "Backend.h"
#include "DbError.h"
#include "Recordset.h"

using namespace Qt::StringLiterals;

namespace db {

namespace {

// Whether value can be stored in a column of type as it is (a text column takes any value as
// its text).
bool fitsColumn(const QVariant& value, FieldType type)
{
    if (value.isNull())
        return true;
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Boolean:
        return value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QDateTime &&
               value.typeId() != QMetaType::QDate && value.typeId() != QMetaType::QByteArray;
    case FieldType::Date:
        return value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate;
    case FieldType::Binary:
        return value.typeId() == QMetaType::QByteArray;
    case FieldType::FixedText:
    case FieldType::Text:
        return value.typeId() != QMetaType::QByteArray;
    }
    return false;
}

} // namespace

// SELECT ... INTO t, as the old engine ran it on either engine: a new table t of the query's
// columns, each of the type the query gives it (a column of rows of several types a text), and
// the query's rows written into it in their order, in one transaction. Returns the rows written.
int Connection::makeTable(const TranslatedStatement& st)
{
    if (const QString refusal = ReservedTableRefusal(st.intoTable); !refusal.isEmpty())
        throw DbError(refusal);
    Connection& connection = *this;
    Transaction guard(connection);
    TranslatedStatement query = st;
    query.intoTable.clear();
    Recordset rows;
    rows.openTranslated(connection, query, QString());
    QVector<ColumnDefinition> columns;
    QStringList names, marks;
    for (int i = 0; i < rows.fieldCount(); ++i) {
        const FieldInfo& field = rows.fieldInfo(i);
        ColumnDefinition column;
        column.name = field.name;
        column.type = field.type;
        column.size = field.definedSize;
        columns << column;
        names << u'[' + field.name + u']';
        marks << u"?"_s;
    }
    for (rows.moveFirst(); !rows.isEOF(); rows.moveNext()) {
        for (int i = 0; i < columns.size(); ++i) {
            if (!fitsColumn(rows.value(i), columns[i].type)) {
                columns[i].type = FieldType::Text;
                columns[i].size = 0;
            }
        }
    }
    Backend& backend = connection.backend();
    backend.createTable(st.intoTable, columns);
    backend.schemaChanged();
    const QString insert = u"INSERT INTO ["_s + st.intoTable + u"] ("_s + names.join(u", "_s) +
                           u") VALUES ("_s + marks.join(u", "_s) + u')';
    int written = 0;
    for (rows.moveFirst(); !rows.isEOF(); rows.moveNext()) {
        QVariantList values;
        for (int i = 0; i < columns.size(); ++i)
            values << rows.value(i);
        written += connection.execute(insert, values);
    }
    guard.commit();
    return written;
}

} // namespace db
