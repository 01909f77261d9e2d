#pragma once

#include "store/StoreSchema.h"

#include <QHash>
#include <QLatin1StringView>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <limits>
#include <memory>
#include <utility>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace corvantis {

struct NewNodeRow;
class ByteColumn;
class TableData;

// The bytes a record keeps a text attribute's value as, or works it out from: two records whose keys
// for one attribute are alike have equal texts there. `wide`: UTF-16 units, otherwise Latin-1;
// `workedOut`: the text is worked out from these bytes, not the bytes themselves.
struct TextKey {
    const void* bytes = nullptr;
    size_t size = 0;
    bool wide = false;
    bool workedOut = false;
};

// One value of a record as queries and sort orders read it, without copying the texts the store
// keeps. A text the store works out on reading (a file's full path or sort name, an identity) is held
// by the reference itself. Bytes are read out only when asked for (`bytes`): a byte column keeps
// them packed.
struct FieldRef {
    enum class Kind : std::uint8_t { Null, Integer, Real, Text, Data };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    const QString* text = nullptr;
    // Data: the bytes of a value, or the row of a byte column that holds them.
    const QByteArray* data = nullptr;
    const ByteColumn* dataColumn = nullptr;
    size_t dataRow = 0;
    // A change script whose first step's name the column leaves out: the table and attribute whose
    // text in the same row puts it back (see `TableData`).
    const TableData* namingTable = nullptr;
    int namingAttribute = -1;
    QString derived; // what `text` points at for a worked-out text

    FieldRef() = default;
    FieldRef(const FieldRef& other) { *this = other; }
    FieldRef& operator=(const FieldRef& other)
    {
        if (this == &other)
            return *this;
        kind = other.kind;
        integer = other.integer;
        real = other.real;
        data = other.data;
        dataColumn = other.dataColumn;
        dataRow = other.dataRow;
        namingTable = other.namingTable;
        namingAttribute = other.namingAttribute;
        derived = other.derived;
        text = other.text == &other.derived ? &derived : other.text;
        return *this;
    }
    ~FieldRef() = default;

    [[nodiscard]] static FieldRef of(const StoredValue& value);
    // The value as a record object reads it: a text ("" for none), a number (0 for none).
    [[nodiscard]] QString textValue() const { return kind == Kind::Text ? *text : QString(); }
    [[nodiscard]] qint64 integerValue() const
    {
        return kind == Kind::Integer ? integer : kind == Kind::Real ? qint64(real) : qint64(0);
    }
    // The bytes of a Data value (a copy); a null array for any other kind.
    [[nodiscard]] QByteArray bytes() const;
    // Whether `bytes` would give an array that is not null, without making it.
    [[nodiscard]] bool hasBytes() const;
    [[nodiscard]] static FieldRef ofDerivedText(QString text)
    {
        FieldRef ref;
        ref.kind = Kind::Text;
        ref.derived = std::move(text);
        ref.text = &ref.derived;
        return ref;
    }
};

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
    [[nodiscard]] static bool fits(quint64 place) { return (place >> 32) <= 0xFFFF && (place & 0xFFFFFFFFu) <= 0xFFFF; }
    [[nodiscard]] static std::uint32_t narrowed(quint64 place)
    {
        return std::uint32_t((place >> 32) << 16 | (place & 0xFFFF));
    }
    [[nodiscard]] static quint64 widened(std::uint32_t place) { return quint64(place >> 16) << 32 | (place & 0xFFFF); }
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

