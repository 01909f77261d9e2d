// The packing of a byte column's values and the pages that hold them.

#include "store/ByteColumn.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace corvantis {

namespace {

// The runs that a byte column keeps as one byte each (0xF5 and on: bytes that UTF-8 never uses), the
// longest first among those that start alike; 0xFF keeps the byte after it as it is. The marks of a
// step that keeps the extension start with an exclusion range, so that key is a run of its own.
constexpr std::array<std::string_view, 10> kPackedRuns = {R"([{"name":")",
                                                          R"("},{"position":)",
                                                          R"("},{"range":[)",
                                                          R"("},{"exclusionRange":[)",
                                                          R"("},{"deletionRange":[)",
                                                          R"("},{")",
                                                          R"("}])",
                                                          R"(]},{"range":[)",
                                                          R"(]},{"exclusionRange":[)",
                                                          R"(]}])"};
// Bytes from kFirstRun to 0xFE stand for the run at index byte − kFirstRun. For example, 0xFB
// unpacks to kPackedRuns[6], `"}]`.
constexpr unsigned char kFirstRun = 0xF5;
static_assert(kFirstRun + kPackedRuns.size() == 0xFF, "every byte from kFirstRun on but the last is a run");
// Marks that the next byte is the input's own, so an input byte of 0xF5 or above is not read back
// as a run.
constexpr unsigned char kKeptAsIs = 0xFF;

// The bytes a run may start with, and those kept after kKeptAsIs.
constexpr std::array<bool, 256> kNotPlain = [] {
    std::array<bool, 256> notPlain{};
    for (const std::string_view run : kPackedRuns)
        notPlain[(unsigned char)run.front()] = true;
    for (unsigned c = kFirstRun; c < 256; ++c)
        notPlain[c] = true;
    return notPlain;
}();

// Appends the packed form of `in`. Written under the store's lock, so the plain stretches between
// runs go over in one piece.
void packInto(std::string& out, std::string_view in)
{
    // Start of the plain stretch not yet appended. It is flushed with one append each time a
    // marked byte turns up.
    size_t plainFrom = 0;
    for (size_t i = 0; i < in.size();) {
        const auto c = (unsigned char)in[i];
        if (!kNotPlain[c]) {
            ++i;
            continue;
        }
        out.append(in.data() + plainFrom, i - plainFrom);
        // A raw byte of 0xF5 or above is written as kKeptAsIs and then the byte itself, two bytes
        // for one.
        if (c >= kFirstRun) {
            out += char(kKeptAsIs);
            out += char(c);
            plainFrom = ++i;
            continue;
        }
        size_t run = 0;
        // Takes the first run that matches, in table order. A longer run sits before a shorter one
        // with the same start, so `"},{"range":[` is tried before `"},{"`.
        while (run < kPackedRuns.size() && !in.substr(i).starts_with(kPackedRuns[run]))
            ++run;
        if (run < kPackedRuns.size()) {
            out += char(kFirstRun + run);
            i += kPackedRuns[run].size();
        } else {
            out += char(c);
            ++i;
        }
        plainFrom = i;
    }
    // Appends the plain tail after the last marked byte, or the whole input if none was marked.
    out.append(in.data() + plainFrom, in.size() - plainFrom);
}

// The packed form of `bytes` without the `leftOut` bytes from `leftOutAt`, in a buffer of the
// thread's own.
void appendPacked(std::string& out, const QByteArray& bytes, qsizetype leftOutAt = 0, qsizetype leftOut = 0)
{
    const std::string_view in(bytes.constData(), size_t(bytes.size()));
    // With a gap, the parts before and after it are packed on their own. A run that would only
    // form across the gap is written byte by byte, and the packed bytes still unpack to the input
    // without the gap.
    if (leftOut <= 0) {
        packInto(out, in);
        return;
    }
    packInto(out, in.substr(0, size_t(leftOutAt)));
    packInto(out, in.substr(size_t(leftOutAt + leftOut)));
}

// Returns the thread's one buffer. The reference is valid only until the next call on the same
// thread, so the caller must store or copy the result first.
const std::string& packed(const QByteArray& bytes, qsizetype leftOutAt = 0, qsizetype leftOut = 0)
{
    thread_local std::string out;
    out.clear();
    out.reserve(size_t(bytes.size()));
    appendPacked(out, bytes, leftOutAt, leftOut);
    return out;
}

