/*
 * Drops everything up to the first comma, then appends the new cell.
 */
#include "ClickedSearch.h"

QString SearchWithClickedText(const QString& search, const QString& cell)
{
    if (search.isEmpty())
        return cell;
    const qsizetype comma = search.indexOf(u',');
    return (comma < 0 ? search : search.mid(comma + 1)) + u',' + cell;
}
