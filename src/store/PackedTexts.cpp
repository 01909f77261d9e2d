// Writing, dropping and repacking the texts of a packed block store.

#include "store/PackedTexts.h"

#include <algorithm>
#include <cstring>

namespace corvantis {

QString PackedTexts::operator[](size_t index) const
{
    // A dropped index holds place 0, which `placeAt` reads as no block, so it answers a null text
    // rather than an empty one.
    if (placeAt(index).block == kNone)
        return QString();
    // A stored empty text answers an empty, non-null QString, so null and empty stay apart.
    return visit(index, [](auto view) { return view.isEmpty() ? QStringLiteral("") : view.toString(); });
}

bool PackedTexts::isWide(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xff; });
}

// Example: a 5-character Latin-1 text takes 4 + 5 = 9 bytes, rounded up to 12; five wide
// characters take 4 + 10 = 14, rounded up to 16.
size_t PackedTexts::roomFor(size_t length, bool wide)
{
    // Every text starts on four bytes, so wide characters stay aligned.
    return (sizeof(std::uint32_t) + length * (wide ? 2 : 1) + 3) & ~size_t(3);
}

size_t PackedTexts::roomAt(size_t index) const
{
    return visit(index, [](auto view) {
        // The empty QStringView that `visit` passes for no text has null data, so no text takes no
        // room, while a stored empty text still takes its 4-byte header.
        return view.data() == nullptr
                   ? size_t(0)
                   : roomFor(size_t(view.size()), std::is_same_v<decltype(view), QStringView>);
    });
}

PackedTexts::Place PackedTexts::placeFor(size_t room)
{
    Place place;
    // A text over a quarter block (16 KiB) gets a block of exactly its size, and the filling block
    // is left as it was.
    if (room > kBlockSize / 4) {
        // A long text has a block of its own.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(room));
        place.block = std::uint32_t(m_blocks.size() - 1);
    } else {
        // A new filling block starts when there is none or the text would run past its end; the
        // rest of the old one stays unused.
        if (m_filling == kNone || m_filled + room > kBlockSize) {
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
            m_filling = std::uint32_t(m_blocks.size() - 1);
            m_filled = 0;
        }
        place.block = m_filling;
        place.offset = std::uint32_t(m_filled);
        m_filled += room;
    }
    m_kept += room;
    return place;
}

PackedTexts::Place PackedTexts::write(const QString& text)
{
    const size_t length = size_t(text.size());
    const bool wide = isWide(text);
    const Place place = placeFor(roomFor(length, wide));
    char* at = m_blocks[place.block].get() + place.offset;
    // The length sits above bit 0 and the wide flag in bit 0, as `visit` reads it back; five wide
    // characters give header 11.
    const std::uint32_t header = std::uint32_t(length << 1) | (wide ? 1 : 0);
    std::memcpy(at, &header, sizeof header);
    at += sizeof header;
    if (wide) {
        std::memcpy(at, text.constData(), length * 2);
    } else {
        const QChar* from = text.constData();
        for (size_t i = 0; i < length; ++i)
            at[i] = char(from[i].unicode());
    }
    return place;
}

size_t PackedTexts::push_back(const QString& text)
{
    m_places.push_back(placeValue(write(text)));
    return m_places.size() - 1;
}

void PackedTexts::set(size_t index, const QString& text)
{
    // The old text's room moves from kept to dropped before the new text is written; `placeFor`
    // then adds the new room to kept.
    const size_t before = roomAt(index);
    m_kept -= before;
    m_dropped += before;
    m_places.set(index, placeValue(write(text)));
    packIfWorthIt();
}

void PackedTexts::drop(size_t index)
{
    const size_t before = roomAt(index);
    m_kept -= before;
    m_dropped += before;
    m_places.set(index, 0);
    packIfWorthIt();
}

void PackedTexts::packIfWorthIt()
{
    // Packs only once at least 16 blocks' worth (1 MiB) is dropped and the dropped bytes are at
    // least the kept ones; 2 MiB dropped against 1 MiB kept packs.
    if (m_dropped < kBlockSize * 16 || m_dropped < m_kept)
        return;
    // Each kept text is copied byte for byte, header included, in index order, so every index
    // keeps its number and dropped ones stay 0.
    PackedTexts packed;
    packed.m_places.reserve(m_places.size());
    for (size_t i = 0; i < m_places.size(); ++i) {
        const Place place = placeAt(i);
        if (place.block == kNone) {
            packed.m_places.push_back(0);
            continue;
        }
        const size_t room = roomAt(i);
        const Place moved = packed.placeFor(room);
        std::memcpy(packed.m_blocks[moved.block].get() + moved.offset,
                    m_blocks[place.block].get() + place.offset, room);
        packed.m_places.push_back(placeValue(moved));
    }
    // After the swap the local holds the old blocks and frees them when it goes.
    swap(packed);
}

} // namespace corvantis
