#pragma once

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace corvantis {

// A set of values without a heap block for each: the values in one array in the order they came, and
// a table of their places by a 64-bit key the caller works out (a hash, or one made ahead on other
// threads). Equal values must have equal keys; values whose keys collide are told apart by `==`.
template <class T> class FlatSet {
public:
    // Adds the value; NO when an equal one is in already.
    bool insert(T value, quint64 key)
    {
        if (2 * (m_values.size() + 1) > m_slots.size())
            grow(std::max<size_t>(64, 2 * m_slots.size()));
        Slot& slot = m_slots[find(value, key)];
        if (slot.place != 0)
            return false;
        m_values.push_back(std::move(value));
        m_keys.push_back(key);
        slot = {std::uint32_t(key >> 32), std::uint32_t(m_values.size())};
        return true;
    }
    [[nodiscard]] bool contains(const T& value, quint64 key) const
    {
        return !m_slots.empty() && m_slots[find(value, key)].place != 0;
    }
    // Starts fetching the slot where a value with this key is looked up first, ahead of an `insert`
    // or `contains` to come: in a large set each look-up waits for memory otherwise.
    void prefetch(quint64 key) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[size_t(key) & (m_slots.size() - 1)]);
    }
    // Room for `count` more values.
    void reserve(size_t count)
    {
        m_values.reserve(m_values.size() + count);
        m_keys.reserve(m_keys.size() + count);
        const size_t slots = std::bit_ceil(std::max<size_t>(64, 2 * (m_values.size() + count)));
        if (slots > m_slots.size())
            grow(slots);
    }
    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        std::vector<T>().swap(m_values);
        std::vector<quint64>().swap(m_keys);
    }
    [[nodiscard]] size_t size() const { return m_values.size(); }
    // The values in the order they were added.
    [[nodiscard]] std::span<const T> values() const { return m_values; }
    // The same, for the owner to take them over once it looks nothing up in the set: a value moved
    // out is not found any more.
    [[nodiscard]] std::span<T> valuesToTakeOver() { return m_values; }
    // Their keys, in the same order.
    [[nodiscard]] std::span<const quint64> keys() const { return m_keys; }

private:
    // The key's low bits choose the slot; its high half tells most values apart without a look at them.
    struct Slot {
        std::uint32_t keyHigh = 0;
        std::uint32_t place = 0; // the value's index + 1; 0 for a free slot
    };
    // The slot holding the value, or the free one where it would go.
    [[nodiscard]] size_t find(const T& value, quint64 key) const
    {
        const size_t mask = m_slots.size() - 1;
        const auto keyHigh = std::uint32_t(key >> 32);
        for (size_t at = size_t(key) & mask;; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.place == 0 || (slot.keyHigh == keyHigh && m_values[slot.place - 1] == value))
                return at;
        }
    }
    // A power of two, at most half of them used.
    void grow(size_t slots)
    {
        m_slots.assign(slots, Slot{});
        const size_t mask = slots - 1;
        for (size_t place = 0; place < m_values.size(); ++place) {
            size_t at = size_t(m_keys[place]) & mask;
            while (m_slots[at].place != 0)
                at = (at + 1) & mask;
            m_slots[at] = {std::uint32_t(m_keys[place] >> 32), std::uint32_t(place + 1)};
        }
    }

    std::vector<Slot> m_slots;
    std::vector<T> m_values;
    std::vector<quint64> m_keys; // by place
};

} // namespace corvantis
