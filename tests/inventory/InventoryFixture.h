#pragma once

#include "PostingFixture.h"
#include "TestRows.h"

#include <QMap>
#include <QVariant>

// A shop database with products and movements written the way the program writes them, for the
// stock list's rules.
class InventoryFixture : public PostingFixture
{
protected:
    using Columns = QMap<QString, QVariant>;

    double number(const QString& table, const QString& column, const QString& where)
    {
        return scalar(u"SELECT %1 FROM %2 WHERE %3"_s.arg(column, table, where)).toDouble();
    }

    double productValue(qint64 product, const QString& column)
    {
        return number(u"产品"_s, column, u"产品编码=%1"_s.arg(product));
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
