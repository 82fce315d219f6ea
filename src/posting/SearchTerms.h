#pragma once

#include <QString>
#include <QStringList>

// The search box's text split into one or two terms: "a，b" / "a,b" both terms, "a；b" / "a;b"
// either term (the semicolon wins when both occur); only the first separator splits, and one at
// the very start does not split. Every list with a free-text search reads its box through here.
struct CSearchTerms
{
    enum Mode { Single, Both, Either };
    QString term1;
    QString term2;
    Mode mode = Single;
};
CSearchTerms SplitSearchText(const QString& text);
// Whether a row (its cells, hidden ones included) stays in the search result. An empty term is
// found in every row.
bool RowMatches(const QStringList& cells, const CSearchTerms& terms);
// The same for a row read as count cells (a fill that keeps a row's texts end to end).
bool RowMatches(const QStringView* cells, qsizetype count, const CSearchTerms& terms);