QByteArray unpacked(std::string_view in)
{
    // The first pass only counts the unpacked size, so the result is allocated once and then
    // filled.
    size_t size = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const auto c = (unsigned char)in[i];
        // An escape skips the byte after it, and that kept byte counts as one byte of output.
        if (c == kKeptAsIs)
            ++i;
        size += c >= kFirstRun && c != kKeptAsIs ? kPackedRuns[c - kFirstRun].size() : 1;
    }
    // Not null, even when empty: an empty value is a value.
    QByteArray out("", 0);
    if (size == 0)
        return out;
    out.resize(qsizetype(size));
    char* to = out.data();
    for (size_t i = 0; i < in.size(); ++i) {
        const auto c = (unsigned char)in[i];
        if (c >= kFirstRun && c != kKeptAsIs) {
            const std::string_view run = kPackedRuns[c - kFirstRun];
            to = std::copy(run.begin(), run.end(), to);
        } else if (c == kKeptAsIs) {
            // A kKeptAsIs at the very end has no byte after it and writes nothing.
            if (++i < in.size())
                *to++ = in[i];
        } else {
            *to++ = char(c);
        }
    }
    // A lone escape at the end (never written) leaves the array as long as counted.
    std::fill(to, out.data() + out.size(), '\0');
    return out;
}

size_t lengthSize(size_t length)
{
    // Bytes of the 7-bit length prefix: 127 takes 1, 128 takes 2 and 16384 takes 3.
    size_t size = 1;
    for (; length >= 0x80; length >>= 7)
        ++size;
    return size;
}

} // namespace

QByteArray ByteColumn::operator[](size_t row) const
{
    // Place 0 means the row has no value and gives a null array. A stored empty value unpacks to a
    // non-null empty one, so the two stay apart.
    const quint64 place = m_places[row];
    return place != 0 ? unpacked(packedAt(place)) : QByteArray();
}

std::string_view ByteColumn::packedAt(quint64 place) const
{
    // The prefix holds 7 bits a byte, low bits first, and a set high bit means another byte
    // follows. For example, 0x85 0x01 gives 5 | 1 << 7 = 133. The view points into the page and
    // holds only while that page is kept.
    const char* at = m_pages[pageOf(place)].bytes.get() + offsetOf(place);
    size_t length = 0;
    int shift = 0;
    for (;; shift += 7) {
        const auto c = (unsigned char)*at++;
        length |= size_t(c & 0x7F) << shift;
        if (c < 0x80)
            break;
    }
    return {at, length};
}

size_t ByteColumn::footprintAt(quint64 place) const
{
    // The bytes the value takes in its page, prefix included, which is what release and compaction
    // take off the live counts.
    const size_t length = packedAt(place).size();
    return lengthSize(length) + length;
}

void ByteColumn::set(size_t row, const QByteArray& bytes, qsizetype leftOutAt, qsizetype leftOut)
{
    const quint64 place = m_places[row];
    // A null array frees the row's place and stores 0, so the row reads as having no value.
    if (bytes.isNull()) {
        release(place);
        m_places.set(row, 0);
        return;
    }
    setPacked(row, packed(bytes, leftOutAt, leftOut));
}

void ByteColumn::pack(std::string& out, const QByteArray& bytes, qsizetype leftOutAt, qsizetype leftOut)
{
    // Packs into the caller's own buffer instead of the thread's, so several values can be
    // appended one after another.
    appendPacked(out, bytes, leftOutAt, leftOut);
}

void ByteColumn::setPacked(size_t row, std::string_view value)
{
    const quint64 place = m_places[row];
    // A set place that is not shared can be rewritten in place. With an equal packed size, the
    // page counts and footprint stay right, and neither a new place nor compaction is needed.
    if (place != 0 && !isShared(place)) {
        const std::string_view old = packedAt(place);
        if (old.size() == value.size()) {
            std::copy(value.begin(), value.end(), const_cast<char*>(old.data()));
            return;
        }
    }
    // The old place is released before the new one is acquired, and compaction may run only after
    // the row points at its new place.
    release(place);
    m_places.set(row, acquire(value));
    compactIfWorthIt();
}

