/*
 * Compares a grid with the values remembered when it was filled and stores the cells that differ.
 * CFilledRecords gathers copies during the fill and turns them into keys and values at the first
 * look-up. CGridWriteBack::Write then walks the grid rows, finds each record by its key and
 * updates or adds it, while Apply puts the results into the grid and the remembered values.
 * WriteBackGrid joins the two: Write inside the transaction, Apply only once that has succeeded,
 * so a refused save leaves the caller's rows and remembered values as they were.
 */
#include "GridWriteBack.h"

#include "FieldText.h"
#include "Report.h"
#include "SaveRunner.h"
#include "TextRules.h"

#include "StaleScreen.h"
#include "platform/db/Recordset.h"

using namespace Qt::StringLiterals;

bool SameValue(const QVariant& a, const QVariant& b)
{
    // Nulls are settled before the values are compared, so a null number that became 0 counts as
    // different.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

QVector<QVariant> RecordValues(const db::Recordset& rs)
{
    QVector<QVariant> values;
    values.reserve(rs.fieldCount());
    for (int i = 0; i < rs.fieldCount(); ++i)
        values.append(rs.value(i));
    return values;
}

QString CFilledRecords::KeyOf(const db::Recordset& rs)
{
    return textrules::TrimmedRight(fieldtext::FieldText(rs, 0));
}

void CFilledRecords::Clear()
{
    m_copies.clear();
    m_indexed = 0;
    m_rows.clear();
    m_values.clear();
}

QString CFilledRecords::Remember(const db::Recordset& rs)
{
    QString key = KeyOf(rs);
    if (key.isEmpty())
        return key;
    // While a row is being edited its values are taken at once instead of being copied from the
    // recordset; they go straight into m_values under the key.
    if (rs.isEditing()) {
        Remember(key, RecordValues(rs));
        return key;
    }
    m_copies.append(rs);
    return key;
}

void CFilledRecords::Keep(const db::Recordset& rs)
{
    if (rs.isEditing())
        Remember(rs);
    else
        m_copies.append(rs);
}

bool CFilledRecords::IsEmpty() const
{
    // Records kept without a key text drop out only when indexed, so a list of nothing but keyless
    // copies still counts as empty.
    Index();
    return m_rows.isEmpty() && m_values.empty();
}

void CFilledRecords::Remember(const db::Recordset& rs, QVector<QVariant> values)
{
    QString key =
        textrules::TrimmedRight(fieldtext::DisplayText(rs.fieldInfo(0).type, values.value(0)));
    Remember(key, std::move(values));
}

void CFilledRecords::Remember(const QString& key, QVector<QVariant> values)
{
    if (key.isEmpty())
        return;
    // Waiting copies are indexed first: one indexed later would erase the values given here, since
    // Index lets a copy replace what its key held.
    Index();
    m_rows.remove(key);
    m_values[key] = std::move(values);
}

void CFilledRecords::Forget(const QString& key)
{
    Index();
    m_rows.remove(key);
    m_values.erase(key);
}

void CFilledRecords::Index() const
{
    const int copies = m_copies.rowCount();
    if (m_indexed >= copies)
        return;
    m_rows.reserve(m_rows.size() + copies - m_indexed);
    // A copy's key is its first field's text as the grid shows it; a record without one is
    // not remembered, a later copy of a key stands for it.
    for (; m_indexed < copies; ++m_indexed) {
        if (m_copies.fieldCount(m_indexed) == 0)
            continue;
        QString key = textrules::TrimmedRight(fieldtext::DisplayText(
            m_copies.fieldInfo(m_indexed, 0).type, m_copies.value(m_indexed, 0)));
        if (key.isEmpty())
            continue;
        // Values already made for this key belong to an earlier state of the record; Find looks in
        // m_values first and would return them instead of this copy.
        m_values.erase(key);
        m_rows.insert(std::move(key), m_indexed);
    }
}

const QVector<QVariant>* CFilledRecords::Find(const QString& key) const
{
    Index();
    if (const auto given = m_values.find(key); given != m_values.end())
        return &given->second;
    const auto copied = m_rows.constFind(key);
    if (copied == m_rows.constEnd())
        return nullptr;
    const int row = copied.value();
    QVector<QVariant> values;
    values.reserve(m_copies.fieldCount(row));
    for (int f = 0; f < m_copies.fieldCount(row); ++f)
        values.append(m_copies.value(row, f));
    // The values are made once and cached. An unordered_map keeps its elements in place when it
    // grows, so pointers returned earlier survive later look-ups of other keys.
    return &m_values.emplace(key, std::move(values)).first->second;
}

CGridWriteBack::CGridWriteBack(db::Connection& connection, db::BoundStatement statement,
                               CWriteBackOptions options)
    : m_connection(connection), m_statement(std::move(statement)), m_options(std::move(options))
{
}

QString CGridWriteBack::cellText(const QStringList& row, int column) const
{
    const QString text = column < row.size() ? row[column] : QString();
    return m_options.trim ? text.trimmed() : text;
}

void CGridWriteBack::Write(const GridRows& rows, const CFilledRecords& filled,
                           const ProgressFn& progress)
{
    // Write may run again after a rollback; results of the failed attempt must not reach Apply.
    m_newKeys.clear();
    m_stored.clear();

    db::Recordset rs(m_connection, m_statement.sql, m_statement.values);
    const int fieldCount = rs.fieldCount();
    QHash<QString, int> positions;
    for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
        const QString key = CFilledRecords::KeyOf(rs);
        // Of several records with one key text, the first keeps the position.
        if (!key.isEmpty() && !positions.contains(key))
            positions.insert(key, rs.position());
    }
    QVector<bool> skipped(fieldCount + 2, false);
    // Grid column c shows field c - 1: column 1 is the key, so the fields that can be written
    // start at column 2.
    for (int c = 2; c <= fieldCount + 1 && c - 1 < fieldCount; ++c)
        skipped[c] = m_options.skipFields.contains(rs.fieldInfo(c - 1).name);

    auto assign = [&](int column, const QString& text) {
        fieldtext::CFieldRefusal refusal;
        const QString field = rs.fieldInfo(column - 1).name;
        if (!fieldtext::PutFieldText(rs, field, text, &refusal) && !refusal.IsEmpty()) {
            CReport report;
            for (const QString& message : std::as_const(refusal.messages))
                report.Refuse(message, CReport::Style::Application);
            throw CRefusal(report);
        }
    };

    for (int r = 0; r < rows.size(); ++r) {
        if (progress)
            progress(r + 1);
        const QStringList& row = rows[r];
        const QString key = textrules::TrimmedRight(row.value(1));
        const QVector<QVariant>* before = key.isEmpty() ? nullptr : filled.Find(key);
        const auto found = key.isEmpty() ? positions.constEnd() : positions.constFind(key);

        if (key.isEmpty()) {
            if (!m_options.addRows)
                continue;
            rs.addNew();
            for (int c = 2; c <= fieldCount; ++c) {
                if (!skipped[c])
                    assign(c, cellText(row, c));
            }
            rs.update();
            // The key is read only after update, since the table assigns it on storing.
            const QString newKey = CFilledRecords::KeyOf(rs);
            positions.insert(newKey, rs.position());
            m_newKeys.append({r, newKey});
            m_stored.append({newKey, RecordValues(rs)});
            continue;
        }

        // The cells the operator changed: against the fill where the list remembers it, else
        // against the record as it is now.
        QVector<int> changed;
        if (found != positions.constEnd())
            rs.moveTo(found.value());
        for (int c = 2; c <= fieldCount; ++c) {
            if (skipped[c] || (m_options.emptyKeeps && cellText(row, c).isEmpty()))
                continue;
            const db::FieldInfo& field = rs.fieldInfo(c - 1);
            QString shown;
            // With neither remembered values nor a record, shown stays empty, so any filled cell
            // counts as a change and the deleted-record refusal below follows; a row of blank
            // cells is passed over.
            if (before)
                shown = fieldtext::DisplayText(field.type, before->value(c - 1));
            else if (found != positions.constEnd())
                shown = fieldtext::FieldText(rs, c - 1);
            if (cellText(row, c) != (m_options.trim ? shown.trimmed() : shown))
                changed.append(c);
        }
        if (changed.isEmpty())
            continue;
        if (found == positions.constEnd())
            throw CRefusal(
                u"第%1行的记录已被其他工作站删除，本次存盘没有写入任何数据。"_s.arg(r + 1));
        if (before) {
            for (int c : std::as_const(changed)) {
                // Only the changed cells are checked against the fill. If the fill read 5, the
                // operator typed 7 and the record now holds 6, the save is refused; a change made
                // elsewhere in a column the operator left alone does not refuse it.
                if (!SameValue(rs.value(c - 1), before->value(c - 1))) {
                    RefuseChangedElsewhere(RowCellName(r + 1, rs.fieldInfo(c - 1).name,
                                                       fieldtext::FieldText(rs, c - 1)));
                }
            }
        }
        for (int c : std::as_const(changed))
            assign(c, cellText(row, c));
        rs.update();
        m_stored.append({key, RecordValues(rs)});
    }
    rs.close();
}

void CGridWriteBack::Apply(GridRows& rows, CFilledRecords& filled) const
{
    // m_newKeys holds row indexes, so rows must be the same grid, in the same order, that Write
    // was given.
    for (const auto& [r, key] : m_newKeys)
        SetGridCell(rows[r], 1, key);
    for (const auto& [key, values] : m_stored)
        filled.Remember(key, values);
}

bool WriteBackInTransaction(db::Connection& connection, CBooks books, CReport& report,
                            const std::function<void()>& write, const std::function<void()>& apply)
{
    if (!RefusableTransaction(connection, books, report, write))
        return false;
    apply();
    return true;
}

bool WriteBackGrid(db::Connection& connection, CBooks books, const db::BoundStatement& statement,
                   const CWriteBackOptions& options, GridRows& rows, CFilledRecords& filled,
                   CReport& report, const ProgressFn& progress)
{
    // One writer serves both callbacks, which is how Apply gets the keys and values Write
    // collected.
    CGridWriteBack writer(connection, statement, options);
    return WriteBackInTransaction(
        connection, books, report, [&] { writer.Write(rows, filled, progress); },
        [&] { writer.Apply(rows, filled); });
}
