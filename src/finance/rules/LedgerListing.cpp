/*
 * Reads the ledger table into rows of display text and adds up 收 and 支 on the way. The statement
 * comes from LedgerStatement or MonthStatement and the optional filter from CLedgerSearch::Parse.
 * The ListLedger with a sink does the work record by record; the shorter one calls it with a sink
 * that collects the rows. Column widths are worked out in the same pass and can afterwards be
 * replaced from a width file.
 */
#include "LedgerListing.h"

#include "platform/db/Connection.h"
#include "platform/db/DisplayText.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/SearchTerms.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The size a field was declared with, as the old data layer reported it: bytes for numbers,
// 255 for a date, the length for a text.
int definedSize(const db::FieldInfo& field)
{
    switch (field.type) {
    case db::FieldType::SmallInt:
    case db::FieldType::Boolean:
        return 2;
    case db::FieldType::Integer:
    case db::FieldType::Single:
        return 4;
    case db::FieldType::Double:
        return 8;
    case db::FieldType::Date:
        return 255;
    default:
        return field.definedSize;
    }
}

} // namespace

CLedgerSearch CLedgerSearch::Parse(const QString& text)
{
    const CSearchTerms terms = SplitSearchText(text);
    CLedgerSearch search;
    search.term1 = terms.term1;
    search.term2 = terms.term2;
    search.mode = terms.mode == CSearchTerms::Both     ? Mode::All
                  : terms.mode == CSearchTerms::Either ? Mode::Any
                                                       : Mode::One;
    return search;
}

bool CLedgerSearch::Matches(const QStringList& row) const
{
    auto occurs = [&row](const QString& term) {
        // Starts at 1 because column 0 is the running row number; otherwise a search for 3 would
        // hit the third row whatever it holds.
        for (qsizetype c = 1; c < row.size(); ++c) {
            if (row[c].contains(term))
                return true;
        }
        return false;
    };
    switch (mode) {
    case Mode::One:
        return occurs(term1);
    case Mode::All:
        return occurs(term1) && occurs(term2);
    case Mode::Any:
        return occurs(term1) || occurs(term2);
    }
    return false;
}

QString TodaySearchText(const QDate& today)
{
    // Month and day are not padded: 5 March 2024 gives 2024-3-5, which is found only where the
    // displayed date has that form.
    return u"%1-%2-%3"_s.arg(today.year()).arg(today.month()).arg(today.day());
}

db::BoundStatement LedgerStatement()
{
    return {u"SELECT * FROM 收支明细表"_s, {}};
}

db::BoundStatement MonthStatement(const QDate& day)
{
    // The range excludes its upper end: a day in December 2024 gives from 2024-12-01 to before
    // 2025-01-01, so entries with a time on the last day are included.
    const QDate first(day.year(), day.month(), 1);
    return {u"SELECT * FROM 收支明细表  where (日期>=?) AND (日期<?) order by 日期"_s,
            {first, first.addMonths(1)}};
}

CLedgerListing ListLedger(db::Connection& connection, const db::BoundStatement& statement,
                          const CLedgerSearch* search, const ProgressFn& progress)
{
    class CKeep : public CLedgerRowSink
    {
    public:
        explicit CKeep(GridRows& rows) : m_rows(rows) {}
        void Row(int, const QStringList& row) override { m_rows.append(row); }

    private:
        GridRows& m_rows;
    };
    GridRows rows;
    CKeep keep(rows);
    int listed = 0;
    CLedgerListing listing = ListLedger(connection, statement, search, progress, keep, &listed);
    listing.rows = std::move(rows);
    return listing;
}

CLedgerListing ListLedger(db::Connection& connection, const db::BoundStatement& statement,
                          const CLedgerSearch* search, const ProgressFn& progress,
                          CLedgerRowSink& sink, int* listed)
{
    CLedgerListing listing;
    db::Recordset rs(connection, statement.sql, statement.values);
    const int n = rs.fieldCount();
    // The row number comes first, so field i of the recordset stands at i + 1 in both columns and
    // row.
    listing.columns.append({u"序号"_s, 0, 40});
    std::vector<db::FieldType> types;
    types.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const db::FieldInfo& field = rs.fieldInfo(i);
        types.push_back(field.type);
        CLedgerColumn column;
        column.title = text::leftBytes(field.name, 20);
        column.size = definedSize(field);
        // Ten units per character, at least the title's length and at most 15 characters: a date
        // of size 255 gets 150, a Double of size 8 under the title 收 gets 80.
        column.width = 10 * qMin(15, qMax(column.size, text::gbkLength(column.title)));
        listing.columns.append(column);
    }
    const int kind = rs.fieldIndex(u"收支类别"_s);
    const int income = rs.fieldIndex(u"收"_s);
    const int expense = rs.fieldIndex(u"支"_s);
    const QString balanceKind = u"合计项"_s;
    sink.Expect(rs.recordCount());
    int read = 0;
    int count = 0;
    QStringList row; // one row at a time, its room kept
    row.reserve(n + 1);
    for (; !rs.isEOF(); rs.moveNext()) {
        if (progress)
            progress(++read);
        row.clear();
        // Numbered by rows kept, not records read: if a search matches only records 1 and 4, they
        // are listed as 1 and 2.
        row.append(QString::number(count + 1));
        for (int i = 0; i < n; ++i)
            row.append(db::displayText(types[size_t(i)], rs.value(i)));
        // The search sees the display texts, and it comes before the sums, so the totals cover
        // just the rows listed.
        if (search && !search->Matches(row))
            continue;
        // The balance row is listed like the others but kept out of the sums, as it is no journal
        // entry.
        if (kind >= 0 && row[kind + 1] == balanceKind) {
            ++listing.balanceRows;
        } else {
            if (income >= 0)
                listing.income += rs.value(income).toDouble();
            if (expense >= 0)
                listing.expense += rs.value(expense).toDouble();
        }
        // The same list is refilled for the next record, so a sink that keeps a row must copy it,
        // as CKeep does by appending.
        sink.Row(count++, row);
    }
    *listed = count;
    return listing;
}

void ApplyWidthFile(QVector<CLedgerColumn>& columns, const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    const QStringList lines = text::readLines(path);
    // Lines and columns pair by position, the row number column first. A short file leaves the
    // remaining columns at their computed widths, and surplus lines are ignored.
    for (qsizetype k = 0; k < lines.size() && k < columns.size(); ++k)
        columns[k].width = int(fieldtext::LeadingNumber(lines[k]));
}

bool WriteWidthFile(const QVector<CLedgerColumn>& columns, const QString& path)
{
    // One width per line in column order, the layout ApplyWidthFile reads back.
    QStringList lines;
    for (const CLedgerColumn& column : columns)
        lines.append(QString::number(column.width));
    return text::writeLines(path, lines);
}
