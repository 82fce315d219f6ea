#pragma once

#include "platform/db/BoundStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Value.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// Rows the tests add and read back, on any connection: one builder for each kind of row the
// tests make again and again; a test passes the columns its case needs.

using TestColumns = QMap<QString, QVariant>;

// The row added to a table from column = value pairs, as the program's recordsets write it.
inline db::Recordset addedRow(db::Connection& connection, const QString& table,
                              const TestColumns& columns)
{
    using namespace Qt::StringLiterals;
    db::Recordset rs(connection, u"SELECT * FROM %1 WHERE 1=0"_s.arg(table));
    rs.addNew();
    for (auto it = columns.begin(); it != columns.end(); ++it)
        rs.setValue(it.key(), it.value());
    rs.update();
    return rs;
}

// Adds a row; returns its key column (0 without one).
inline qint64 addRow(db::Connection& connection, const QString& table, const QString& key,
                     const TestColumns& columns)
{
    const db::Recordset rs = addedRow(connection, table, columns);
    return key.isEmpty() ? 0 : rs.value(key).toLongLong();
}

// The same for a table whose first column is its key.
inline qint64 addRow(db::Connection& connection, const QString& table, const TestColumns& columns)
{
    return addedRow(connection, table, columns).value(0).toLongLong();
}

// Inserts a row with the values given, a table's own key included (which a recordset leaves to
// the database).
inline void insertRow(db::Connection& connection, const QString& table, const TestColumns& columns)
{
    using namespace Qt::StringLiterals;
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << u"?"_s;
    connection.execute(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.keys().join(u", "_s),
                                                                marks.join(u", "_s)),
                       columns.values());
}

// A product (产品) from column = value pairs; returns its code.
inline qint64 addProduct(db::Connection& connection, const TestColumns& columns)
{
    using namespace Qt::StringLiterals;
    return addRow(connection, u"产品"_s, u"产品编码"_s, columns);
}

// A material (产品类别 材料, in 米) under its own code, of that supplier and warehouse, all its
// stock in the warehouse.
inline void addMaterial(db::Connection& connection, int code, const QString& name, double stock,
                        double price, const QString& supplier, const QString& warehouse,
                        const TestColumns& more = {})
{
    using namespace Qt::StringLiterals;
    TestColumns columns{{u"产品编码"_s, code},   {u"产品类别"_s, u"材料"_s},
                        {u"产品名称"_s, name},   {u"单位"_s, u"米"_s},
                        {u"最后进价"_s, price},  {u"库存数"_s, stock},
                        {u"门店数"_s, 0},        {u"仓库数"_s, stock},
                        {u"供应商"_s, supplier}, {u"仓库代号"_s, warehouse}};
    columns.insert(more);
    insertRow(connection, u"产品"_s, columns);
}

// A product named so, of 仓库一家具 in warehouse 001 unless the columns say otherwise.
inline qint64 addProduct(db::Connection& connection, const QString& name, TestColumns columns = {})
{
    using namespace Qt::StringLiterals;
    columns.insert(u"产品名称"_s, name);
    if (!columns.contains(u"产品类别"_s))
        columns.insert(u"产品类别"_s, u"仓库一家具"_s);
    if (!columns.contains(u"仓库代号"_s))
        columns.insert(u"仓库代号"_s, u"001"_s);
    return addProduct(connection, columns);
}

// A row of 出入库明细 as a document writes it (出入库单编码 0), the columns a case gives put over
// it; returns its 序号.
inline qint64 addMovement(db::Connection& connection, qint64 product, const QString& date,
                          double qty, const QString& direction, const TestColumns& columns = {})
{
    using namespace Qt::StringLiterals;
    TestColumns all{{u"产品编码"_s, product},
                    {u"日期"_s, date},
                    {u"数量"_s, qty},
                    {u"出入库"_s, direction},
                    {u"出入库单编码"_s, 0}};
    all.insert(columns);
    return addRow(connection, u"出入库明细"_s, u"序号"_s, all);
}

// The first value of a statement's first row (values bound to its "?" marks); null without a
// row.
inline QVariant scalarOf(db::Connection& connection, const QString& sql,
                         const QVariantList& values = {})
{
    db::Recordset rs(connection, sql, values);
    return rs.isEOF() ? QVariant() : rs.value(0);
}

// The rows of a table, or of those rows the condition picks.
inline int countOf(db::Connection& connection, const QString& table, const QString& where = {})
{
    using namespace Qt::StringLiterals;
    return scalarOf(connection, u"SELECT COUNT(*) FROM "_s + table +
                                    (where.isEmpty() ? QString() : u" WHERE "_s + where))
        .toInt();
}

// The rows a statement gives.
inline int rowCountOf(db::Connection& connection, const db::BoundStatement& sql)
{
    db::Recordset rs(connection, sql.sql, sql.values);
    return rs.recordCount();
}

// A value as the tables of cases write it: dates canonical, numbers shortest, NULL as "NULL".
inline QString shownValue(const QVariant& v)
{
    using namespace Qt::StringLiterals;
    if (!v.isValid() || v.isNull())
        return u"NULL"_s;
    if (v.typeId() == QMetaType::QDateTime)
        return db::canonicalDateTime(v.toDateTime());
    if (v.typeId() == QMetaType::Double)
        return db::formatNumber(v.toDouble());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? u"True"_s : u"False"_s;
    return v.toString();
}

// The rows of a query, fields joined by "|", rows by ";"; the first row names the fields when
// withNames.
inline QString queryRows(db::Connection& c, const QString& sql, bool withNames = false)
{
    db::Recordset rs(c, sql);
    QStringList rows;
    if (withNames) {
        QStringList names;
        for (int i = 0; i < rs.fieldCount(); ++i)
            names << rs.fieldInfo(i).name;
        rows << names.join(u'|');
    }
    for (; !rs.isEOF(); rs.moveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.fieldCount(); ++i)
            fields << shownValue(rs.value(i));
        rows << fields.join(u'|');
    }
    return rows.join(u';');
}
