/*
 * Splits a search text into terms and tests a row's cells against them. Both forms of RowMatches
 * feed one template, so string lists and views follow the same rule: a term is found when some
 * cell contains it, and two terms may be found in different cells.
 */
#include "SearchTerms.h"

using namespace Qt::StringLiterals;

CSearchTerms SplitSearchText(const QString& text)
{
    CSearchTerms terms;
    terms.term1 = text;
    auto split = [&](QChar wide, QChar narrow, CSearchTerms::Mode mode) {
        qsizetype p = text.indexOf(wide);
        // Index 0 counts as no separator, like -1. The wide form is tried first: "a,b，c" splits
        // into "a,b" and "c".
        if (p < 1)
            p = text.indexOf(narrow);
        if (p < 1)
            return;
        terms.term1 = text.left(p);
        terms.term2 = text.mid(p + 1);
        terms.mode = mode;
    };
    // Each call searches the whole text and the later one overwrites: "a,b;c" ends as "a,b" or
    // "c".
    split(u'，', u',', CSearchTerms::Both);
    split(u'；', u';', CSearchTerms::Either);
    return terms;
}

namespace {

template <typename Cells> bool matches(const Cells& cells, const CSearchTerms& terms)
{
    auto found = [&](const QString& term) {
        if (term.isEmpty())
            return true;
        for (const auto& cell : cells) {
            if (cell.contains(term))
                return true;
        }
        return false;
    };
    switch (terms.mode) {
    case CSearchTerms::Single:
        return found(terms.term1);
    case CSearchTerms::Both:
        return found(terms.term1) && found(terms.term2);
    case CSearchTerms::Either:
        return found(terms.term1) || found(terms.term2);
    }
    return false;
}

} // namespace

bool RowMatches(const QStringList& cells, const CSearchTerms& terms)
{
    return matches(cells, terms);
}

bool RowMatches(const QStringView* cells, qsizetype count, const CSearchTerms& terms)
{
    struct Span
    {
        const QStringView* b;
        const QStringView* e;
        const QStringView* begin() const { return b; }
        const QStringView* end() const { return e; }
    };
    return matches(Span{cells, cells + count}, terms);
}
