#pragma once

#include "BooksLock.h"
#include "GridRows.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "platform/db/BoundStatement.h"
#include "platform/db/Recordset.h"

#include <functional>
#include <unordered_map>
#include <vector>

// Whether two stored values are the same (NULL only equals NULL).
bool SameValue(const QVariant& a, const QVariant& b);
// The values of the recordset's current row by field position.
QVector<QVariant> RecordValues(const db::Recordset& rs);

// What a list showed when it was filled: each record's stored values by its key (the display
// text of the first field). A save compares the operator's cells with these, never with values
// read again at save time, so a change made meanwhile on another workstation is seen as such.
//
// A record remembered from a recordset is kept as a copy of what was read; its values are made
// only when a save asks for them, so that filling a long list costs little more than reading it.
class CFilledRecords
{
public:
    void Clear();
    // Remembers the current record of rs; returns its key.
    QString Remember(const db::Recordset& rs);
    // The same without the key: it is made from the copy at the first look-up (a fill that only
    // remembers makes no text per row).
    void Keep(const db::Recordset& rs);
    // The same with the record's values already read (RecordValues(rs)).
    void Remember(const db::Recordset& rs, QVector<QVariant> values);
    void Remember(const QString& key, QVector<QVariant> values);
    void Forget(const QString& key);
    bool IsEmpty() const;
    // The remembered values of a record, null when none; valid until the record is remembered
    // again, forgotten or cleared.
    const QVector<QVariant>* Find(const QString& key) const;

    // The key text of the current record as the grid shows it in column 1.
    static QString KeyOf(const db::Recordset& rs);

private:
    // Puts the copies remembered since the last look-up into m_rows.
    void Index() const;

    db::RowCopies m_copies;
    // Copies by key; a fill only appends, the keys are made and hashed at the first look-up:
    // the copies from m_indexed on are not in m_rows yet.
    mutable int m_indexed = 0;
    mutable QHash<QString, int> m_rows;
    // Values given, and copies made into values by Find.
    mutable std::unordered_map<QString, QVector<QVariant>> m_values;
};

struct CWriteBackOptions
{
    bool trim = false;       // cells trimmed before they are compared and stored
    bool addRows = true;     // rows without a record become new records
    QStringList skipFields;  // never written (pictures)
    bool emptyKeeps = false; // an emptied cell leaves its field as it is
};

// Writes a list's grid back to the table of one statement (its values bound), row by row matched by
// the table's automatic key in grid column 1: the cells the operator changed since the fill are
// assigned through the field-text rules, rows without a key are added, their new keys read back.
//
// Write runs inside the caller's transaction and stops it with a CRefusal when a changed cell
// was changed meanwhile by another workstation, when the record of a changed row was deleted
// meanwhile, or when the field-text rules refuse a value. Apply, after the commit, gives the
// rows their new keys and remembers what was stored as filled.
class CGridWriteBack
{
public:
    CGridWriteBack(db::Connection& connection, db::BoundStatement statement,
                   CWriteBackOptions options = {});

    void Write(const GridRows& rows, const CFilledRecords& filled, const ProgressFn& progress = {});
    void Apply(GridRows& rows, CFilledRecords& filled) const;
    // Rows stored by the last Write.
    int Written() const { return int(m_stored.size()); }

private:
    QString cellText(const QStringList& row, int column) const;

    db::Connection& m_connection;
    db::BoundStatement m_statement;
    CWriteBackOptions m_options;
    QVector<QPair<int, QString>> m_newKeys;
    QVector<QPair<QString, QVector<QVariant>>> m_stored;
};

class CReport;

// A grid write-back in a transaction of its own, ordered with the year-end as books says: write
// runs inside it (the writers' Write and the writes that go with them), apply after the commit
// (the writers' Apply). When the server fails it for another workstation's work, write runs again
// whole (as SaveTransaction runs it) and keeps nothing of the attempt that rolled back. A refusal
// thrown inside rolls it all back and goes into report: false. A data-layer error goes on to the
// caller.
bool WriteBackInTransaction(db::Connection& connection, CBooks books, CReport& report,
                            const std::function<void()>& write, const std::function<void()>& apply);
// The same for one grid written back to the table of statement.
bool WriteBackGrid(db::Connection& connection, CBooks books, const db::BoundStatement& statement,
                   const CWriteBackOptions& options, GridRows& rows, CFilledRecords& filled,
                   CReport& report, const ProgressFn& progress = {});