// Texts packed one after another in blocks that never move: a text takes a 4-byte length and its
// characters (a byte each when every one is Latin-1, else two) instead of a heap block and a QString of
// its own. A text is read as a copy, so nothing handed out points into the blocks; the room of texts
// dropped or written over is taken back by packing the kept ones again once it outweighs them.
class PackedTexts {
public:
    [[nodiscard]] size_t size() const { return m_places.size(); }
    // The text at `index`; a null text where the index holds none.
    [[nodiscard]] QString operator[](size_t index) const;
    // Calls `visit` with the text at `index` as a QLatin1StringView or a QStringView (empty for none),
    // answering what it answers.
    template <class Visit> decltype(auto) visit(size_t index, Visit&& visit) const
    {
        const Place place = placeAt(index);
        if (place.block == kNone)
            return visit(QStringView());
        const char* at = m_blocks[place.block].get() + place.offset;
        std::uint32_t header = 0;
        std::memcpy(&header, at, sizeof header);
        const qsizetype length = qsizetype(header >> 1);
        if (header & 1)
            return visit(QStringView(reinterpret_cast<const char16_t*>(at + sizeof header), length));
        return visit(QLatin1StringView(at + sizeof header, length));
    }
    [[nodiscard]] bool equals(size_t index, const QString& text) const
    {
        return visit(index, [&](auto view) { return view.size() == text.size() && view == text; });
    }
    // Adds the text (not null) at a new index, which it answers.
    size_t push_back(const QString& text);
    // Writes the text (not null) over what the index holds.
    void set(size_t index, const QString& text);
    // Leaves the index holding nothing.
    void drop(size_t index);
    void clear() { *this = PackedTexts(); }
    void swap(PackedTexts& other) noexcept { std::swap(*this, other); }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    static constexpr size_t kBlockSize = size_t(64) << 10;
    struct Place {
        std::uint32_t block = kNone;
        std::uint32_t offset = 0;
    };
    [[nodiscard]] static bool isWide(const QString& text);
    [[nodiscard]] static size_t roomFor(size_t length, bool wide);
    [[nodiscard]] size_t roomAt(size_t index) const;
    // Room in the blocks for a text taking `room` bytes.
    Place placeFor(size_t room);
    // Writes the text into the blocks; answers where.
    Place write(const QString& text);
    void packIfWorthIt();
    [[nodiscard]] Place placeAt(size_t index) const
    {
        const quint64 place = m_places[index];
        return place == 0 ? Place() : Place{std::uint32_t((place >> 32) - 1), std::uint32_t(place)};
    }
    [[nodiscard]] static quint64 placeValue(Place place)
    {
        return place.block == kNone ? 0 : (quint64(place.block) + 1) << 32 | place.offset;
    }

    PlaceColumn m_places;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::uint32_t m_filling = kNone; // the block that takes the next small texts
    size_t m_filled = 0;             // bytes of it taken
    size_t m_kept = 0;               // bytes of the texts held
    size_t m_dropped = 0;            // bytes of the texts dropped or written over
};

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
    template <class Visit> decltype(auto) visit(size_t row, Visit&& visit) const
        requires kPacked
    {
        const std::uint32_t slot = m_slots[row];
        if (slot == 0)
            return visit(QStringView());
        if (m_keepsWhole)
            return visit(QStringView(m_wholeTexts[slot - 1]));
        return m_values.visit(slot - 1, visit);
    }
    // Texts: keeps them whole from now on, and after `clear`; only while the column is empty.
    void keepTextsWhole()
        requires kPacked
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
        if (const auto shared = slot == m_last ? m_shared.end() : m_shared.find(slot); shared != m_shared.end()) {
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
    std::vector<std::uint32_t> m_free;            // slots that hold nothing
    // The rows beyond the first that a slot serves; the last slot's are counted in `m_lastShares`
    // until another slot is given out (a slot is the last one once at most: it comes fresh).
    QHash<std::uint32_t, std::uint32_t> m_shared;
    std::uint32_t m_last = 0;       // the slot last given out
    std::uint32_t m_lastShares = 0; // the rows beyond the first that it serves
    T m_lastText;                                 // texts: what it holds
    bool m_keepsWhole = false;
};
using TextColumn = SlotColumn<QString>;

