/*
 * Stores each distinct row of cell styles under a number and gives equal rows the same one. A
 * stored row is not altered in place: an edit builds a changed copy and Intern() finds or appends
 * it, so grid rows sharing a number don't affect each other. m_formatsOnly grows in step with
 * m_rows, and both are indexed by that number.
 */
#include "GridStyles.h"

#include <QHashFunctions>

namespace {

size_t HashOf(const CGridStyles::Row& row)
{
    // The members fill 4 + 4 + 2 + 2 bytes; padding could give equal rows different hashes.
    static_assert(sizeof(CGridStyles::Style) == 12, "styles are hashed as bytes");
    return qHashBits(row.data(), row.size() * sizeof(CGridStyles::Style));
}

} // namespace

CGridStyles::CGridStyles()
{
    Clear();
}

void CGridStyles::Clear()
{
    m_rows.assign(1, Row());
    m_index.clear();
    m_index.emplace(HashOf(m_rows[0]), 0);
    m_formatsOnly.assign(1, 0);
    // Remembered results name row numbers that are handed out again after a clear.
    m_transitions.fill(Transition());
}

quint32 CGridStyles::Intern(Row row)
{
    // Without its default tail a row has one form: {A, default} becomes {A}, and an all-default
    // row becomes empty, number 0.
    while (!row.empty() && row.back() == Style())
        row.pop_back();
    const size_t hash = HashOf(row);
    const auto [first, last] = m_index.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (m_rows[it->second] == row)
            return it->second;
    }
    const quint32 id = quint32(m_rows.size());
    m_rows.push_back(std::move(row));
    m_formatsOnly.push_back(kUnknown);
    m_index.emplace(hash, id);
    return id;
}

void CGridStyles::Set(Style& s, Field field, quint32 value)
{
    switch (field) {
    case Format:
        s.format = value;
        break;
    case State:
        s.state = value;
        break;
    case Back:
        s.back = quint16(value);
        break;
    case Fore:
        s.fore = quint16(value);
        break;
    }
}

quint32 CGridStyles::With(quint32 id, int col, Field field, quint32 value)
{
    if (Get(Cell(id, col), field) == value)
        return id;
    // The mask works because the table size, 256, is a power of two; a colliding change simply
    // overwrites the slot.
    const size_t slot =
        (size_t(id) * 0x9E3779B1u ^ size_t(col) * 0x85EBCA6Bu ^ size_t(field) ^ value * 31u) &
        (m_transitions.size() - 1);
    Transition& t = m_transitions[slot];
    if (t.from == id && t.col == col && t.field == field && t.value == value)
        return t.to;
    Row changed = m_rows[id];
    if (changed.size() <= size_t(col))
        changed.resize(size_t(col) + 1);
    Set(changed[size_t(col)], field, value);
    const quint32 to = Intern(std::move(changed));
    m_transitions[slot] = Transition{id, col, field, value, to};
    return to;
}

quint32 CGridStyles::FormatsOnly(quint32 id)
{
    if (m_formatsOnly[id] == kUnknown) {
        Row formats(m_rows[id].size());
        for (size_t c = 0; c < formats.size(); ++c)
            formats[c].format = m_rows[id][c].format;
        // Intern() may reallocate m_formatsOnly, so the element is looked up afterwards.
        const quint32 to = Intern(std::move(formats));
        m_formatsOnly[id] = to;
    }
    return m_formatsOnly[id];
}

quint32 CGridStyles::Cut(quint32 id, int count)
{
    if (m_rows[id].size() <= size_t(count))
        return id;
    return Intern(Row(m_rows[id].begin(), m_rows[id].begin() + count));
}
