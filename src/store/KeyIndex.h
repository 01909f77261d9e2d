#pragma once

// Values by a 64-bit key, in one chained array.

#include "store/ChunkedColumn.h"

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvantis {

// Values (rows, ids) by a 64-bit key (a path's hash, a parent id), without a heap block per key: the
// entries sit in one array, chained by bucket. Entries are only added; `clear` drops them all.
template <class Value> class KeyIndex {
public:
    void add(quint64 key, Value value)
    {
        if (m_entries.size() >= m_heads.size()) {
            // Twice the buckets: chain every entry again.
            const size_t buckets = std::max<size_t>(64, m_heads.size() * 2);
            m_shift = 64 - std::countr_zero(buckets);
            m_heads.assign(buckets, -1);
            for (size_t i = 0; i < m_entries.size(); ++i) {
                int& head = m_heads[bucketOf(m_entries[i].key)];
                m_entries[i].next = head;
                head = int(i);
            }
        }
        int& head = m_heads[bucketOf(folded(key))];
        m_entries.push_back(Entry{folded(key), value, head});
        head = int(m_entries.size() - 1);
    }
    // The values added under `key`, in the order they were added.
    [[nodiscard]] std::vector<Value> rows(quint64 key) const
    {
        std::vector<Value> found;
        if (m_heads.empty())
            return found;
        const std::uint32_t wanted = folded(key);
        for (int i = m_heads[bucketOf(wanted)]; i >= 0; i = m_entries[size_t(i)].next) {
            if (m_entries[size_t(i)].key == wanted)
                found.push_back(m_entries[size_t(i)].value);
        }
        std::reverse(found.begin(), found.end());
        return found;
    }
    // The value of the entry added last, when it was added under `key`; none otherwise.
    [[nodiscard]] Value* lastAddedUnder(quint64 key)
    {
        if (m_entries.empty() || m_entries[m_entries.size() - 1].key != folded(key))
            return nullptr;
        return &m_entries[m_entries.size() - 1].value;
    }
    void clear()
    {
        m_entries.clear();
        m_heads.clear();
        m_shift = 64;
    }
    [[nodiscard]] bool empty() const { return m_entries.empty(); }

private:
    // The key is kept folded to 32 bits: users check every value they get, so a rare collision only
    // costs a look.
    struct Entry {
        std::uint32_t key;
        Value value;
        int next; // the previous entry of the bucket; -1 for none
    };
    [[nodiscard]] static std::uint32_t folded(quint64 key) { return std::uint32_t(key ^ (key >> 32)); }
    [[nodiscard]] size_t bucketOf(std::uint32_t key) const
    {
        return size_t((quint64(key) * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }

    ChunkedColumn<Entry> m_entries;
    std::vector<int> m_heads; // the latest entry of each bucket
    int m_shift = 64;
};
using RowIndex = KeyIndex<int>;

} // namespace corvantis