// A column's bytes (QByteArray), packed into pages of 64 KiB rather than a heap block each: a row
// holds the place of its value (4 or 8 bytes: `PlaceColumn`), and the page holds the value's length and its bytes, with
// the runs most common in the naming's change scripts (compact JSON) kept as one byte each. Reading
// gives a copy, the same bytes as were written; a null array is no value, an empty one is a value.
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
    static void pack(std::string& out, const QByteArray& bytes, qsizetype leftOutAt = 0, qsizetype leftOut = 0);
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

    PlaceColumn m_places;                    // by row; 0 for no value
    std::vector<Page> m_pages;
    std::vector<std::uint32_t> m_freePages;  // indexes of pages let go
    // The rows beyond the first that a place serves; the last place's are counted in `m_lastShares`
    // until another place is given out (a place is the last one once at most: it comes fresh).
    QHash<quint64, std::uint32_t> m_shared;
    quint64 m_last = 0;                      // the place last given out
    std::uint32_t m_lastShares = 0;          // the rows beyond the first that it serves
    std::uint32_t m_current = kNoPage;       // the page that takes new values
    size_t m_nextPageSize = 1024;            // small at first, so a small table stays small
    size_t m_used = 0;                       // bytes given out in the pages
    size_t m_live = 0;                       // of which live
};
using DataColumn = ByteColumn;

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

// The saved records of one table, column by column: a column that no record ever set keeps no
// storage, so the many attributes that most files never use cost nothing. Rows stay where they are
// when records are deleted (they are marked dead) until the table is compacted; the indexes (folded
// full path and parent for the node table, the exact path for the source item table) may hold stale
// rows, so their users check each row.
class TableData {
public:
    explicit TableData(StoreTable table);

    [[nodiscard]] StoreTable table() const { return m_table; }
    [[nodiscard]] int rowCount() const { return int(m_ids.size()); }
    [[nodiscard]] int liveCount() const { return m_live; }
    // The row of a live record; -1 when there is none.
    [[nodiscard]] int rowOf(qint64 id) const;
    [[nodiscard]] bool isLive(int row) const { return m_live_rows[size_t(row)] != 0; }
    [[nodiscard]] qint64 idAt(int row) const { return m_ids[size_t(row)]; }
    [[nodiscard]] Entity entityAt(int row) const { return Entity(m_entities[size_t(row)]); }
    // Whether rows ascend by id, so a scan gives insertion order without sorting.
    [[nodiscard]] bool rowsAscendById() const { return m_ascending; }

    [[nodiscard]] FieldRef field(int row, int index) const;
    // The bytes the row's text attribute is kept as or worked out from (see `TextKey`); false for a
    // null text and for texts worked out from more than one attribute.
    [[nodiscard]] bool textKey(int row, int index, TextKey& key) const;
    // Grows whenever a value of the attribute may have changed in a record the table already held
    // (texts worked out from other attributes included), or a record came back under an id the
    // table had seen: an order of records by the attribute found earlier still holds while it stays
    // the same.
    [[nodiscard]] quint64 changesOf(int index) const;
    [[nodiscard]] StoredValue valueAt(int row, int index) const;
    [[nodiscard]] RecordValues rowValues(int row) const;
    // The same without the attributes in `skipped` (by index), which the values mark as not loaded,
    // with room for `headroom` more values to be written.
    [[nodiscard]] RecordValues rowValues(int row, quint64 skipped, size_t headroom) const;
    // Gives the values every attribute they did not load from the row.
    void fillNotLoaded(int row, RecordValues& values) const;

    void append(qint64 id, Entity entity, const RecordValues& values);
    // The same, taking the values over rather than copying them.
    void append(qint64 id, Entity entity, RecordValues&& values);
    void set(int row, int index, StoredValue value);
    // A change script (not null) packed ahead, off the store's lock: appends to `packed` its packed
    // form for a row whose name (source script) or new name (result script) is `name`; answers the
    // length of the name it leaves out, for `setPackedScript`.
    [[nodiscard]] static qsizetype packScript(int index, const QByteArray& script, const QString& name,
                                              std::string& packed);
    // Writes the script as `set` would, taking what `packScript` gave while the row's name is still
    // `name`, the whole way through `set` otherwise.
    void setPackedScript(int row, int index, const QByteArray& script, std::string_view packed, qsizetype nameLength,
                         const QString& name);
    void kill(int row);
    // Drops dead rows and stale index entries once they outweigh the live ones.
    void compactIfWorthIt();

