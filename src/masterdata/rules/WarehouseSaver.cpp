/*
 * Turns a database table into a text grid and writes the edited grid back, and keeps the warehouse
 * data that depends on other tables in step. The grid functions share one column rule: column 0 is
 * a running number and field i stands in column i + 1, so the key is in column 1. A fill records
 * the fetched rows in the caller's CFilledRecords, which the later save needs for its comparison.
 * Deleting a warehouse and listing its products each run inside one SaveTransaction, so their
 * several writes belong together.
 */
#include "WarehouseSaver.h"

#include "core/Rights.h"
#include "core/UserRights.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"
#include "posting/TextRules.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// A row shorter than the table has fields reads as empty text in its absent columns.
QString cell(const QStringList& row, int column)
{
    return column < row.size() ? row[column] : QString();
}

QString keyText(db::Recordset& rs)
{
    return fieldtext::FieldText(rs, 0).trimmed();
}

} // namespace

CTableGridLayout TableGridLayout(const db::Recordset& rs)
{
    CTableGridLayout layout;
    layout.titles.append(u"序号"_s);
    layout.widths.append(40);
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const db::FieldInfo& field = rs.fieldInfo(i);
        layout.titles.append(field.name);
        // Width follows the wider of field and title, capped at 15: size 4 under an 8-byte title
        // gives 80, size 50 gives 150.
        const int size = qMax(field.definedSize, text::gbkLength(field.name));
        layout.widths.append(qMin(size, 15) * 10);
    }
    return layout;
}

GridRows TableGridRows(db::Recordset& rs, CFilledRecords* filled)
{
    // Records of an earlier fill must go first, or the save would compare against rows no longer
    // in the grid.
    if (filled)
        filled->Clear();
    GridRows rows;
    int number = 0;
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        QStringList row{QString::number(++number)};
        for (int i = 0; i < rs.fieldCount(); ++i)
            row.append(fieldtext::FieldText(rs, i));
        if (filled)
            filled->Remember(rs);
        rows.append(row);
    }
    return rows;
}

bool SaveTableGridRows(const CPostingContext& context, const db::BoundStatement& statement,
                       GridRows& rows, CFilledRecords& filled, CReport& report, bool trim)
{
    QVector<db::FieldInfo> fields;
    {
        // Opened only for the field descriptions; the block ends the recordset before the
        // write-back starts.
        db::Recordset shape(context.Db(), statement.sql, statement.values);
        for (int i = 0; i < shape.fieldCount(); ++i)
            fields.append(shape.fieldInfo(i));
    }
    for (const QStringList& row : rows) {
        // Starts at 2 because columns 0 and 1 hold the row number and the key; grid column 2 is
        // therefore fields[1].
        for (int c = 2; c <= fields.size(); ++c) {
            const db::FieldInfo& field = fields[c - 1];
            // Measured in the form that will be stored: with trim set, surrounding blanks do not
            // count towards the length.
            const QString text = trim ? cell(row, c).trimmed() : cell(row, c);
            if (textrules::Excess(field, text) > 0) {
                report.Refuse(text + u"\r\n\r\n "_s + field.name +
                              u"字段太长了!最多%1个字符。"_s.arg(field.definedSize));
                return false;
            }
        }
    }

    CWriteBackOptions options;
    options.trim = trim;
    return WriteBackGrid(context.Db(), CBooks::Untouched, statement, options, rows, filled, report);
}

bool DeleteWarehouse(db::Connection& connection, const QString& key)
{
    const QString wanted = key.trimmed();
    if (wanted.isEmpty())
        return false;
    return SaveTransaction(connection, CBooks::Untouched, [&] {
        db::Recordset rs(connection, u"SELECT * FROM 仓库"_s);
        int index = -1;
        for (; !rs.isEOF(); rs.moveNext()) {
            if (keyText(rs) == wanted) {
                // The position must be taken before the delete, since the rights below are
                // adjusted by the row's old place.
                index = rs.position();
                break;
            }
        }
        if (index < 0)
            return false;
        rs.deleteCurrent();
        rs.close();

        // Rights follow the row order of 仓库: keep every operator on the same warehouses.
        db::Recordset users(connection, u"SELECT * FROM 用户密码"_s);
        for (; !users.isEOF(); users.moveNext()) {
            const int rights = users.value(u"权限"_s).toInt();
            const int moved = RightsAfterWarehouseDeleted(rights, index);
            // Operators whose rights come out the same are not written.
            if (moved != rights) {
                users.setValue(u"权限"_s, moved);
                users.update();
            }
        }
        users.close();
        return true;
    });
}

int FillWarehouseProducts(db::Connection& connection, const QString& code, const QString& name)
{
    return SaveTransaction(connection, CBooks::Untouched, [&] {
        // Any warehouse's row counts: a product is listed in one warehouse only.
        QSet<qlonglong> listed;
        {
            db::Recordset existing(connection, u"SELECT 产品编码 FROM 产品仓库分布"_s);
            for (; !existing.isEOF(); existing.moveNext())
                listed.insert(existing.value(0).toLongLong());
        }
        db::Recordset products(connection, u"SELECT * FROM 产品 Where 仓库代号=?"_s, {code});
        // The condition matches no row: this recordset serves only to append.
        db::Recordset added(connection, u"SELECT * FROM 产品仓库分布 WHERE 1=0"_s);
        int count = 0;
        for (; !products.isEOF(); products.moveNext()) {
            const QString product = fieldtext::FieldText(products, u"产品编码"_s);
            if (listed.contains(product.toLongLong()))
                continue;
            // Remembered at once, so a code met twice is added once: with 3 listed and products 3,
            // 5, 5, one row is added and 1 returned.
            listed.insert(product.toLongLong());
            added.addNew();
            fieldtext::PutFieldText(added, u"产品编码"_s, product, nullptr);
            fieldtext::PutFieldText(added, u"产品名称"_s,
                                    fieldtext::FieldText(products, u"产品名称"_s), nullptr);
            fieldtext::PutFieldText(added, u"产品规格"_s,
                                    fieldtext::FieldText(products, u"规格型号"_s), nullptr);
            fieldtext::PutFieldText(added, u"仓库代号"_s, code, nullptr);
            fieldtext::PutFieldText(added, u"仓库名称"_s, name, nullptr);
            fieldtext::PutFieldText(added, u"产品数量"_s, u"0"_s, nullptr);
            added.update();
            ++count;
        }
        added.close();
        products.close();
        return count;
    });
}

// hideZero wins when both flags are set, and it drops negative quantities too; those appear only
// in the unfiltered list.
db::BoundStatement WarehouseStockQuery(const QString& code, bool hideZero, bool onlyZero)
{
    const QString base = u"SELECT * FROM 产品仓库分布 WHERE 仓库代号=?"_s;
    if (hideZero)
        return {base + u" AND 产品数量>0"_s, {code}};
    if (onlyZero)
        return {base + u" AND 产品数量=0"_s, {code}};
    return {base + u' ', {code}};
}
