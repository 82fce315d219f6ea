#include "TextRules.h"

#include "platform/db/Connection.h"
#include "platform/text/GbkText.h"

using namespace Qt::StringLiterals;

namespace textrules {

QString TrimmedRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

int ColumnLength(const db::FieldInfo& field, const QString& text)
{
    return field.type == db::FieldType::FixedText ? text::gbkLength(text) : int(text.size());
}

int Excess(const db::FieldInfo& field, const QString& text)
{
    const bool isText = field.type == db::FieldType::FixedText || field.type == db::FieldType::Text;
    if (!isText || field.definedSize <= 0)
        return 0;
    return qMax(0, ColumnLength(field, text) - field.definedSize);
}

QString CutToColumn(const db::FieldInfo& field, const QString& text)
{
    if (Excess(field, text) == 0)
        return text;
    if (field.type == db::FieldType::FixedText)
        return text::leftBytes(text, field.definedSize);
    QString cut = text.left(field.definedSize);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

QString LikeCondition(const QString& column, const QString& pattern)
{
    return column + u" LIKE "_s + db::quote(pattern);
}

QString LikePrefix(const QString& column, const QString& prefix)
{
    return LikeCondition(column, LiteralPattern(prefix) + u'%');
}

QString LiteralPattern(const QString& text)
{
    // The dialect's own escape: a pattern character inside brackets stands for itself.
    QString pattern;
    pattern.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'[' || c == u'#' || c == u'?') {
            pattern += u'[';
            pattern += c;
            pattern += u']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

} // namespace textrules
