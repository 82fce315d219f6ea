#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

// The end of each cell's text in a grid row's text, counted from the row's start: two bytes a
// cell while every end is below 65536, four once one is not (the rows of a list are short, and a
// list of 10^6 rows keeps one of these per row).
class CGridCellEnds
{
public:
    CGridCellEnds() = default;
    CGridCellEnds(const CGridCellEnds&) = delete;
    CGridCellEnds& operator=(const CGridCellEnds&) = delete;
    CGridCellEnds(CGridCellEnds&& o) noexcept
        : m_data(std::exchange(o.m_data, nullptr)), m_size(std::exchange(o.m_size, 0)),
          m_wide(std::exchange(o.m_wide, false))
    {
    }
    CGridCellEnds& operator=(CGridCellEnds&& o) noexcept
    {
        if (this != &o) {
            release();
            m_data = std::exchange(o.m_data, nullptr);
            m_size = std::exchange(o.m_size, 0);
            m_wide = std::exchange(o.m_wide, false);
        }
        return *this;
    }
    ~CGridCellEnds() { release(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    quint32 operator[](size_t i) const
    {
        return m_wide ? static_cast<const quint32*>(m_data)[i]
                      : static_cast<const quint16*>(m_data)[i];
    }
    quint32 back() const { return (*this)[m_size - 1]; }
    void set(size_t i, quint32 end)
    {
        if (!m_wide && end > 0xFFFF)
            widen();
        if (m_wide)
            static_cast<quint32*>(m_data)[i] = end;
        else
            static_cast<quint16*>(m_data)[i] = quint16(end);
    }
    // count ends: the first ones kept, the new ones `end`.
    void resize(size_t count, quint32 end)
    {
        const bool wide = m_wide || end > 0xFFFF;
        void* data = count == 0 ? nullptr : allocate(count, wide);
        const size_t kept = std::min(count, size_t(m_size));
        for (size_t i = 0; i < count; ++i) {
            const quint32 value = i < kept ? (*this)[i] : end;
            if (wide)
                static_cast<quint32*>(data)[i] = value;
            else
                static_cast<quint16*>(data)[i] = quint16(value);
        }
        release();
        m_data = data;
        m_size = quint32(count);
        m_wide = wide;
    }

private:
    static void* allocate(size_t count, bool wide)
    {
        return wide ? static_cast<void*>(new quint32[count])
                    : static_cast<void*>(new quint16[count]);
    }
    void release()
    {
        if (m_wide)
            delete[] static_cast<quint32*>(m_data);
        else
            delete[] static_cast<quint16*>(m_data);
        m_data = nullptr;
    }
    void widen()
    {
        auto* wide = new quint32[m_size];
        for (size_t i = 0; i < m_size; ++i)
            wide[i] = static_cast<const quint16*>(m_data)[i];
        delete[] static_cast<quint16*>(m_data);
        m_data = wide;
        m_wide = true;
    }

    void* m_data = nullptr;
    quint32 m_size = 0;
    bool m_wide = false;
};
