/*
 * Gives the production tests a context with eight warehouses, and helpers that insert orders and
 * lines or read results back as text. A test inserts its records first, runs the rule it is about,
 * and then compares field texts, row counts or log entries. The helpers use the connection of the
 * base fixture, so a test has to return early when ready() is false.
 */
#pragma once

#include "PostingFixture.h"
#include "posting/FieldText.h"
#include "posting/GridRows.h"

#include <QMap>

// A shop with warehouses 001..008, production orders with explicit codes and their lines, and
// process steps.
class ProductionFixture : public PostingFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first, since ready() is checked next and the warehouse lists in
        // m_context are replaced afterwards.
        PostingFixture::SetUp();
        if (!ready())
            return;
        m_context.warehouseCodes.clear();
        m_context.warehouseNames.clear();
        for (int i = 1; i <= 8; ++i) {
            // The pattern gives three characters for a single digit; a tenth warehouse would
            // become 0010.
            m_context.warehouseCodes.append(u"00%1"_s.arg(i));
            m_context.warehouseNames.append(u"%1号仓"_s.arg(i));
        }
    }

    struct Order
    {
        int code;
        QString date;
        QString warehouse;
        QString customer;
        QString name;
        QString status;
        QString remark;
        QString number;
    };
    void addOrder(int code, const QString& date, const QString& warehouse = u"001"_s,
                  const QString& customer = u"王家"_s, const QString& name = u"沙发"_s,
                  const QString& status = u"未下料"_s, const QString& remark = QString(),
                  const QString& number = QString())
    {
        // The code fills %1, then one multi-argument call fills %2 to %8, so a percent sign inside
        // a text is not taken for a marker. %2 appears twice: the delivery date equals the order
        // date. A null remark is stored as NULL, an empty one as an empty text.
        const Order o{code, date, warehouse, customer, name, status, remark, number};
        conn().execute(
            u"INSERT INTO 生产单 (生产单编码, 日期, 应收金额, 已收金额, 经手人, 名称, 客户, "
            u"完成情况, "
            "备注, 单据编号, 交货日期, 仓库代号) VALUES (%1, %2, 1.23456, 0, '李四', %3, %4, %5, "
            "%6, %7, %2, %8)"_s.arg(o.code)
                .arg(db::dateLiteral(o.date), db::quote(o.name), db::quote(o.customer),
                     db::quote(o.status), o.remark.isNull() ? u"NULL"_s : db::quote(o.remark),
                     db::quote(o.number), db::quote(o.warehouse)));
    }

    // A line of an order; returns its 序号.
    int addLine(int order, const QMap<QString, QString>& values = {})
    {
        QMap<QString, QString> v = {{u"产品名称"_s, u"三人沙发"_s}, {u"数量"_s, u"2"_s},
                                    {u"完成情况"_s, u"未下料"_s},   {u"仓库代号"_s, u"001"_s},
                                    {u"日期"_s, u"2012-5-1"_s},     {u"备注"_s, u"加急"_s}};
        // Given values replace the defaults, so a test names just the fields it depends on. The
        // order itself need not exist.
        for (auto it = values.begin(); it != values.end(); ++it)
            v[it.key()] = it.value();
        // The condition matches no record; the recordset is opened for its columns, to add one.
        db::Recordset rs(conn(), u"SELECT * FROM 生产明细 WHERE 1=0"_s);
        rs.addNew();
        rs.setValue(u"生产单编码"_s, order);
        for (auto it = v.begin(); it != v.end(); ++it)
            rs.setValue(it.key(), it.value());
        rs.update();
        // Field 0 is the key. It is read after update() has stored the record and before close()
        // ends access to it.
        const int key = rs.value(0).toInt();
        rs.close();
        return key;
    }

    QString fieldOf(const QString& table, const QString& key, const QString& keyValue,
                    const QString& field)
    {
        // keyValue goes in unquoted, so pass a number or a text that is already quoted.
        db::Recordset rs(conn(), u"SELECT * FROM %1 WHERE %2=%3"_s.arg(table, key, keyValue));
        return rs.isEOF() ? u"<none>"_s : fieldtext::FieldText(rs, field);
    }

    // The field texts of every row of a statement, by field position (index 0 the row number).
    GridRows fieldRows(const QString& statement)
    {
        GridRows rows;
        db::Recordset rs(conn(), statement);
        for (; !rs.isEOF(); rs.moveNext()) {
            QStringList row = {QString::number(rows.size() + 1)};
            for (int i = 0; i < rs.fieldCount(); ++i)
                row.append(fieldtext::FieldText(rs, i));
            rows.append(row);
        }
        return rows;
    }

    QStringList logContents()
    {
        QStringList texts;
        // Sorted by key, so that a test can compare the entries as an ordered list.
        db::Recordset rs(conn(), u"SELECT * FROM 操作记录 order by 序号"_s);
        for (; !rs.isEOF(); rs.moveNext())
            texts.append(fieldtext::FieldText(rs, u"操作模块"_s) + u"|"_s +
                         fieldtext::FieldText(rs, u"操作内容"_s));
        return texts;
    }

    int rowsOf(const db::BoundStatement& statement)
    {
        db::Recordset rs(conn(), statement.sql, statement.values);
        return rs.recordCount();
    }
};
