#include "OrderFigures.h"

#include "platform/db/Value.h"
#include "posting/FieldText.h"

using namespace Qt::StringLiterals;

QString QuantityRefusal(const QString& caption, const QString& text)
{
    const QString quantity = text.trimmed();
    bool digit = false;
    for (const QChar c : quantity)
        digit = digit || c.isDigit();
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
