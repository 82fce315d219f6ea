#include "TextRules.h"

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
    // A character takes at most two GBK bytes: a text that fits so needs no conversion to tell.
    if (text.size() * 2 <= field.definedSize)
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

namespace {

// The escape character of the program's bound patterns: it marks a wildcard (and itself) that
// stands for itself. Not the backslash, which category paths hold as an ordinary character.
constexpr QChar kEscape = u'!';

QString EscapedText(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == u'%' || c == u'_' || c == kEscape)
            pattern += kEscape;
        pattern += c;
    }
    return pattern;
}

db::BoundStatement LikeBound(const QString& column, const QString& pattern)
{
    return {column + u" LIKE ? ESCAPE '!'"_s, {pattern}};
}

} // namespace

db::BoundStatement LikePrefix(const QString& column, const QString& prefix)
{
    return LikeBound(column, EscapedText(prefix) + u'%');
}

db::BoundStatement LikeContaining(const QString& column, const QString& text)
{
    return LikeBound(column, u'%' + EscapedText(text) + u'%');
}

} // namespace textrules
