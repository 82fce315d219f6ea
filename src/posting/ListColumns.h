#pragma once

#include "platform/db/FieldInfo.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace db {
class Recordset;
}

// How a list grid shows the fields of its statement: which column shows which field, the
// titles, the widths by the old rule, and the texts of a row.

// Grid layout by field position (1-based; index 0 is the row-number column).
struct CColumnMap
{
    QVector<int> fieldOfColumn; // [column] -> field
    QVector<int> columnOfField; // [field] -> column
    int Columns() const { return int(fieldOfColumn.size()); }
};
// The map of that column order (the inverse filled from it).
CColumnMap ColumnMapFrom(QVector<int> fieldOfColumn);

// The length a field's type stands for in the width rule (what the old data layer called its
// defined size): text its size, 2 for small numbers and flags, 4 for whole numbers, 8 for
// doubles and dates.
int DefinedSize(const db::FieldInfo& field);
// 10 × min(15, max(defined size, the name's GBK length)).
int DefaultListWidth(const db::FieldInfo& field);
// Column titles by field position: the names cut to 20 GBK bytes, index 0 "序号".
QStringList FieldTitles(const QVector<db::FieldInfo>& fields);
QVector<db::FieldInfo> FieldsOf(const db::Recordset& rs);

// The texts of the current record as a list row: [0] the row number, [c] the field of column c.
QStringList ListRowTexts(const db::Recordset& rs, const CColumnMap& map, int rowNumber);
// The same from the record's values already read (RecordValues(rs)), so that a fill that also
// remembers them reads each value once.
QStringList ListRowTexts(const db::Recordset& rs, const QVector<QVariant>& values,
                         const CColumnMap& map, int rowNumber);

// A product's name, category and size read from the left in every list that shows them; the
// other fields of a product list are centred.
bool IsProductTextField(const QString& field);

// A list column that holds money, by its title: 金额 and every title ending in it (应收金额,
// 出库金额), prices (单价, 最后进价: titles ending in 价), 应收款, 应付款 and 余额. A sheet shows
// them with two decimals.
bool IsMoneyTitle(const QString& title);