    // A change script (node table) whose first step's name is left out of its column, with that name
    // as UTF-8 put back: the bytes as they were written.
    [[nodiscard]] QByteArray scriptWithName(size_t row, int nameIndex, QByteArray script) const;

    // Whether the node's full path is not kept but worked out from its folder's path and its name.
    [[nodiscard]] bool hasDerivedPath(int row) const { return (m_derived[size_t(row)] & kDerivedPath) != 0; }

    // Rows whose full path folds to the same key as `path` (node table), or whose parent is `parentId`;
    // possibly with dead or stale rows, and with repeats.
    [[nodiscard]] std::vector<int> rowsWithFoldedPathOf(const QString& path) const;
    [[nodiscard]] std::vector<int> rowsWithParent(qint64 parentId) const;
    // Rows whose `cannotBeRenamedBefore` is `nodeId` (node table); possibly with dead or stale rows.
    [[nodiscard]] std::vector<int> rowsWaitingFor(qint64 nodeId) const;
    [[nodiscard]] bool hasIndexes() const { return m_table == StoreTable::Node; }
    // Rows of the source item table whose path is `path`; possibly with dead rows and repeats.
    [[nodiscard]] std::vector<int> rowsWithSourcePath(const QString& path) const;
    // Whether a live row of the source item table has exactly `path`, whose `sourcePathKey` is `key`.
    [[nodiscard]] bool hasLiveSourcePath(const QString& path, quint64 key) const;
    // Appends new source items with these paths (whose `sourcePathKey`s are `keys`, as many), taken
    // over, and default flags, as `append` would one by one, each with the id `nextId` gives next. The
    // rows, the path column and the path index of a long list are filled side by side.
    void appendSourceItems(std::span<QString> paths, std::span<const quint64> keys,
                           const std::function<qint64()>& nextId);
    // Makes room in the source item table's path index for `count` more rows.
    void reserveSourcePaths(size_t count);
    // Starts fetching the index's place for a path with this key, ahead of a look or an append.
    void prefetchSourcePath(quint64 key) const { m_sourcePathIndex.prefetch(key); }
    // The key of a source item's path in the table's index.
    [[nodiscard]] static quint64 sourcePathKey(QStringView path) { return quint64(qHash(path, size_t(0))); }
    // Makes room for `count` more rows, ahead of appending them one by one.
    void reserveRows(size_t count);

    // Appends new records of the node table as `append` would with the same values, column by
    // column; their texts are taken over. Random keys are kept as numbers where they are 32
    // upper-case hexadecimal digits, as `set` and `append` keep them.
    void appendNodeRows(std::vector<NewNodeRow>& rows);

private:
    struct Column {
        AttributeType type = AttributeType::String;
        StoredValue defaultValue;
        // Only the vector of the column's kind is used, and only once a record set a value.
        TextColumn texts;
        DataColumn data;
        // Integers in the narrowest width that holds every value so far (1, 4 or 8 bytes): flags and
        // small numbers, most of the table, take a byte or four.
        ChunkedColumn<std::int8_t> bytes;
        ChunkedColumn<std::int32_t> words;
        ChunkedColumn<qint64> integers;
        std::uint8_t width = 1;
        ChunkedColumn<double> reals;
        BitColumn present; // numbers and data: whether the record has a value
        bool materialized = false;
    };

