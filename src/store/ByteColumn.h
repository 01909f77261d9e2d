#pragma once

// A column of byte arrays packed into pages.

#include "store/PlaceColumn.h"

#include <QByteArray>
#include <QHash>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvantis {

// A column's bytes (QByteArray), packed into pages of 64 KiB rather than a heap block each: a row
// holds the place of its value (4 or 8 bytes: `PlaceColumn`), and the page holds the value's length and its
// bytes, with the runs most common in the naming's change scripts (compact JSON) kept as one byte each.
// Reading gives a copy, the same bytes as were written; a null array is no value, an empty one is a value.
// Consecutive writes of the same value share one place; a shared place is never written over. A
// value written over with one of the same packed size keeps its place; otherwise its old bytes are
// dead, a page is let go once it holds nothing live, and the live values of mostly dead pages are
// moved once the dead bytes outweigh the live ones.
class ByteColumn {
public:
    ByteColumn() = default;
    ByteColumn(const ByteColumn&) = delete;
    ByteColumn& operator=(const ByteColumn&) = delete;
    ByteColumn(ByteColumn&&) noexcept = default;
    ByteColumn& operator=(ByteColumn&&) noexcept = default;
    ~ByteColumn() = default;

    [[nodiscard]] size_t size() const { return m_places.size(); }
    [[nodiscard]] bool empty() const { return m_places.empty(); }
    [[nodiscard]] bool isNull(size_t row) const { return m_places[row] == 0; }
    // The row's bytes; a null array for none.
    [[nodiscard]] QByteArray operator[](size_t row) const;
    // Keeps the bytes without the `leftOut` of them from `leftOutAt`, for the owner to put back.
    void set(size_t row, const QByteArray& bytes, qsizetype leftOutAt = 0, qsizetype leftOut = 0);
    // The same with the value already packed (`pack`).
    void setPacked(size_t row, std::string_view packed);
    // Appends the packed form of `bytes`, without the `leftOut` of them from `leftOutAt`, to `out`.
    static void pack(std::string& out, const QByteArray& bytes, qsizetype leftOutAt = 0,
                     qsizetype leftOut = 0);
    void push_back(const QByteArray& bytes);
    void assign(size_t count, const QByteArray& bytes);
    void reserve(size_t count) { m_places.reserve(count); }
    // Keeps only `rows`, in that order, their values copied as they are packed.
    void keepRows(const std::vector<int>& rows);
    void clear();
    void swap(ByteColumn& other) noexcept;

    // What the pages take, and what of it is live (lengths and bytes of the values held).
    [[nodiscard]] size_t pageBytes() const;
    [[nodiscard]] size_t liveBytes() const { return m_live; }

private:
    struct Page {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        size_t used = 0;
        size_t live = 0;
    };
    static constexpr size_t kPageSize = size_t(1) << 16;
    // A value this large (packed, with its length) takes a page of its own.
    static constexpr size_t kOwnPageFrom = kPageSize / 8;
    static constexpr std::uint32_t kNoPage = UINT32_MAX;

    // A place: the page's index plus one in the upper half, the offset in the page in the lower.
    [[nodiscard]] static quint64 placeOf(std::uint32_t page, size_t offset)
    {
        return (quint64(page) + 1) << 32 | quint64(offset);
    }
    [[nodiscard]] static std::uint32_t pageOf(quint64 place) { return std::uint32_t((place >> 32) - 1); }
    [[nodiscard]] static size_t offsetOf(quint64 place) { return size_t(place & 0xFFFFFFFFu); }
    // The packed value at a place, without its length; and its length with the length's own bytes.
    [[nodiscard]] std::string_view packedAt(quint64 place) const;
    [[nodiscard]] size_t footprintAt(quint64 place) const;
    // A place holding the packed value: the last one given out when it holds the same, else a new one.
    [[nodiscard]] quint64 acquire(std::string_view packed);
    [[nodiscard]] quint64 store(std::string_view packed);
    void release(quint64 place);
    [[nodiscard]] bool isShared(quint64 place) const
    {
        return place == m_last ? m_lastShares != 0 : m_shared.contains(place);
    }
    // The last place's sharing goes into the table once another place is given out.
    void settleLast()
    {
        if (m_lastShares != 0)
            m_shared[m_last] += std::exchange(m_lastShares, 0);
    }
    [[nodiscard]] std::uint32_t newPage(size_t capacity);
    void dropPage(std::uint32_t page);
    void compactIfWorthIt();

    PlaceColumn m_places; // by row; 0 for no value
    std::vector<Page> m_pages;
    std::vector<std::uint32_t> m_freePages; // indexes of pages let go
    // The rows beyond the first that a place serves; the last place's are counted in `m_lastShares`
    // until another place is given out (a place is the last one once at most: it comes fresh).
    QHash<quint64, std::uint32_t> m_shared;
    quint64 m_last = 0;                // the place last given out
    std::uint32_t m_lastShares = 0;    // the rows beyond the first that it serves
    std::uint32_t m_current = kNoPage; // the page that takes new values
    size_t m_nextPageSize = 1024;      // small at first, so a small table stays small
    size_t m_used = 0;                 // bytes given out in the pages
    size_t m_live = 0;                 // of which live
};
using DataColumn = ByteColumn;

} // namespace corvantis
