#pragma once

// A column of one bit a row.

#include <QtGlobal>

#include <cstddef>
#include <utility>
#include <vector>

namespace corvantis {

// A flag by row, a bit each: whether a number or data column's row holds a value.
class BitColumn {
public:
    [[nodiscard]] size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    bool operator[](size_t i) const { return (m_words[i >> 6] >> (i & 63)) & 1; }
    void set(size_t i, bool value)
    {
        const quint64 bit = quint64(1) << (i & 63);
        m_words[i >> 6] = value ? m_words[i >> 6] | bit : m_words[i >> 6] & ~bit;
    }
    void push_back(bool value)
    {
        if ((m_size & 63) == 0)
            m_words.push_back(0);
        ++m_size;
        set(m_size - 1, value);
    }
    void assign(size_t count, bool value)
    {
        m_words.assign((count + 63) >> 6, value ? ~quint64(0) : 0);
        m_size = count;
        // Bits past the end stay clear, as `push_back` expects.
        if (value && (count & 63) != 0)
            m_words.back() &= (quint64(1) << (count & 63)) - 1;
    }
    void reserve(size_t count) { m_words.reserve((count + 63) >> 6); }
    void clear() { *this = BitColumn(); }
    void swap(BitColumn& other) noexcept { std::swap(*this, other); }

private:
    std::vector<quint64> m_words;
    size_t m_size = 0;
};

} // namespace corvantis
