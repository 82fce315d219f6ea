/*
 * Turns a statement's fields into a list grid: column order, titles, widths and row texts.
 * ColumnMapFrom builds the layout both ListRowTexts overloads follow; one takes its texts from the
 * recordset, the other formats values already read. Field numbers in the map start at 1, so each
 * is lowered by one before it addresses a field.
 */
#include "ListColumns.h"

#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/GridWriteBack.h"

using namespace Qt::StringLiterals;

CColumnMap ColumnMapFrom(QVector<int> fieldOfColumn)
{
    CColumnMap map;
    int fieldCount = 0;
    for (int f : std::as_const(fieldOfColumn))
        fieldCount = qMax(fieldCount, f);
    map.fieldOfColumn = std::move(fieldOfColumn);
    // Sized by the highest field number, with 0 for fields that no column shows: {0, 3, 1} gives
    // {0, 2, 0, 1}, so field 2 has no column.
    map.columnOfField = QVector<int>(fieldCount + 1, 0);
    for (int c = 0; c < map.fieldOfColumn.size(); ++c)
        map.columnOfField[map.fieldOfColumn[c]] = c;
    return map;
}

int DefinedSize(const db::FieldInfo& field)
{
    switch (field.type) {
    case db::FieldType::FixedText:
    case db::FieldType::Text:
        return field.definedSize;
    case db::FieldType::SmallInt:
    case db::FieldType::Boolean:
        return 2;
    case db::FieldType::Integer:
    case db::FieldType::Single:
        return 4;
    case db::FieldType::Double:
    case db::FieldType::Date:
        return 8;
    case db::FieldType::Binary:
        return 15;
    }
    return 0;
}

int DefaultListWidth(const db::FieldInfo& field)
{
    // A whole number named 产品名称 has size 4 but a name of 8 GBK bytes, giving 80; a text of size 50
    // is held at 15, giving 150.
    return 10 * qMin(15, qMax(DefinedSize(field), text::gbkLength(field.name)));
}

QStringList FieldTitles(const QVector<db::FieldInfo>& fields)
{
    QStringList titles = {u"序号"_s};
    for (const db::FieldInfo& field : fields)
        titles.append(text::leftBytes(field.name, 20));
    return titles;
}

QVector<db::FieldInfo> FieldsOf(const db::Recordset& rs)
{
    QVector<db::FieldInfo> fields;
    for (int i = 0; i < rs.fieldCount(); ++i)
        fields.append(rs.fieldInfo(i));
    return fields;
}

QStringList ListRowTexts(const db::Recordset& rs, const CColumnMap& map, int rowNumber)
{
    // Straight from what was read: no value is made for a text the list only shows.
    QStringList texts;
    texts.reserve(map.Columns());
    texts.append(QString::number(rowNumber));
    for (int c = 1; c < map.Columns(); ++c)
        texts.append(fieldtext::FieldText(rs, map.fieldOfColumn[c] - 1));
    return texts;
}

QStringList ListRowTexts(const db::Recordset& rs, const QVector<QVariant>& values,
                         const CColumnMap& map, int rowNumber)
{
    QStringList texts;
    texts.reserve(map.Columns());
    texts.append(QString::number(rowNumber));
    for (int c = 1; c < map.Columns(); ++c) {
        const int field = map.fieldOfColumn[c] - 1;
        texts.append(fieldtext::DisplayText(rs.fieldInfo(field).type, values.value(field)));
    }
    return texts;
}

bool IsProductTextField(const QString& field)
{
    return field == u"产品名称"_s || field == u"产品类别"_s || field == u"规格型号"_s;
}

bool IsMoneyTitle(const QString& title)
{
    const QString t = title.trimmed();
    // 应收款, 应付款 and 余额 must be the whole trimmed title; 金额 and 价 need only end it.
    return t.endsWith(u"金额"_s) || t.endsWith(u'价') || t == u"应收款"_s || t == u"应付款"_s ||
           t == u"余额"_s;
}
