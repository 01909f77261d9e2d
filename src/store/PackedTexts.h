#pragma once

// Texts packed into blocks that never move.

#include "store/PlaceColumn.h"

#include <QLatin1StringView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace corvantis {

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

} // namespace corvantis
