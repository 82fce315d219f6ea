/*
 * Turns recordsets into grid texts and back, and carries out the warehouse operations behind the
 * dialogs: deleting a warehouse, choosing the current one and listing its products. Grid column 0
 * is a row number, so grid column c stands for field c - 1, and field 0 is the table's key.
 * Operations that change tables commit as their last database step, so an early return leaves
 * without a commit. Choosing the current warehouse works on a text file and the application object
 * instead, and writes the file first.
 */
#include "WarehouseSaver.h"

#include "core/MervantaApp.h"
#include "core/StartupNames.h"
#include "core/UserRights.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "platform/ui/MessageBox.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Gives an empty text for a column beyond the end of the row, so short rows can be read like full
// ones.
QString cell(const QStringList& row, int column)
{
    return column < row.size() ? row[column] : QString();
}

// Relies on the key being the first field of the selected table, whatever its name.
QString keyText(db::Recordset& rs)
{
    return theApp.GetFieldText(rs, rs.fieldInfo(0).name).trimmed();
}

bool isText(db::FieldType type)
{
    return type == db::FieldType::FixedText || type == db::FieldType::Text;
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
        // The title can be wider than the data. A field of size 4 whose title takes 8 bytes gets 8
        // x 10 = 80, while a field of size 50 is held at 15 x 10 = 150.
        const int size = qMax(field.definedSize, text::gbkLength(field.name));
        layout.widths.append(qMin(size, 15) * 10);
    }
    return layout;
}

// Numbers the records from 1 in reading order and puts that number before the fields, which gives
// the columns of TableGridLayout.
GridRows TableGridRows(db::Recordset& rs)
{
    GridRows rows;
    int number = 0;
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        QStringList row{QString::number(++number)};
        for (int i = 0; i < rs.fieldCount(); ++i)
            row.append(theApp.GetFieldText(rs, rs.fieldInfo(i).name));
        rows.append(row);
    }
    return rows;
}

// Works in two passes over the rows: the first only checks text lengths, the second updates or
// adds records. New keys are collected on the way and put into `rows` at the very end.
bool SaveTableGridRows(db::Connection& connection, const QString& statement, GridRows& rows,
                       bool trim)
{
    db::Transaction transaction(connection);
    db::Recordset rs(connection, statement);
    const int n = rs.fieldCount();

    for (const QStringList& row : rows) {
        // Starts at 2 because column 0 is the row number and column 1 the key, neither of which is
        // written. With 4 fields, columns 2 to 4 go to fields 1 to 3.
        for (int c = 2; c <= n; ++c) {
            const db::FieldInfo& field = rs.fieldInfo(c - 1);
            const QString text = trim ? cell(row, c).trimmed() : cell(row, c);
            // Only text fields with a known size are checked. The length counts QString
            // characters, so a Chinese character of the basic range counts as one.
            if (isText(field.type) && field.definedSize > 0 && text.size() > field.definedSize) {
                ui::MessageBox::info(nullptr,
                                     text + u"\r\n\r\n "_s + field.name +
                                         u"字段太长了!最多%1个字符。"_s.arg(field.definedSize));
                return false;
            }
        }
    }

    // Maps each key to its record position so that a grid row can be matched without searching the
    // table again. If a key occurs twice, the first record keeps it.
    QHash<QString, int> positions;
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        const QString key = keyText(rs);
        if (!key.isEmpty() && !positions.contains(key))
            positions.insert(key, rs.position());
    }
    QVector<QPair<int, QString>> newKeys;
    for (int r = 0; r < rows.size(); ++r) {
        const QString key = cell(rows[r], 1).trimmed();
        // An empty key and a key that is not among the statement's records both lead to a new
        // record.
        const auto found = key.isEmpty() ? positions.constEnd() : positions.constFind(key);
        const bool added = found == positions.constEnd();
        if (added)
            rs.addNew();
        else
            rs.moveTo(found.value());
        for (int c = 2; c <= n; ++c) {
            const QString text = trim ? cell(rows[r], c).trimmed() : cell(rows[r], c);
            theApp.PutFieldText(rs, rs.fieldInfo(c - 1).name, text);
        }
        rs.update();
        if (added) {
            // The key is read only after update(), when the new record has been stored and its
            // automatic key exists.
            const QString newKey = keyText(rs);
            positions.insert(newKey, rs.position());
            newKeys.append({r, newKey});
        }
    }
    rs.close();
    transaction.commit();
    // The caller's rows change only after the commit. If something fails before that, new rows
    // still have no key and the next attempt adds them again.
    for (const auto& [r, key] : newKeys) {
        while (rows[r].size() < 2)
            rows[r].append(QString());
        rows[r][1] = key;
    }
    return true;
}

