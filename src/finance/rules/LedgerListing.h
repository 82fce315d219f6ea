#pragma once

#include "platform/db/BoundStatement.h"
#include "platform/db/FieldInfo.h"
#include "posting/GridRows.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace db {
class Connection;
}

// What the cash ledger dialog lists: the journal's rows as grid rows, the sums of 收 and 支 of
// the listed rows (the balance row, 收支类别 "合计项", left out), and the free-text search.

// The search terms of a search text: "，" or "," splits into two terms that must both occur,
// "；" or ";" into two of which either will do (and wins over a comma); a separator in the first
// place splits nothing.
struct CLedgerSearch
{
    enum class Mode { One, All, Any };
    Mode mode = Mode::One;
    QString term1;
    QString term2;

    static CLedgerSearch Parse(const QString& text);
    // Whether a row's cells (grid columns 1 to n, the hidden 序号 included) hold the terms.
    bool Matches(const QStringList& row) const;
};

// 今日's search text: "2012-5-3", as the grid shows dates.
QString TodaySearchText(const QDate& today);

// The whole table, and the rows of a month: 日期 from the first day up to, not including, the
// first day of the next month, so that rows of the last day with a time of day are listed.
db::BoundStatement LedgerStatement();
db::BoundStatement MonthStatement(const QDate& day);

struct CLedgerColumn
{
    QString title; // the field name, cut to 20 bytes
    int size = 0;  // the field's defined size, 255 for a date
    int width = 0; // pixels
};

struct CLedgerListing
{
    QVector<CLedgerColumn> columns; // grid columns 0 (row number) to n
    GridRows rows;                  // rows[k][0] = "k+1", rows[k][c] = field c - 1 as shown
    double income = 0;
    double expense = 0;
    int balanceRows = 0; // rows of the listing that are the 合计项 row
};

// Lists a statement on the ledger. search: keep only the matching rows. progress is called
// once per row read.
CLedgerListing ListLedger(db::Connection& connection, const db::BoundStatement& statement,
                          const CLedgerSearch* search = nullptr, const ProgressFn& progress = {});

// Takes the listed rows one by one as they are read (a grid filled without a copy of the list).
class CLedgerRowSink
{
public:
    virtual ~CLedgerRowSink() = default;
    // Before the first row: at most this many rows follow.
    virtual void Expect(int rows) { Q_UNUSED(rows); }
    // Listed row k (0-based): row[0] = "k+1", row[c] = field c - 1 as shown. Valid during the call.
    virtual void Row(int k, const QStringList& row) = 0;
};

// ListLedger handing each row to the sink instead of keeping it: the listing's rows stay empty,
// listed receives their number.
CLedgerListing ListLedger(db::Connection& connection, const db::BoundStatement& statement,
                          const CLedgerSearch* search, const ProgressFn& progress,
                          CLedgerRowSink& sink, int* listed);

// Column widths from a width file (line k = column k, as far as the file reaches, at most
// columns.size() lines); a missing file leaves them. A line that is no number gives 0.
void ApplyWidthFile(QVector<CLedgerColumn>& columns, const QString& path);
// Writes the widths, one "%d" per line (CR LF), columns 0 to n.
bool WriteWidthFile(const QVector<CLedgerColumn>& columns, const QString& path);
