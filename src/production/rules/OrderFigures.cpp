/*
 * Checks the quantity and delivery date of production order lines and gives back the text of the
 * first refusal, or an empty string. One quantity check serves both the single line form and the
 * list, so they differ only in the caption passed in. The list check first looks up where 数量
 * stands among the fields, then walks the rows in order.
 */
#include "OrderFigures.h"

#include "platform/db/Value.h"
#include "posting/FieldText.h"
#include "posting/SaveRunner.h"

using namespace Qt::StringLiterals;

QString QuantityRefusal(const QString& caption, const QString& text)
{
    const QString quantity = text.trimmed();
    bool digit = false;
    for (const QChar c : quantity)
        digit = digit || c.isDigit();
    // The digit is asked for as well, so a numeric-looking text without one is refused. Empty text
    // skips this test and falls to the one below.
    if (!quantity.isEmpty() && (!fieldtext::IsNumericText(quantity) || !digit))
        return caption + u":"_s + quantity + u"数据中有非法字符!"_s;
    if (fieldtext::LeadingNumber(quantity) <= 0)
        return caption + u"必须大于0！"_s;
    return {};
}

QString LineFormRefusal(const QString& quantity, const QString& deliveryDate)
{
    QString refusal = QuantityRefusal(u"数量"_s, quantity);
    if (refusal.isEmpty())
        refusal = fieldtext::DateRefusal(u"交货日期"_s, deliveryDate);
    return refusal;
}

QString LineQuantitiesRefusal(db::Connection& connection, const GridRows& rows, bool emptyKept)
{
    const QVector<db::FieldInfo> fields = TableFields(connection, u"生产明细"_s);
    int column = 0;
    for (int f = 0; f < fields.size() && column == 0; ++f) {
        // Element 0 of a row is no field, so field f stands at f + 1.
        if (fields[f].name == u"数量"_s)
            column = f + 1;
    }
    for (int r = 0; r < rows.size(); ++r) {
        const QString text = rows[r].value(column);
        // A text that is no number is the field rules' to tell, as for any other field.
        if (text.trimmed().isEmpty() ? emptyKept : !db::parseNumberText(text))
            continue;
        const QString refusal =
            QuantityRefusal(u"第"_s + QString::number(r + 1) + u"行数量"_s, text);
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}
