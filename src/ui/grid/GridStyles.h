#pragma once

#include <QtGlobal>

#include <array>
#include <unordered_map>
#include <vector>

// The distinct rows of cell styles of a grid (format, state, colours), each kept once and found
// again by content: the rows of a long list look alike, so a row costs the number of its style
// row instead of a style per cell. A style row holds its cells from column 0; the cells past its
// end have the default style. Style rows are never removed before Clear().
class CGridStyles
{
public:
    struct Style
    {
        quint32 format = 0;
        quint32 state = 0;
        quint16 back = 0; // 0: the grid's colour, else a number into the grid's colours
        quint16 fore = 0;
        bool operator==(const Style& o) const
        {
            return format == o.format && state == o.state && back == o.back && fore == o.fore;
        }
    };
    using Row = std::vector<Style>;
    enum Field { Format, State, Back, Fore };

    CGridStyles();

    // The style of cell col of style row id.
    Style Cell(quint32 id, int col) const
    {
        const Row& row = m_rows[id];
        return size_t(col) < row.size() ? row[size_t(col)] : Style();
    }
    const Row& At(quint32 id) const { return m_rows[id]; }
    // The number of a style row (added when new); 0 is the row of default styles.
    quint32 Intern(Row row);
    // Style row id with one field of cell col set to value; id itself when it already holds it.
    quint32 With(quint32 id, int col, Field field, quint32 value);
    // The row a new grid row below a row of style id starts with: the formats of the row above,
    // the rest default.
    quint32 FormatsOnly(quint32 id);
    // Style row id cut to its first count cells.
    quint32 Cut(quint32 id, int count);
    // Every style row gone but the default one.
    void Clear();

    static quint32 Get(const Style& s, Field field)
    {
        switch (field) {
        case Format:
            return s.format;
        case State:
            return s.state;
        case Back:
            return s.back;
        case Fore:
            return s.fore;
        }
        return 0;
    }

private:
    static void Set(Style& s, Field field, quint32 value);

    std::vector<Row> m_rows;
    std::unordered_multimap<size_t, quint32> m_index; // content hash -> number
    std::vector<quint32> m_formatsOnly;               // by number; kUnknown until asked
    struct Transition
    {
        quint32 from = kUnknown;
        int col = 0;
        Field field = Format;
        quint32 value = 0;
        quint32 to = 0;
    };
    // The last changes made, so that a fill or a selection that sets the same cell on row after
    // row looks up its result instead of building and hashing a style row each time.
    std::array<Transition, 256> m_transitions;
    static constexpr quint32 kUnknown = 0xFFFFFFFFu;
};