    void materialize(Column& column, size_t rows);
    [[nodiscard]] static qint64 integerAt(const Column& column, size_t row);
    static void appendInteger(Column& column, qint64 value);
    static void appendValue(Column& column, StoredValue value);
    // A live row for the record, its values still to be appended to the columns; answers the row.
    int addRow(qint64 id, Entity entity);
    template <class Values> void appendRow(qint64 id, Entity entity, Values& values);
    static void setInteger(Column& column, size_t row, qint64 value);
    static void widen(Column& column, std::uint8_t width);
    void indexRow(int row);
    void indexParent(qint64 parent, int row);
    void rebuild();
    // A file's full path is kept only where it is not its folder's path, "/" and its name on disk (the
    // name with every "/" as ":"); the folders' paths are kept once each. Its sort name is kept only
    // where it is not the one its name on disk gives.
    static constexpr std::uint8_t kDerivedPath = 1;
    static constexpr std::uint8_t kDerivedSortName = 2;
    // A random sort key (32 upper-case hexadecimal digits) is kept as two numbers, its text worked out
    // on reading.
    static constexpr std::uint8_t kNumberedRandomKey = 4;
    // A new name that is the name itself is not kept but read from the name.
    static constexpr std::uint8_t kSameFinalName = 8;
    // A change script whose first step names the item as its name (the source script) or its new name
    // (the result script of a one-step list) keeps that name out, to be put back on reading.
    static constexpr std::uint8_t kSourceScriptNamed = 16;
    static constexpr std::uint8_t kResultScriptNamed = 32;
    struct ScriptNaming {
        int nameIndex;
        std::uint8_t flag;
    };
    [[nodiscard]] static std::optional<ScriptNaming> scriptNaming(int scriptIndex);
    // Whether the script's first step names the item as the row's text `nameIndex`; answers how many
    // bytes that name takes (none when it does not, or is empty).
    [[nodiscard]] qsizetype scriptNameLength(int row, int nameIndex, const QByteArray& script) const;
    // Whether the row's text `nameIndex` that a script's name is read from is `name` (empty for none).
    [[nodiscard]] bool scriptNameIs(int row, int nameIndex, const QString& name) const;
    // Keeps the script's name in its column, before the text it is put back from changes.
    void keepScriptName(int row, int scriptIndex);
    using RandomKeyNumbers = std::array<quint64, 2>;
    [[nodiscard]] static std::optional<RandomKeyNumbers> randomKeyNumbers(const QString& text);
    [[nodiscard]] static QString randomKeyText(const RandomKeyNumbers& numbers);
    void keepRandomKeyAsNumbers(int row);
    [[nodiscard]] RandomKeyNumbers& randomKeySlot(int row);
    [[nodiscard]] bool pathFollowsFolder(int row, const QString& path) const;
    [[nodiscard]] QString derivedPathOf(int row) const;
    [[nodiscard]] QString derivedSortNameOf(int row) const;
    // The attributes of the row that are worked out on reading, by index.
    [[nodiscard]] quint64 workedOutAt(int row) const;
    // The attribute's text as it is worked out; none when the row keeps it (or it is no text).
    [[nodiscard]] std::optional<QString> workedOutText(int row, int index) const;
    [[nodiscard]] bool nameEndsPath(int row, const QString& path) const;
    // `name` is a QString, QStringView or QLatin1StringView.
    template <class Name> [[nodiscard]] static bool nameEndsPath(Name name, const QString& path);
    // An item's identity ("device:inode", then ":b" or ":g" and a number, or "") kept as numbers.
    // A device number that does not fit 32 bits keeps the identity as text.
    struct Identity {
        quint64 inode = 0;
        qint64 birth = 0;
        std::uint32_t device = 0;
        // u'b' or u'g', u' ' for no birth, u'-' for ""; 0 when the text column holds the identity
        char16_t birthKind = 0;
    };
    [[nodiscard]] static std::optional<Identity> compactIdentity(const QString& text);
    [[nodiscard]] static QString identityText(const Identity& identity);
    // Keeps the row's worked-out path as its own, before what it is worked out from changes.
    void keepPath(int row);
    // The same for a text worked out while the row has `flag` (its sort name, its new name).
    void keepWorkedOutText(int row, int index, std::uint8_t flag);
    // Whether the row's name is `text`.
    [[nodiscard]] bool nameIs(int row, const QString& text) const;
    // The same for the rows whose paths are worked out from this row's path.
    void keepPathsBelow(int row);
    [[nodiscard]] static quint64 pathKey(const QString& path);
    // Source item table: indexes the row by its path; makes room by indexing every row again.
    void indexSourcePath(int row, quint64 key);
    void reindexSourcePaths(size_t room);
    // Whether the source item row's path is `path`.
    [[nodiscard]] bool sourcePathIs(int row, QStringView path) const;

