#pragma once

#include <QString>

// Whether an engine would read part of a translated statement as a comment ("--" or "/*" outside
// its texts and names), or a text with escapes (a word written against the text's quote, as in
// E'…' or U&'…'): what no translation may write, whatever the statement it was given.
inline bool holdsCommentOrEscapeMark(const QString& sql)
{
    QChar quote;
    QChar before;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar(); // a doubled quote closes and opens again: the same
            before = c;
            continue;
        }
        if ((before == u'-' && c == u'-') || (before == u'/' && c == u'*'))
            return true;
        if (c == u'\'' && (before.isLetterOrNumber() || before == u'_' || before == u'&'))
            return true;
        if (c == u'\'' || c == u'"' || c == u'`')
            quote = c;
        else if (c == u'[')
            quote = u']';
        before = c;
    }
    return false;
}
