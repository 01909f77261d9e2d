#pragma once

// A column of places in packed storage, narrow while they fit.

#include "store/ChunkedColumn.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace corvantis {

// Places in packed storage (a page's or block's index plus one in the upper 32 bits, the offset in it
// in the lower; 0 for none), by row: 4 bytes each while every index and offset fits 16 bits, 8 once
// one does not.
class PlaceColumn {
public:
    [[nodiscard]] size_t size() const { return m_wide ? m_wideOnes.size() : m_narrowOnes.size(); }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] quint64 operator[](size_t row) const
    {
        return m_wide ? m_wideOnes[row] : widened(m_narrowOnes[row]);
    }
    void set(size_t row, quint64 place)
    {
        if (!m_wide && !fits(place))
            widen();
        if (m_wide)
            m_wideOnes[row] = place;
        else
            m_narrowOnes[row] = narrowed(place);
    }
    void push_back(quint64 place)
    {
        if (!m_wide && !fits(place))
            widen();
        if (m_wide)
            m_wideOnes.push_back(place);
        else
            m_narrowOnes.push_back(narrowed(place));
    }
    void reserve(size_t count)
    {
        if (m_wide)
            m_wideOnes.reserve(count);
        else
            m_narrowOnes.reserve(count);
    }
    void swap(PlaceColumn& other) noexcept
    {
        m_narrowOnes.swap(other.m_narrowOnes);
        m_wideOnes.swap(other.m_wideOnes);
        std::swap(m_wide, other.m_wide);
    }

private:
    // Narrowed, the index and the offset take 16 bits each.
    [[nodiscard]] static bool fits(quint64 place)
    {
        return (place >> 32) <= 0xFFFF && (place & 0xFFFFFFFFu) <= 0xFFFF;
    }
    [[nodiscard]] static std::uint32_t narrowed(quint64 place)
    {
        return std::uint32_t((place >> 32) << 16 | (place & 0xFFFF));
    }
    [[nodiscard]] static quint64 widened(std::uint32_t place)
    {
        return quint64(place >> 16) << 32 | (place & 0xFFFF);
    }
    void widen()
    {
        m_wideOnes.reserve(m_narrowOnes.size());
        for (size_t row = 0; row < m_narrowOnes.size(); ++row)
            m_wideOnes.push_back(widened(m_narrowOnes[row]));
        m_narrowOnes.clear();
        m_wide = true;
    }

    ChunkedColumn<std::uint32_t> m_narrowOnes;
    ChunkedColumn<quint64> m_wideOnes;
    bool m_wide = false;
};

} // namespace corvantis
