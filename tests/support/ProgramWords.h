#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The words of the program's own making that an operator is never told: the support schema, its
// functions and hidden keys, the conversions and collations the translation writes, the engines'
// names of the values' types. A word the statement itself writes (a column called so) does not
// count.
inline QString ProgramWordIn(const QString& line, const QString& statement)
{
    using namespace Qt::StringLiterals;
    static const QStringList kWords = {
        u"mervanta"_s,          u"mv_"_s,     u"COLLATE"_s, u"NOCASE"_s,    u"CAST"_s,
        u"_rowkey"_s,           u"rowid"_s,   u"citext"_s,  u"timestamp"_s, u"double precision"_s,
        u"without time zone"_s, u"integer"_s, u"bigint"_s,  u"smallint"_s,  u"numeric"_s,
        u"boolean"_s,           u"bytea"_s,   u"text"_s,    u"varchar"_s,   u"::"_s};
    for (const QString& word : kWords) {
        const bool letters = word.front().isLetter();
        const QRegularExpression found(
            (letters ? u"(?<![A-Za-z])"_s : QString()) + QRegularExpression::escape(word) +
                (letters && word != u"mv_"_s ? u"(?![A-Za-z])"_s : QString()),
            QRegularExpression::CaseInsensitiveOption);
        if (line.contains(found) && !statement.contains(found))
            return word;
    }
    return {};
}
