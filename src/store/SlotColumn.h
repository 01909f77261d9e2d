#pragma once

// A column of texts in which only the rows with a value hold a slot.

#include "store/ChunkedColumn.h"
#include "store/PackedTexts.h"

#include <QHash>
#include <QLatin1StringView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvantis {

// A column's texts (QString). Each row holds a 4-byte slot, and only the rows with a value hold one:
// most text columns are empty for most records (a file's worked-out path, an identity kept as
// numbers). Consecutive writes of the same value share one slot, so a pass stamp written to every
// record costs each row its slot alone. A shared slot is never written over; its row takes a slot of
// its own. Texts are packed (`PackedTexts`) and read as copies, unless the column keeps them whole:
// then a text shares its characters with the copies made of it, which suits texts that are handed
// around more than they are stored.
template <class T> class SlotColumn {
    static constexpr bool kPacked = std::is_same_v<T, QString>;
    using Read = std::conditional_t<kPacked, QString, const T&>;

public:
    [[nodiscard]] size_t size() const { return m_slots.size(); }
    [[nodiscard]] bool empty() const { return m_slots.empty(); }
    // The row's text; a null text for none.
    Read operator[](size_t row) const
    {
        const std::uint32_t slot = m_slots[row];
        return slot != 0 ? valueAt(slot - 1) : Read(nullText());
    }
    // Texts: calls `visit` with the row's text as a QLatin1StringView or a QStringView (empty, with no
    // data, for none), without a copy.
    template <class Visit> decltype(auto) visit(size_t row, Visit&& visit) const requires kPacked
    {
        const std::uint32_t slot = m_slots[row];
        if (slot == 0)
            return visit(QStringView());
        if (m_keepsWhole)
            return visit(QStringView(m_wholeTexts[slot - 1]));
        return m_values.visit(slot - 1, visit);
    }
    // Texts: keeps them whole from now on, and after `clear`; only while the column is empty.
    void keepTextsWhole() requires kPacked
    {
        if (m_slots.empty())
            m_keepsWhole = true;
    }
    // An empty column that keeps its values as this one does.
    [[nodiscard]] SlotColumn emptyLike() const
    {
        SlotColumn column;
        column.m_keepsWhole = m_keepsWhole;
        return column;
    }
    void set(size_t row, T text)
    {
        std::uint32_t& slot = m_slots[row];
        if (slot != 0 && !text.isNull() && !isShared(slot)) {
            if (kPacked && slot == m_last)
                m_lastText = text;
            putValue(slot - 1, std::move(text));
            return;
        }
        release(slot);
        slot = text.isNull() ? 0 : acquire(std::move(text));
    }
    void push_back(T text) { m_slots.push_back(text.isNull() ? 0 : acquire(std::move(text))); }
    // The same with a slot of its own, without a look at the text before: for texts that all differ.
    void pushDistinct(T text)
    {
        if (text.isNull()) {
            m_slots.push_back(0);
        } else if (!m_free.empty()) {
            const std::uint32_t slot = m_free.back();
            m_free.pop_back();
            putValue(slot - 1, std::move(text));
            m_slots.push_back(slot);
        } else {
            pushValue(std::move(text));
            m_slots.push_back(std::uint32_t(valueCount()));
        }
    }
    void assign(size_t count, const T& value)
    {
        clear();
        m_slots.reserve(count);
        for (size_t i = 0; i < count; ++i)
            push_back(value);
    }
    void reserve(size_t count) { m_slots.reserve(count); }
    void clear()
    {
        m_slots.clear();
        m_values.clear();
        m_wholeTexts.clear();
        m_free.clear();
        m_shared.clear();
        m_last = 0;
        m_lastShares = 0;
        m_lastText = T();
    }
    void swap(SlotColumn& other) noexcept
    {
        m_slots.swap(other.m_slots);
        m_values.swap(other.m_values);
        m_wholeTexts.swap(other.m_wholeTexts);
        m_free.swap(other.m_free);
        m_shared.swap(other.m_shared);
        std::swap(m_last, other.m_last);
        std::swap(m_lastShares, other.m_lastShares);
        m_lastText.swap(other.m_lastText);
        std::swap(m_keepsWhole, other.m_keepsWhole);
    }

private:
    [[nodiscard]] static const T& nullText()
    {
        static const T none;
        return none;
    }
    [[nodiscard]] bool isShared(std::uint32_t slot) const
    {
        return slot == m_last ? m_lastShares != 0 : m_shared.contains(slot);
    }
    [[nodiscard]] Read valueAt(size_t index) const
    {
        if (m_keepsWhole)
            return m_wholeTexts[index];
        return m_values[index];
    }
    [[nodiscard]] size_t valueCount() const { return m_keepsWhole ? m_wholeTexts.size() : m_values.size(); }
    void putValue(size_t index, T&& text)
    {
        if constexpr (kPacked) {
            if (!m_keepsWhole) {
                m_values.set(index, text);
                return;
            }
            m_wholeTexts[index] = std::move(text);
        } else {
            m_values[index] = std::move(text);
        }
    }
    void pushValue(T&& text)
    {
        if constexpr (kPacked) {
            if (!m_keepsWhole) {
                m_values.push_back(text);
                return;
            }
            m_wholeTexts.push_back(std::move(text));
        } else {
            m_values.push_back(std::move(text));
        }
    }
    void dropValue(size_t index)
    {
        if constexpr (kPacked) {
            if (!m_keepsWhole) {
                m_values.drop(index);
                return;
            }
            m_wholeTexts[index] = T();
        } else {
            m_values[index] = T();
        }
    }
    [[nodiscard]] bool isLast(const T& text) const
    {
        const auto same = [&](const T& last) {
            return last.size() == text.size() && (last.constData() == text.constData() || last == text);
        };
        if constexpr (kPacked)
            return same(m_lastText);
        else
            return same(m_values[m_last - 1]);
    }
    // A slot holding the text: the last one given out when it holds the same text, else a free or
    // new one.
    std::uint32_t acquire(T&& text)
    {
        if (m_last != 0 && isLast(text)) {
            ++m_lastShares;
            return m_last;
        }
        settleLast();
        std::uint32_t slot = 0;
        if constexpr (kPacked)
            m_lastText = text;
        if (!m_free.empty()) {
            slot = m_free.back();
            m_free.pop_back();
            putValue(slot - 1, std::move(text));
        } else {
            pushValue(std::move(text));
            slot = std::uint32_t(valueCount());
        }
        m_last = slot;
        return slot;
    }
    void release(std::uint32_t slot)
    {
        if (slot == 0)
            return;
        if (slot == m_last && m_lastShares != 0) {
            --m_lastShares;
            return;
        }
        if (const auto shared = slot == m_last ? m_shared.end() : m_shared.find(slot);
            shared != m_shared.end()) {
            if (--shared.value() == 0)
                m_shared.erase(shared);
            return;
        }
        dropValue(slot - 1);
        m_free.push_back(slot);
        if (m_last == slot) {
            m_last = 0;
            if constexpr (kPacked)
                m_lastText = T();
        }
    }
    // The last slot's sharing goes into the table once another slot is given out.
    void settleLast()
    {
        if (m_lastShares != 0)
            m_shared[m_last] += std::exchange(m_lastShares, 0);
    }

    ChunkedColumn<std::uint32_t> m_slots; // by row; 0 for no text
    // By slot - 1: the values, or the texts kept whole.
    std::conditional_t<kPacked, PackedTexts, ChunkedColumn<T>> m_values;
    ChunkedColumn<T> m_wholeTexts;
    std::vector<std::uint32_t> m_free; // slots that hold nothing
    // The rows beyond the first that a slot serves; the last slot's are counted in `m_lastShares`
    // until another slot is given out (a slot is the last one once at most: it comes fresh).
    QHash<std::uint32_t, std::uint32_t> m_shared;
    std::uint32_t m_last = 0;       // the slot last given out
    std::uint32_t m_lastShares = 0; // the rows beyond the first that it serves
    T m_lastText;                   // texts: what it holds
    bool m_keepsWhole = false;
};
using TextColumn = SlotColumn<QString>;

} // namespace corvantis
