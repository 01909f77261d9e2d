#pragma once

// A column of fixed-size values kept in chunks.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace corvantis {

// A column's values in fixed-size chunks: growing never copies what is there and never keeps more
// than one part-filled chunk, so a large table costs what its rows hold. The first chunk grows
// step by step, so the small tables stay small.
template <class T> class ChunkedColumn {
public:
    static constexpr size_t kChunkShift = 12;
    static constexpr size_t kChunkSize = size_t(1) << kChunkShift;

    [[nodiscard]] size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    T& operator[](size_t i) { return m_chunks[i >> kChunkShift][i & (kChunkSize - 1)]; }
    const T& operator[](size_t i) const { return m_chunks[i >> kChunkShift][i & (kChunkSize - 1)]; }

    void push_back(T value)
    {
        if (m_chunks.empty() || m_chunks.back().size() == kChunkSize) {
            m_chunks.emplace_back();
            if (m_chunks.size() > 1)
                m_chunks.back().reserve(kChunkSize);
        }
        m_chunks.back().push_back(std::move(value));
        ++m_size;
    }
    void emplace_back() { push_back(T()); }
    void assign(size_t count, const T& value)
    {
        clear();
        reserve(count);
        for (size_t i = 0; i < count; ++i)
            push_back(value);
    }
    // Sizes the chunks for `count` values up front.
    void reserve(size_t count)
    {
        if (!m_chunks.empty() || count == 0)
            return;
        m_chunks.reserve((count + kChunkSize - 1) >> kChunkShift);
        m_chunks.emplace_back().reserve(std::min(count, kChunkSize));
    }
    void clear()
    {
        m_chunks.clear();
        m_size = 0;
    }
    void swap(ChunkedColumn& other) noexcept
    {
        m_chunks.swap(other.m_chunks);
        std::swap(m_size, other.m_size);
    }

private:
    std::vector<std::vector<T>> m_chunks;
    size_t m_size = 0;
};

} // namespace corvantis