void ByteColumn::push_back(const QByteArray& bytes)
{
    // A non-null value goes through acquire, so a value equal to the one pushed before shares that
    // place.
    m_places.push_back(bytes.isNull() ? 0 : acquire(packed(bytes)));
}

void ByteColumn::assign(size_t count, const QByteArray& bytes)
{
    clear();
    m_places.reserve(count);
    // Every push after the first matches m_last. For example, assign(1000, "x") stores one copy,
    // and the other 999 rows are counted in m_lastShares.
    for (size_t i = 0; i < count; ++i)
        push_back(bytes);
}

void ByteColumn::keepRows(const std::vector<int>& rows)
{
    // Rebuilds into a fresh column in the order of `rows`, copying each kept value into new pages.
    // After the swap the old pages go with the temporary.
    ByteColumn kept;
    kept.reserve(rows.size());
    for (const int row : rows) {
        const quint64 place = m_places[size_t(row)];
        // Packed values are copied without unpacking them. Equal values on neighbouring kept rows
        // share one place through acquire.
        kept.m_places.push_back(place == 0 ? 0 : kept.acquire(packedAt(place)));
    }
    swap(kept);
}

void ByteColumn::clear()
{
    // Swapping with an empty column frees every page when the temporary ends.
    ByteColumn().swap(*this);
}

void ByteColumn::swap(ByteColumn& other) noexcept
{
    // Every member must be swapped: places, pages and the counts that describe them only make
    // sense together.
    m_places.swap(other.m_places);
    m_pages.swap(other.m_pages);
    m_freePages.swap(other.m_freePages);
    m_shared.swap(other.m_shared);
    std::swap(m_last, other.m_last);
    std::swap(m_lastShares, other.m_lastShares);
    std::swap(m_current, other.m_current);
    std::swap(m_nextPageSize, other.m_nextPageSize);
    std::swap(m_used, other.m_used);
    std::swap(m_live, other.m_live);
}

size_t ByteColumn::pageBytes() const
{
    // Sums capacities, not used bytes, so space left free in a page counts too.
    size_t bytes = 0;
    for (const Page& page : m_pages)
        bytes += page.capacity;
    return bytes;
}

quint64 ByteColumn::acquire(std::string_view value)
{
    // Only the most recent place is compared. Equal values that are not next to each other are
    // stored twice.
    if (m_last != 0 && packedAt(m_last) == value) {
        ++m_lastShares;
        return m_last;
    }
    // The share count of the previous last place goes to settleLast before the new value takes its
    // place.
    settleLast();
    m_last = store(value);
    return m_last;
}

quint64 ByteColumn::store(std::string_view value)
{
    const size_t footprint = lengthSize(value.size()) + value.size();
    std::uint32_t index = 0;
    // A value whose footprint reaches kOwnPageFrom gets a page of exactly its size and does not
    // become the current page.
    if (footprint >= kOwnPageFrom) {
        index = newPage(footprint);
    } else {
        // When there is no current page, or it lacks room, a new page opens at least
        // m_nextPageSize large. The next size then doubles, up to kPageSize.
        if (m_current == kNoPage || m_pages[m_current].capacity - m_pages[m_current].used < footprint) {
            m_current = newPage(std::max(m_nextPageSize, footprint));
            m_nextPageSize = std::min(kPageSize, m_nextPageSize * 2);
        }
        index = m_current;
    }
    Page& page = m_pages[index];
    const size_t offset = page.used;
    char* to = page.bytes.get() + offset;
    // Writes the length low 7 bits first, with the high bit set on all but the last byte. For
    // example, 300 is written 0xAC 0x02.
    for (size_t length = value.size();; length >>= 7) {
        *to++ = char(length >= 0x80 ? (length & 0x7F) | 0x80 : length);
        if (length < 0x80)
            break;
    }
    std::copy(value.begin(), value.end(), to);
    page.used += footprint;
    page.live += footprint;
    m_used += footprint;
    m_live += footprint;
    return placeOf(index, offset);
}

