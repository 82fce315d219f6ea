#pragma once

#include "AddRow.h"
#include "PostingFixture.h"

#include <QMap>
#include <QVariant>

// A shop database with products and movements written the way the program writes them, for the
// stock list's rules.
class InventoryFixture : public PostingFixture
{
protected:
    using Columns = QMap<QString, QVariant>;

    qint64 addRow(const QString& table, const QString& key, const Columns& columns)
    {
        return ::addRow(conn(), table, key, columns);
    }

    qint64 addProduct(const QString& name, Columns columns = {})
    {
        columns.insert(u"产品名称"_s, name);
        if (!columns.contains(u"产品类别"_s))
            columns.insert(u"产品类别"_s, u"仓库一家具"_s);
        if (!columns.contains(u"仓库代号"_s))
            columns.insert(u"仓库代号"_s, u"001"_s);
        return addRow(u"产品"_s, u"产品编码"_s, columns);
    }

    qint64 addMovement(qint64 product, const QString& date, double qty, const QString& direction,
                       Columns columns = {})
    {
        columns.insert(u"产品编码"_s, product);
        columns.insert(u"日期"_s, date);
        columns.insert(u"数量"_s, qty);
        columns.insert(u"出入库"_s, direction);
        if (!columns.contains(u"出入库单编码"_s))
            columns.insert(u"出入库单编码"_s, 0);
        return addRow(u"出入库明细"_s, u"序号"_s, columns);
    }

    QVariant value(const QString& sql)
    {
        db::Recordset rs(conn(), sql);
        return rs.isEOF() ? QVariant() : rs.value(0);
    }

    double number(const QString& table, const QString& column, const QString& where)
    {
        return value(u"SELECT %1 FROM %2 WHERE %3"_s.arg(column, table, where)).toDouble();
    }

    double productValue(qint64 product, const QString& column)
    {
        return number(u"产品"_s, column, u"产品编码=%1"_s.arg(product));
    }

    int count(const QString& table, const QString& where = u"1=1"_s)
    {
        return value(u"SELECT COUNT(*) FROM %1 WHERE %2"_s.arg(table, where)).toInt();
    }

    // Rows of a query as texts joined by "|", one string per row.
    QStringList rows(const QString& sql)
    {
        QStringList out;
        db::Recordset rs(conn(), sql);
        for (; !rs.isEOF(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i)
                cells << rs.value(i).toString().trimmed();
            out << cells.join(u'|');
        }
        return out;
    }
};
