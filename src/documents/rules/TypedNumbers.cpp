/*
 * Turns a quantity or amount typed by hand into a number, or into the message that says why it is
 * refused.
 */
#include "TypedNumbers.h"

#include "posting/FieldText.h"

using namespace Qt::StringLiterals;

std::optional<double> TypedNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool digit = false;
    // A lone "." or "-" holds no digit, so it ends as no number whatever the text check says.
    for (const QChar c : trimmed)
        digit = digit || (c >= u'0' && c <= u'9');
    if (!digit || !fieldtext::IsNumericText(trimmed))
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString TypedNumberRefusal(const QString& text, const CTypedLimits& limits)
{
    if (text.trimmed().isEmpty())
        return u"请输入%1!"_s.arg(limits.what);
    const std::optional<double> value = TypedNumber(text);
    if (!value)
        return u"%1:%2数据中有非法字符!"_s.arg(limits.what, text.trimmed());
    if (*value <= 0)
        return u"%1必须大于0!"_s.arg(limits.what);
    // A value equal to the limit passes.
    if (limits.most && *value > *limits.most)
        return u"%1不能超过%2!"_s.arg(limits.what, limits.mostText);
    return {};
}