// Finds the warehouse by key, deletes it and adjusts the operators' rights under one commit, so
// the table and the rights change together. A blank or unknown key returns false before anything
// is changed.
bool DeleteWarehouse(db::Connection& connection, const QString& key)
{
    const QString wanted = key.trimmed();
    if (wanted.isEmpty())
        return false;
    db::Transaction transaction(connection);
    db::Recordset rs(connection, u"SELECT * FROM 仓库"_s);
    int index = -1;
    for (; !rs.isEOF(); rs.moveNext()) {
        if (keyText(rs) == wanted) {
            // The record's position is needed as well as the record itself, because the rights are
            // tied to the row order and must be shifted from this place on.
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
        // Only operators whose rights really change are written back.
        if (moved != rights) {
            users.setValue(u"权限"_s, moved);
            users.update();
        }
    }
    users.close();
    transaction.commit();
    return true;
}

// Checks the permission, writes the file and then sets the running program's fields. The position
// in the loaded name list is also the index into `allowed`, so both must follow the same order.
QString SetCurrentWarehouse(const QString& name, const std::array<bool, 8>& allowed,
                            const CWarehouseRules& rules)
{
    if (!name.isEmpty()) {
        bool permitted = false;
        for (int i = 0; i < g_nWarehouseCount && i < MAX_WAREHOUSES; ++i) {
            // Rights hold eight warehouses; one further down is never permitted.
            if (g_strWarehouseNames[i] == name && i < RIGHT_WAREHOUSE_SLOTS && allowed[i]) {
                permitted = true;
                break;
            }
        }
        if (!permitted)
            return u"无权设置“"_s + name + u"”为当前仓库！"_s;
    }
    const QString code = theApp.GetWarehouseCode(name);
    const QString path = theApp.m_strAppFolder + u"当前仓库.txt"_s;
    // The order is fixed, one value per line: code, name, then the four rules as numbers.
    const QStringList lines = {code,
                               name,
                               QString::number(rules.stockInAddsStock),
                               QString::number(rules.stockOutRemovesStock),
                               QString::number(rules.purchaseAddsStock),
                               QString::number(rules.saleRemovesStock)};
    // Written before the fields below are set, so a failed write leaves the running program on its
    // former warehouse and rules.
    if (!text::writeLines(path, lines))
        return path + u"无法写入，当前仓库没有改变！"_s;
    theApp.m_strWarehouseCode = code;
    theApp.m_strWarehouseName = name;
    theApp.m_bStockInAddsStock = rules.stockInAddsStock;
    theApp.m_bStockOutRemovesStock = rules.stockOutRemovesStock;
    theApp.m_bPurchaseAddsStock = rules.purchaseAddsStock;
    theApp.m_bSaleRemovesStock = rules.saleRemovesStock;
    return {};
}

QString MainWindowTitle()
{
    return startup::MainWindowTitle(theApp.m_strWarehouseName, theApp.m_strOperator);
}

// Goes through the products assigned to the warehouse and adds a stock row for those without one.
// With three products, one of them already listed under another warehouse, two rows are added and
// 2 is returned.
int FillWarehouseProducts(db::Connection& connection, const QString& code, const QString& name)
{
    db::Transaction transaction(connection);
    db::Recordset products(connection, u"SELECT * FROM 产品 Where 仓库代号="_s + db::quote(code));
    int added = 0;
    for (; !products.isEOF(); products.moveNext()) {
        // The code is put into the query as a converted number, hence without quotes, but is
        // stored in the new row as the text read here.
        const QString product = theApp.GetFieldText(products, u"产品编码"_s);
        // Any warehouse's row counts: a product is listed in one warehouse only.
        db::Recordset existing(connection, u"SELECT * FROM 产品仓库分布 WHERE 产品编码="_s +
                                               QString::number(product.toLongLong()));
        if (!existing.isEmpty())
            continue;
        // The recordset that has just shown there is no row also takes the new one, so no second
        // recordset on the table is needed.
        existing.addNew();
        theApp.PutFieldText(existing, u"产品编码"_s, product);
        theApp.PutFieldText(existing, u"产品名称"_s, theApp.GetFieldText(products, u"产品名称"_s));
        theApp.PutFieldText(existing, u"产品规格"_s, theApp.GetFieldText(products, u"规格型号"_s));
        theApp.PutFieldText(existing, u"仓库代号"_s, code);
        theApp.PutFieldText(existing, u"仓库名称"_s, name);
        theApp.PutFieldText(existing, u"产品数量"_s, u"0"_s);
        existing.update();
        existing.close();
        ++added;
    }
    products.close();
    transaction.commit();
    return added;
}

// Builds the selection for one warehouse. If both flags are set, hideZero decides because it is
// tested first; with neither, the whole warehouse is selected.
QString WarehouseStockQuery(const QString& code, bool hideZero, bool onlyZero)
{
    const QString base = u"SELECT * FROM 产品仓库分布 WHERE 仓库代号="_s + db::quote(code);
    if (hideZero)
        return base + u" AND 产品数量>0"_s;
    if (onlyZero)
        return base + u" AND 产品数量=0"_s;
    return base + u' ';
}
