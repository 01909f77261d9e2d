#pragma once

// Rows by the hash of a value they hold, in an open-addressed table.

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvantis {

// Rows by a 64-bit hash of a value each holds, for a table that can read a row's value and hash it
// again: an open-addressed table of row numbers, with a byte of each hash beside them so that a look
// reads few rows, and no keys or copies of the values. The owner compares a row's value where its byte
// matches, and makes room by adding every row again (`reset`). Rows are never taken out: a row whose
// value changed may still stand under its old hash, where looks for other values pass it by.
class HashedRows {
public:
    [[nodiscard]] bool hasRoomFor(size_t count) const { return (m_used + count) * 4 <= m_slots * 3; }
    // Empties the table, with room for `count` rows.
    void reset(size_t count)
    {
        m_slots = std::max<size_t>(64, count + count / 3 + 1);
        m_tags = std::make_unique<std::uint8_t[]>(m_slots);
        // Only slots with a tag are read: the rows need no clearing, and pages never used stay untouched.
        m_rows.reset(new int[m_slots]);
        m_used = 0;
    }
    // Adds the row under the hash; there must be room.
    void add(quint64 hash, int row)
    {
        size_t at = startOf(hash);
        while (m_tags[at] != 0)
            at = nextOf(at);
        m_tags[at] = tagOf(hash);
        m_rows[at] = row;
        ++m_used;
    }
    // Starts fetching where a row under this hash is looked up or added, ahead of doing so.
    void prefetch(quint64 hash) const
    {
        if (m_slots == 0)
            return;
        __builtin_prefetch(&m_tags[startOf(hash)]);
        __builtin_prefetch(&m_rows[startOf(hash)]);
    }
    // Calls `matches` with each row added under a hash like this one, until it answers YES; answers
    // whether one did.
    template <class Matches> bool findIf(quint64 hash, Matches&& matches) const
    {
        if (m_slots == 0)
            return false;
        const std::uint8_t tag = tagOf(hash);
        for (size_t at = startOf(hash); m_tags[at] != 0; at = nextOf(at)) {
            if (m_tags[at] == tag && matches(m_rows[at]))
                return true;
        }
        return false;
    }
    void clear() { *this = HashedRows(); }

private:
    // The high bit marks a slot in use.
    [[nodiscard]] static std::uint8_t tagOf(quint64 hash) { return std::uint8_t(0x80 | (hash >> 57)); }
    [[nodiscard]] size_t startOf(quint64 hash) const
    {
        return size_t((quint64(std::uint32_t(hash)) * m_slots) >> 32);
    }
    [[nodiscard]] size_t nextOf(size_t at) const { return at + 1 == m_slots ? 0 : at + 1; }

    std::unique_ptr<std::uint8_t[]> m_tags; // by slot: 0 for a free one
    std::unique_ptr<int[]> m_rows;          // by slot
    size_t m_slots = 0;
    size_t m_used = 0;
};

} // namespace corvantis