void ByteColumn::release(quint64 place)
{
    if (place == 0)
        return;
    // Rows sharing the last place are counted in m_lastShares, not in m_shared, and take one share
    // each before the bytes are touched.
    if (place == m_last && m_lastShares != 0) {
        --m_lastShares;
        return;
    }
    // The last place is not looked up in m_shared, since its shares are counted in m_lastShares.
    // Any other shared place takes one from its count and keeps its bytes while the count stays
    // above zero.
    if (const auto shared = place == m_last ? m_shared.end() : m_shared.find(place);
        shared != m_shared.end()) {
        if (--shared.value() == 0)
            m_shared.erase(shared);
        return;
    }
    // Only the last holder reaches this point, taking the value's footprint off the page's and the
    // column's live bytes.
    const size_t footprint = footprintAt(place);
    const std::uint32_t index = pageOf(place);
    Page& page = m_pages[index];
    page.live -= footprint;
    m_live -= footprint;
    if (m_last == place)
        m_last = 0;
    if (page.live != 0)
        return;
    // The current page stays and rewinds. Any other empty page is dropped, and its index can be
    // reused.
    if (index == m_current) {
        // Nothing in it is live: it takes new values from its start again.
        m_used -= page.used;
        page.used = 0;
    } else {
        dropPage(index);
    }
}

std::uint32_t ByteColumn::newPage(size_t capacity)
{
    Page page;
    // The bytes are left uninitialised: store writes every byte it counts as used.
    page.bytes = std::make_unique_for_overwrite<char[]>(capacity);
    page.capacity = capacity;
    // A freed index is reused, so places on other pages, which hold their page index, stay valid.
    if (!m_freePages.empty()) {
        const std::uint32_t index = m_freePages.back();
        m_freePages.pop_back();
        m_pages[index] = std::move(page);
        return index;
    }
    m_pages.push_back(std::move(page));
    return std::uint32_t(m_pages.size() - 1);
}

void ByteColumn::dropPage(std::uint32_t index)
{
    Page& page = m_pages[index];
    // Takes the page's used and live bytes off the column's totals so that the dead-byte count in
    // compactIfWorthIt stays right.
    m_used -= page.used;
    m_live -= page.live;
    page = Page();
    m_freePages.push_back(index);
    // If the current page is dropped, the next store opens a new one.
    if (index == m_current)
        m_current = kNoPage;
}

void ByteColumn::compactIfWorthIt()
{
    // Compacts only when dead bytes reach both 16 full pages and the live size. With live bytes of
    // 100 kPageSize, dead bytes must reach 100 kPageSize.
    const size_t dead = m_used - m_live;
    if (dead < kPageSize * 16 || dead < m_live)
        return;
    // The pages at least half dead give their live values to new pages and go.
    std::vector<bool> sparse(m_pages.size(), false);
    for (size_t i = 0; i < m_pages.size(); ++i)
        sparse[i] = m_pages[i].bytes && m_pages[i].live * 2 <= m_pages[i].used;
    // With no current page, the copied values go into fresh pages and not into a sparse page about
    // to be dropped. Clearing m_last keeps acquire from sharing a place that is moving.
    m_current = kNoPage;
    settleLast();
    m_last = 0;
    QHash<quint64, quint64> moved; // shared places, where they went
    QHash<quint64, std::uint32_t> shared;
    // Rows on pages that are not sparse keep their places.
    for (size_t row = 0; row < m_places.size(); ++row) {
        const quint64 place = m_places[row];
        if (place == 0 || !sparse[pageOf(place)])
            continue;
        const auto sharedPlace = m_shared.constFind(place);
        if (sharedPlace == m_shared.cend()) {
            m_places.set(row, store(packedAt(place)));
            continue;
        }
        // A shared place is copied once. Every row that pointed at it gets the same new place, and
        // its share count moves to that new key.
        auto to = moved.find(place);
        if (to == moved.end()) {
            to = moved.insert(place, store(packedAt(place)));
            shared.insert(to.value(), sharedPlace.value());
        }
        m_places.set(row, to.value());
    }
    // Share counts for places on kept pages carry over unchanged.
    for (auto it = m_shared.cbegin(); it != m_shared.cend(); ++it) {
        if (!sparse[pageOf(it.key())])
            shared.insert(it.key(), it.value());
    }
    m_shared.swap(shared);
    // Pages are dropped only after every live value is copied, since packedAt still reads from
    // them until then.
    for (size_t i = 0; i < sparse.size(); ++i) {
        if (sparse[i])
            dropPage(std::uint32_t(i));
    }
}

} // namespace corvantis