    StoreTable m_table;
    std::vector<Column> m_columns;
    std::vector<qint64> m_ids;
    std::vector<std::uint8_t> m_entities;
    std::vector<std::uint8_t> m_live_rows;
    std::vector<std::uint8_t> m_derived;  // node table: which texts are worked out (see above)
    size_t m_derivedCount = 0;            // rows whose paths are
    ChunkedColumn<Identity> m_identities; // node table, by row
    ChunkedColumn<RandomKeyNumbers> m_randomKeys; // node table, by row; empty until a key is kept
    std::vector<int> m_rowOfId; // by id - m_idBase; -1 for none
    qint64 m_idBase = 1;
    int m_live = 0;
    int m_staleIndexEntries = 0;
    bool m_ascending = true;
    RowIndex m_pathIndex;
    // Rows by parent, a run of consecutive rows each: a folder's items mostly come one after another.
    struct RowRun {
        int first;
        int count;
    };
    KeyIndex<RowRun> m_parentIndex;
    RowIndex m_waitingIndex;
    HashedRows m_sourcePathIndex; // by `sourcePathKey`
    // For `changesOf`: changes by attribute, of the attributes worked out from others (node table),
    // and records appended with an id not above every id appended before.
    std::vector<quint64> m_changes;
    quint64 m_workedOutChanges = 0;
    quint64 m_lateRecords = 0;
    qint64 m_largestId = std::numeric_limits<qint64>::min();
};

// A new record of the node table (a `File` or a `GhostNode`) as a reader makes it, for appending many
// at once (`StoreContext::appendNewNodes`): the values it gives, every other attribute keeping its
// default. A null text is no value.
struct NewNodeRow {
    qint64 id = 0;
    Entity entity = Entity::File;
    QString fullPath;
    QString name;
    QString finalName;
    bool treatAsFolder = false;
    bool root = false;
    qint64 parent = 0; // none when 0
    QString fileIdentity;
    std::optional<qint64> manualOrder;
    // With the sort values: the dates, and the texts that are not null.
    bool sortingInformationLoaded = false;
    double modDate = 0;
    double crDate = 0;
    QString size;
    QString smartName;
    QString random;
    // The random key as the two numbers its first and last sixteen upper-case hexadecimal digits spell,
    // rather than as the text `random`, which is then left null.
    std::optional<std::array<quint64, 2>> randomNumbers;
    // foldedPathHash(fullPath) when it was worked out ahead; 0 otherwise.
    quint64 pathKey = 0;
    // With the sort values: the sort name is the one the name on disk gives, for the store to work
    // out when it is read (`smartName` is left null).
    bool smartNameFromName = false;
    // The identity as numbers rather than as the text `fileIdentity` ("device:inode", then ":b" or
    // ":g" and the birth), which is then left null; `birthKind` is u'b' or u'g' with a birth, u' '
    // without, 0 when no numbers were given.
    struct IdentityNumbers {
        quint64 inode = 0;
        qint64 birth = 0;
        std::uint32_t device = 0;
        char16_t birthKind = 0;
    };
    IdentityNumbers identityNumbers;
    // Gives the identity as numbers when the store keeps them so (each number written back gives the
    // same text); answers NO, giving nothing, when only the text can hold it.
    bool giveIdentityNumbers(quint64 device, quint64 inode, char16_t birthKind, qint64 birth)
    {
        constexpr quint64 kLargestKept = 9999999999999999999ULL; // 19 digits
        if (device > UINT32_MAX || inode > kLargestKept || birth == INT64_MIN)
            return false;
        identityNumbers = {inode, birth, std::uint32_t(device), birthKind};
        return true;
    }
};

} // namespace corvantis
