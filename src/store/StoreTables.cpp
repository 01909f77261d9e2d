#include "store/StoreTables.h"

#include "core/QVStringUtilities.h"
#include "platform/WorkerPool.h"
#include "platform/WorkerThreads.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <functional>
#include <unordered_map>

namespace corvantis {

namespace {

// A text value, never null: a null text in a column means no value.
// An empty column like `column`: text columns keep their texts as it does.
template <class Column> Column emptyLike(const Column&)
{
    return Column();
}
template <class T> SlotColumn<T> emptyLike(const SlotColumn<T>& column)
{
    return column.emptyLike();
}

QString presentText(QString&& text)
{
    static const QString empty = QStringLiteral("");
    return text.isNull() ? empty : std::move(text);
}

std::uint8_t widthFor(qint64 value)
{
    if (value >= INT8_MIN && value <= INT8_MAX)
        return 1;
    if (value >= INT32_MIN && value <= INT32_MAX)
        return 4;
    return 8;
}

} // namespace

QString PackedTexts::operator[](size_t index) const
{
    if (placeAt(index).block == kNone)
        return QString();
    return visit(index, [](auto view) { return view.isEmpty() ? QStringLiteral("") : view.toString(); });
}

bool PackedTexts::isWide(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xff; });
}

size_t PackedTexts::roomFor(size_t length, bool wide)
{
    // Every text starts on four bytes, so wide characters stay aligned.
    return (sizeof(std::uint32_t) + length * (wide ? 2 : 1) + 3) & ~size_t(3);
}

size_t PackedTexts::roomAt(size_t index) const
{
    return visit(index, [](auto view) {
        return view.data() == nullptr ? size_t(0)
                                      : roomFor(size_t(view.size()), std::is_same_v<decltype(view), QStringView>);
    });
}

PackedTexts::Place PackedTexts::placeFor(size_t room)
{
    Place place;
    if (room > kBlockSize / 4) {
        // A long text has a block of its own.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(room));
        place.block = std::uint32_t(m_blocks.size() - 1);
    } else {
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
    if (m_dropped < kBlockSize * 16 || m_dropped < m_kept)
        return;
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
        std::memcpy(packed.m_blocks[moved.block].get() + moved.offset, m_blocks[place.block].get() + place.offset,
                    room);
        packed.m_places.push_back(placeValue(moved));
    }
    swap(packed);
}

FieldRef FieldRef::of(const StoredValue& value)
{
    FieldRef ref;
    if (const auto* text = std::get_if<QString>(&value)) {
        ref.kind = Kind::Text;
        ref.text = text;
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        ref.kind = Kind::Integer;
        ref.integer = *integer;
    } else if (const auto* real = std::get_if<double>(&value)) {
        ref.kind = Kind::Real;
        ref.real = *real;
    } else if (const auto* data = std::get_if<QByteArray>(&value)) {
        ref.kind = Kind::Data;
        ref.data = data;
    }
    return ref;
}

QByteArray FieldRef::bytes() const
{
    if (kind != Kind::Data)
        return {};
    if (dataColumn && namingTable)
        return namingTable->scriptWithName(dataRow, namingAttribute, (*dataColumn)[dataRow]);
    if (dataColumn)
        return (*dataColumn)[dataRow];
    return data ? *data : QByteArray();
}

bool FieldRef::hasBytes() const
{
    if (kind != Kind::Data)
        return false;
    return dataColumn ? !dataColumn->isNull(dataRow) : data && !data->isNull();
}

TableData::TableData(StoreTable table)
    : m_table(table)
{
    const TableDescription& description = TableDescription::of(table);
    m_columns.resize(size_t(description.attributeCount()));
    m_changes.resize(m_columns.size());
    for (int i = 0; i < description.attributeCount(); ++i) {
        m_columns[size_t(i)].type = description.attribute(i).type;
        m_columns[size_t(i)].defaultValue = description.attribute(i).defaultValue;
    }
    // The list's paths are handed around far more than they are stored: each keeps its characters
    // shared with its copies.
    if (table == StoreTable::SourceItem)
        m_columns[size_t(SourceItemAttr::path)].texts.keepTextsWhole();
}

int TableData::rowOf(qint64 id) const
{
    const qint64 slot = id - m_idBase;
    if (slot < 0 || slot >= qint64(m_rowOfId.size()))
        return -1;
    const int row = m_rowOfId[size_t(slot)];
    return row >= 0 && m_live_rows[size_t(row)] ? row : -1;
}

void TableData::materialize(Column& column, size_t rows)
{
    if (column.materialized)
        return;
    column.materialized = true;
    const StoredValue& fallback = column.defaultValue;
    switch (column.type) {
    case AttributeType::String: {
        const auto* text = std::get_if<QString>(&fallback);
        column.texts.assign(rows, text ? presentText(QString(*text)) : QString());
        break;
    }
    case AttributeType::Data:
        column.data.assign(rows, QByteArray());
        column.present.assign(rows, false);
        break;
    case AttributeType::Double: {
        const auto* real = std::get_if<double>(&fallback);
        column.reals.assign(rows, real ? *real : 0);
        column.present.assign(rows, real != nullptr);
        break;
    }
    default: {
        const auto* integer = std::get_if<qint64>(&fallback);
        const qint64 value = integer ? *integer : 0;
        widen(column, widthFor(value));
        if (column.width == 1)
            column.bytes.assign(rows, std::int8_t(value));
        else if (column.width == 4)
            column.words.assign(rows, std::int32_t(value));
        else
            column.integers.assign(rows, value);
        column.present.assign(rows, integer != nullptr);
        break;
    }
    }
}

namespace {

bool isDefault(const FieldRef& field, const StoredValue& fallback)
{
    switch (field.kind) {
    case FieldRef::Kind::Null:
        return std::holds_alternative<std::monostate>(fallback);
    case FieldRef::Kind::Integer: {
        const auto* integer = std::get_if<qint64>(&fallback);
        return integer && *integer == field.integer;
    }
    case FieldRef::Kind::Real: {
        const auto* real = std::get_if<double>(&fallback);
        return real && *real == field.real;
    }
    case FieldRef::Kind::Text: {
        const auto* text = std::get_if<QString>(&fallback);
        return text && *text == *field.text;
    }
    case FieldRef::Kind::Data: {
        const auto* data = std::get_if<QByteArray>(&fallback);
        return data && *data == field.bytes();
    }
    }
    return false;
}

StoredValue storedValueOf(const FieldRef& ref)
{
    switch (ref.kind) {
    case FieldRef::Kind::Null:
        return {};
    case FieldRef::Kind::Integer:
        return ref.integer;
    case FieldRef::Kind::Real:
        return ref.real;
    case FieldRef::Kind::Text:
        return *ref.text;
    case FieldRef::Kind::Data:
        return ref.bytes();
    }
    return {};
}

} // namespace

namespace {

// The runs that a byte column keeps as one byte each (0xF5 and on: bytes that UTF-8 never uses), the
// longest first among those that start alike; 0xFF keeps the byte after it as it is. The marks of a
// step that keeps the extension start with an exclusion range, so that key is a run of its own.
constexpr std::array<std::string_view, 10> kPackedRuns = {
    R"([{"name":")",         R"("},{"position":)",     R"("},{"range":[)", R"("},{"exclusionRange":[)",
    R"("},{"deletionRange":[)", R"("},{")",             R"("}])",           R"(]},{"range":[)",
    R"(]},{"exclusionRange":[)", R"(]}])"};
constexpr unsigned char kFirstRun = 0xF5;
static_assert(kFirstRun + kPackedRuns.size() == 0xFF, "every byte from kFirstRun on but the last is a run");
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
    size_t plainFrom = 0;
    for (size_t i = 0; i < in.size();) {
        const auto c = (unsigned char)in[i];
        if (!kNotPlain[c]) {
            ++i;
            continue;
        }
        out.append(in.data() + plainFrom, i - plainFrom);
        if (c >= kFirstRun) {
            out += char(kKeptAsIs);
            out += char(c);
            plainFrom = ++i;
            continue;
        }
        size_t run = 0;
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
    out.append(in.data() + plainFrom, in.size() - plainFrom);
}

// The packed form of `bytes` without the `leftOut` bytes from `leftOutAt`, in a buffer of the
// thread's own.
void appendPacked(std::string& out, const QByteArray& bytes, qsizetype leftOutAt = 0, qsizetype leftOut = 0)
{
    const std::string_view in(bytes.constData(), size_t(bytes.size()));
    if (leftOut <= 0) {
        packInto(out, in);
        return;
    }
    packInto(out, in.substr(0, size_t(leftOutAt)));
    packInto(out, in.substr(size_t(leftOutAt + leftOut)));
}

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
    size_t size = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const auto c = (unsigned char)in[i];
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
    size_t size = 1;
    for (; length >= 0x80; length >>= 7)
        ++size;
    return size;
}

// Where a change script's first step names the item: the script opens so, and the name follows.
constexpr QByteArrayView kScriptOpening = R"([[{"name":")";
constexpr qsizetype kScriptNameAt = kScriptOpening.size();

// Calls `visit` with the name as UTF-8: the packed characters themselves when they are ASCII.
template <class Visit> auto withUtf8(QLatin1StringView latin1, Visit&& visit)
{
    if (std::all_of(latin1.begin(), latin1.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return visit(QByteArrayView(latin1.data(), latin1.size()));
    return visit(QByteArrayView(latin1.toString().toUtf8()));
}
template <class Visit> auto withUtf8(QStringView text, Visit&& visit)
{
    return visit(QByteArrayView(text.toUtf8()));
}

// The length of the name as UTF-8 when the bytes start with it, else 0; an ASCII name costs no copy.
qsizetype utf8PrefixLength(QByteArrayView bytes, const QString& name)
{
    // A UTF-8 form is at least as long as the text in UTF-16 code units.
    if (bytes.size() < name.size())
        return 0;
    qsizetype at = 0;
    for (; at < name.size() && name[at].unicode() < 0x80; ++at) {
        if (bytes[at] != char(name[at].unicode()))
            return 0;
    }
    if (at == name.size())
        return at;
    const QByteArray utf8 = name.toUtf8();
    return bytes.startsWith(utf8) ? utf8.size() : 0;
}

} // namespace

QByteArray ByteColumn::operator[](size_t row) const
{
    const quint64 place = m_places[row];
    return place != 0 ? unpacked(packedAt(place)) : QByteArray();
}

std::string_view ByteColumn::packedAt(quint64 place) const
{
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
    const size_t length = packedAt(place).size();
    return lengthSize(length) + length;
}

void ByteColumn::set(size_t row, const QByteArray& bytes, qsizetype leftOutAt, qsizetype leftOut)
{
    const quint64 place = m_places[row];
    if (bytes.isNull()) {
        release(place);
        m_places.set(row, 0);
        return;
    }
    setPacked(row, packed(bytes, leftOutAt, leftOut));
}

void ByteColumn::pack(std::string& out, const QByteArray& bytes, qsizetype leftOutAt, qsizetype leftOut)
{
    appendPacked(out, bytes, leftOutAt, leftOut);
}

void ByteColumn::setPacked(size_t row, std::string_view value)
{
    const quint64 place = m_places[row];
    if (place != 0 && !isShared(place)) {
        const std::string_view old = packedAt(place);
        if (old.size() == value.size()) {
            std::copy(value.begin(), value.end(), const_cast<char*>(old.data()));
            return;
        }
    }
    release(place);
    m_places.set(row, acquire(value));
    compactIfWorthIt();
}

void ByteColumn::push_back(const QByteArray& bytes)
{
    m_places.push_back(bytes.isNull() ? 0 : acquire(packed(bytes)));
}

void ByteColumn::assign(size_t count, const QByteArray& bytes)
{
    clear();
    m_places.reserve(count);
    for (size_t i = 0; i < count; ++i)
        push_back(bytes);
}

void ByteColumn::keepRows(const std::vector<int>& rows)
{
    ByteColumn kept;
    kept.reserve(rows.size());
    for (const int row : rows) {
        const quint64 place = m_places[size_t(row)];
        kept.m_places.push_back(place == 0 ? 0 : kept.acquire(packedAt(place)));
    }
    swap(kept);
}

void ByteColumn::clear()
{
    ByteColumn().swap(*this);
}

void ByteColumn::swap(ByteColumn& other) noexcept
{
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
    size_t bytes = 0;
    for (const Page& page : m_pages)
        bytes += page.capacity;
    return bytes;
}

quint64 ByteColumn::acquire(std::string_view value)
{
    if (m_last != 0 && packedAt(m_last) == value) {
        ++m_lastShares;
        return m_last;
    }
    settleLast();
    m_last = store(value);
    return m_last;
}

quint64 ByteColumn::store(std::string_view value)
{
    const size_t footprint = lengthSize(value.size()) + value.size();
    std::uint32_t index = 0;
    if (footprint >= kOwnPageFrom) {
        index = newPage(footprint);
    } else {
        if (m_current == kNoPage || m_pages[m_current].capacity - m_pages[m_current].used < footprint) {
            m_current = newPage(std::max(m_nextPageSize, footprint));
            m_nextPageSize = std::min(kPageSize, m_nextPageSize * 2);
        }
        index = m_current;
    }
    Page& page = m_pages[index];
    const size_t offset = page.used;
    char* to = page.bytes.get() + offset;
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
    if (place == m_last && m_lastShares != 0) {
        --m_lastShares;
        return;
    }
    if (const auto shared = place == m_last ? m_shared.end() : m_shared.find(place); shared != m_shared.end()) {
        if (--shared.value() == 0)
            m_shared.erase(shared);
        return;
    }
    const size_t footprint = footprintAt(place);
    const std::uint32_t index = pageOf(place);
    Page& page = m_pages[index];
    page.live -= footprint;
    m_live -= footprint;
    if (m_last == place)
        m_last = 0;
    if (page.live != 0)
        return;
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
    page.bytes = std::make_unique_for_overwrite<char[]>(capacity);
    page.capacity = capacity;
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
    m_used -= page.used;
    m_live -= page.live;
    page = Page();
    m_freePages.push_back(index);
    if (index == m_current)
        m_current = kNoPage;
}

void ByteColumn::compactIfWorthIt()
{
    const size_t dead = m_used - m_live;
    if (dead < kPageSize * 16 || dead < m_live)
        return;
    // The pages at least half dead give their live values to new pages and go.
    std::vector<bool> sparse(m_pages.size(), false);
    for (size_t i = 0; i < m_pages.size(); ++i)
        sparse[i] = m_pages[i].bytes && m_pages[i].live * 2 <= m_pages[i].used;
    m_current = kNoPage;
    settleLast();
    m_last = 0;
    QHash<quint64, quint64> moved; // shared places, where they went
    QHash<quint64, std::uint32_t> shared;
    for (size_t row = 0; row < m_places.size(); ++row) {
        const quint64 place = m_places[row];
        if (place == 0 || !sparse[pageOf(place)])
            continue;
        const auto sharedPlace = m_shared.constFind(place);
        if (sharedPlace == m_shared.cend()) {
            m_places.set(row, store(packedAt(place)));
            continue;
        }
        auto to = moved.find(place);
        if (to == moved.end()) {
            to = moved.insert(place, store(packedAt(place)));
            shared.insert(to.value(), sharedPlace.value());
        }
        m_places.set(row, to.value());
    }
    for (auto it = m_shared.cbegin(); it != m_shared.cend(); ++it) {
        if (!sparse[pageOf(it.key())])
            shared.insert(it.key(), it.value());
    }
    m_shared.swap(shared);
    for (size_t i = 0; i < sparse.size(); ++i) {
        if (sparse[i])
            dropPage(std::uint32_t(i));
    }
}

qint64 TableData::integerAt(const Column& column, size_t row)
{
    switch (column.width) {
    case 1:
        return column.bytes[row];
    case 4:
        return column.words[row];
    default:
        return column.integers[row];
    }
}

void TableData::widen(Column& column, std::uint8_t width)
{
    if (width <= column.width)
        return;
    const size_t rows = column.width == 1 ? column.bytes.size() : column.words.size();
    if (width == 4) {
        column.words.reserve(rows);
        for (size_t row = 0; row < rows; ++row)
            column.words.push_back(column.bytes[row]);
    } else {
        column.integers.reserve(rows);
        for (size_t row = 0; row < rows; ++row)
            column.integers.push_back(integerAt(column, row));
        column.words.clear();
    }
    column.bytes.clear();
    column.width = width;
}

void TableData::appendInteger(Column& column, qint64 value)
{
    widen(column, widthFor(value));
    switch (column.width) {
    case 1:
        column.bytes.push_back(std::int8_t(value));
        break;
    case 4:
        column.words.push_back(std::int32_t(value));
        break;
    default:
        column.integers.push_back(value);
        break;
    }
}

void TableData::setInteger(Column& column, size_t row, qint64 value)
{
    widen(column, widthFor(value));
    switch (column.width) {
    case 1:
        column.bytes[row] = std::int8_t(value);
        break;
    case 4:
        column.words[row] = std::int32_t(value);
        break;
    default:
        column.integers[row] = value;
        break;
    }
}

std::optional<QString> TableData::workedOutText(int row, int index) const
{
    if (m_table == StoreTable::Node) {
        if (index == NodeAttr::fullPath && (m_derived[size_t(row)] & kDerivedPath))
            return derivedPathOf(row);
        if (index == NodeAttr::smartName && (m_derived[size_t(row)] & kDerivedSortName))
            return derivedSortNameOf(row);
        if (index == NodeAttr::finalName && (m_derived[size_t(row)] & kSameFinalName))
            return m_columns[size_t(NodeAttr::name)].texts[size_t(row)];
        if (index == NodeAttr::fileIdentity && m_identities[size_t(row)].birthKind != 0)
            return identityText(m_identities[size_t(row)]);
        if (index == NodeAttr::random && (m_derived[size_t(row)] & kNumberedRandomKey))
            return randomKeyText(m_randomKeys[size_t(row)]);
    }
    return std::nullopt;
}

bool TableData::textKey(int row, int index, TextKey& key) const
{
    int kept = index;
    key.workedOut = false;
    if (m_table == StoreTable::Node && index < 64 && (workedOutAt(row) & (quint64(1) << index))) {
        // A sort name follows from the name alone.
        if (index != NodeAttr::smartName)
            return false;
        kept = NodeAttr::name;
        key.workedOut = true;
    }
    const Column& column = m_columns[size_t(kept)];
    if (!column.materialized || column.type != AttributeType::String)
        return false;
    return column.texts.visit(size_t(row), [&](auto text) {
        if (text.data() == nullptr)
            return false;
        key.bytes = text.data();
        key.wide = std::is_same_v<decltype(text), QStringView>;
        key.size = size_t(text.size()) * (key.wide ? sizeof(char16_t) : 1);
        return true;
    });
}

FieldRef TableData::field(int row, int index) const
{
    if (std::optional<QString> text = workedOutText(row, index))
        return FieldRef::ofDerivedText(std::move(*text));
    const Column& column = m_columns[size_t(index)];
    if (!column.materialized)
        return FieldRef::of(column.defaultValue);
    FieldRef ref;
    const auto r = size_t(row);
    switch (column.type) {
    case AttributeType::String:
        if (QString text = column.texts[r]; !text.isNull())
            return FieldRef::ofDerivedText(std::move(text));
        break;
    case AttributeType::Data:
        if (column.present[r]) {
            ref.kind = FieldRef::Kind::Data;
            ref.dataColumn = &column.data;
            ref.dataRow = r;
            if (const std::optional<ScriptNaming> naming = scriptNaming(index);
                naming && (m_derived[r] & naming->flag)) {
                ref.namingTable = this;
                ref.namingAttribute = naming->nameIndex;
            }
        }
        break;
    case AttributeType::Double:
        if (column.present[r]) {
            ref.kind = FieldRef::Kind::Real;
            ref.real = column.reals[r];
        }
        break;
    default:
        if (column.present[r]) {
            ref.kind = FieldRef::Kind::Integer;
            ref.integer = integerAt(column, r);
        }
        break;
    }
    return ref;
}

StoredValue TableData::valueAt(int row, int index) const
{
    // A worked-out text goes straight into the value, not through a field that would hold it too.
    if (std::optional<QString> text = workedOutText(row, index))
        return std::move(*text);
    return storedValueOf(field(row, index));
}

RecordValues TableData::rowValues(int row) const
{
    return rowValues(row, 0, 0);
}

quint64 TableData::workedOutAt(int row) const
{
    quint64 workedOut = 0;
    if (m_table == StoreTable::Node) {
        const std::uint8_t derived = m_derived[size_t(row)];
        if (derived & kDerivedPath)
            workedOut |= quint64(1) << NodeAttr::fullPath;
        if (derived & kDerivedSortName)
            workedOut |= quint64(1) << NodeAttr::smartName;
        if (derived & kSameFinalName)
            workedOut |= quint64(1) << NodeAttr::finalName;
        if (m_identities[size_t(row)].birthKind != 0)
            workedOut |= quint64(1) << NodeAttr::fileIdentity;
        if (derived & kNumberedRandomKey)
            workedOut |= quint64(1) << NodeAttr::random;
    }
    return workedOut;
}

RecordValues TableData::rowValues(int row, quint64 skipped, size_t headroom) const
{
    // Columns no record ever set hold every record's default, which the values leave out anyway.
    // Counted first, so the values take the room they need (and the headroom asked for).
    RecordValues values(TableDescription::of(m_table));
    const int count = int(m_columns.size());
    // The texts worked out on reading are left until one of them is read: a record loaded only to be
    // deleted or to have its new name shown never makes them.
    const quint64 workedOut = workedOutAt(row) & ~skipped;
    skipped |= workedOut;
    headroom += size_t(std::popcount(workedOut));
    quint64 held = 0;
    for (int i = 0; i < count; ++i) {
        const Column& column = m_columns[size_t(i)];
        if (column.materialized && !((skipped >> i) & 1) && !isDefault(field(row, i), column.defaultValue))
            held |= quint64(1) << i;
    }
    values.reserve(size_t(std::popcount(held)) + headroom);
    for (; held; held &= held - 1) {
        const int i = std::countr_zero(held);
        values.append(size_t(i), valueAt(row, i));
    }
    const quint64 all = count >= 64 ? ~quint64(0) : (quint64(1) << count) - 1;
    values.setNotLoaded(skipped & all);
    return values;
}

void TableData::fillNotLoaded(int row, RecordValues& values) const
{
    for (quint64 missing = values.notLoaded(); missing; missing &= missing - 1) {
        const int i = std::countr_zero(missing);
        values.fill(size_t(i), row >= 0 ? valueAt(row, i) : values[size_t(i)]);
    }
}

int TableData::addRow(qint64 id, Entity entity)
{
    const int row = int(m_ids.size());
    if (!m_ids.empty() && id < m_ids.back())
        m_ascending = false;
    if (id <= m_largestId)
        ++m_lateRecords;
    m_largestId = std::max(m_largestId, id);
    if (m_ids.empty() && m_rowOfId.empty())
        m_idBase = id;
    if (id < m_idBase) {
        // An id older than every row kept: make room in front.
        m_rowOfId.insert(m_rowOfId.begin(), size_t(m_idBase - id), -1);
        m_idBase = id;
    }
    const auto slot = size_t(id - m_idBase);
    if (slot >= m_rowOfId.size())
        m_rowOfId.resize(slot + 1, -1);
    m_rowOfId[slot] = row;
    m_ids.push_back(id);
    m_entities.push_back(std::uint8_t(entity));
    m_live_rows.push_back(1);
    m_derived.push_back(0);
    if (m_table == StoreTable::Node) {
        m_identities.emplace_back();
        // Random keys take room only once a table holds one (see `randomKeySlot`).
        if (!m_randomKeys.empty())
            m_randomKeys.emplace_back();
    }
    ++m_live;
    return row;
}

template <class Values> void TableData::appendRow(qint64 id, Entity entity, Values& values)
{
    const int row = addRow(id, entity);
    // Each column grows by the record's value straight away; a column no record set before starts
    // with this record's value when it differs from the default.
    const quint64 held = values.heldMask();
    size_t rank = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column& column = m_columns[i];
        const bool own = (held >> i) & 1;
        const StoredValue& value = own ? values.heldValue(rank++) : column.defaultValue;
        if (!column.materialized) {
            if (value == column.defaultValue)
                continue;
            materialize(column, size_t(row));
        }
        if constexpr (std::is_const_v<Values>)
            appendValue(column, value);
        else
            appendValue(column, own ? std::move(values.heldValue(rank - 1)) : value);
    }
    if (m_table == StoreTable::Node)
        keepRandomKeyAsNumbers(row);
    indexRow(row);
}

void TableData::append(qint64 id, Entity entity, const RecordValues& values)
{
    appendRow(id, entity, values);
}

void TableData::append(qint64 id, Entity entity, RecordValues&& values)
{
    appendRow(id, entity, values);
}

void TableData::appendValue(Column& column, StoredValue value)
{
    switch (column.type) {
    case AttributeType::String: {
        auto* text = std::get_if<QString>(&value);
        column.texts.push_back(text ? presentText(std::move(*text)) : QString());
        break;
    }
    case AttributeType::Data: {
        auto* data = std::get_if<QByteArray>(&value);
        column.data.push_back(data ? *data : QByteArray());
        column.present.push_back(data != nullptr);
        break;
    }
    case AttributeType::Double: {
        const auto* real = std::get_if<double>(&value);
        const auto* integer = std::get_if<qint64>(&value);
        column.reals.push_back(real ? *real : (integer ? double(*integer) : 0));
        column.present.push_back(real || integer);
        break;
    }
    default: {
        const auto* integer = std::get_if<qint64>(&value);
        const auto* real = std::get_if<double>(&value);
        appendInteger(column, integer ? *integer : (real ? qint64(*real) : 0));
        column.present.push_back(integer || real);
        break;
    }
    }
}

quint64 TableData::changesOf(int index) const
{
    const bool workedOut =
        m_table == StoreTable::Node && (index == NodeAttr::fullPath || index == NodeAttr::smartName);
    return m_changes[size_t(index)] + m_lateRecords + (workedOut ? m_workedOutChanges : 0);
}

void TableData::set(int row, int index, StoredValue value)
{
    ++m_changes[size_t(index)];
    // A path or sort name worked out from the name, the parent or the folder's path may change with it.
    if (m_table == StoreTable::Node &&
        (index == NodeAttr::name || index == NodeAttr::parent || index == NodeAttr::fullPath))
        ++m_workedOutChanges;
    if (m_table == StoreTable::Node && m_derivedCount > 0) {
        if (index == NodeAttr::fullPath) {
            keepPathsBelow(row);
            keepPath(row);
        } else if (index == NodeAttr::name || index == NodeAttr::parent) {
            keepPath(row);
        }
    }
    if (m_table == StoreTable::Node && (index == NodeAttr::name || index == NodeAttr::finalName)) {
        // The result script's name may be the new name worked out from the name.
        keepScriptName(row, NodeAttr::resultNameChangeScript);
        if (index == NodeAttr::name)
            keepScriptName(row, NodeAttr::sourceNameChangeScript);
    }
    if (m_table == StoreTable::Node && index == NodeAttr::name) {
        keepWorkedOutText(row, NodeAttr::smartName, kDerivedSortName);
        keepWorkedOutText(row, NodeAttr::finalName, kSameFinalName);
    } else if (m_table == StoreTable::Node && index == NodeAttr::smartName) {
        m_derived[size_t(row)] &= std::uint8_t(~kDerivedSortName);
    } else if (m_table == StoreTable::Node && index == NodeAttr::finalName) {
        // A new name that is the name is not kept twice.
        const auto* text = std::get_if<QString>(&value);
        const bool same = text && !text->isNull() && nameIs(row, *text);
        m_derived[size_t(row)] = same ? m_derived[size_t(row)] | kSameFinalName
                                      : m_derived[size_t(row)] & std::uint8_t(~kSameFinalName);
        if (same)
            value = StoredValue();
    }
    if (m_table == StoreTable::Node && index == NodeAttr::fileIdentity)
        m_identities[size_t(row)].birthKind = 0;
    if (m_table == StoreTable::Node && index == NodeAttr::random) {
        m_derived[size_t(row)] &= std::uint8_t(~kNumberedRandomKey);
        if (const auto* text = std::get_if<QString>(&value)) {
            if (const std::optional<RandomKeyNumbers> numbers = randomKeyNumbers(*text)) {
                randomKeySlot(row) = *numbers;
                m_derived[size_t(row)] |= kNumberedRandomKey;
                value = StoredValue();
            }
        }
    }
    Column& column = m_columns[size_t(index)];
    if (!column.materialized) {
        if (value == column.defaultValue)
            return;
        materialize(column, m_ids.size());
    }
    const auto r = size_t(row);
    const bool indexed =
        (m_table == StoreTable::Node && (index == NodeAttr::fullPath || index == NodeAttr::parent ||
                                         index == NodeAttr::cannotBeRenamedBefore)) ||
        (m_table == StoreTable::SourceItem && index == SourceItemAttr::path);
    const bool indexedNow = indexed && field(row, index).kind != FieldRef::Kind::Null;
    switch (column.type) {
    case AttributeType::String: {
        auto* text = std::get_if<QString>(&value);
        column.texts.set(r, text ? presentText(std::move(*text)) : QString());
        break;
    }
    case AttributeType::Data: {
        const auto* data = std::get_if<QByteArray>(&value);
        qsizetype nameLength = 0;
        if (const std::optional<ScriptNaming> naming = m_table == StoreTable::Node ? scriptNaming(index)
                                                                                   : std::nullopt) {
            m_derived[r] &= std::uint8_t(~naming->flag);
            nameLength = data ? scriptNameLength(row, naming->nameIndex, *data) : 0;
            if (nameLength > 0)
                m_derived[r] |= naming->flag;
        }
        column.data.set(r, data ? *data : QByteArray(), kScriptNameAt, nameLength);
        column.present.set(r, data != nullptr);
        break;
    }
    case AttributeType::Double: {
        const auto* real = std::get_if<double>(&value);
        const auto* integer = std::get_if<qint64>(&value);
        column.reals[r] = real ? *real : (integer ? double(*integer) : 0);
        column.present.set(r, real || integer);
        break;
    }
    default: {
        const auto* integer = std::get_if<qint64>(&value);
        const auto* real = std::get_if<double>(&value);
        setInteger(column, r, integer ? *integer : (real ? qint64(*real) : 0));
        column.present.set(r, integer || real);
        break;
    }
    }
    if (indexed) {
        // The old entry stays behind as a stale one; the new value gets its own.
        if (indexedNow)
            ++m_staleIndexEntries;
        const FieldRef now = field(row, index);
        if (m_table == StoreTable::SourceItem) {
            if (now.kind == FieldRef::Kind::Text)
                indexSourcePath(row, sourcePathKey(*now.text));
        } else if (index == NodeAttr::fullPath && now.kind == FieldRef::Kind::Text)
            m_pathIndex.add(pathKey(*now.text), row);
        else if (index == NodeAttr::parent && now.kind == FieldRef::Kind::Integer)
            indexParent(now.integer, row);
        else if (index == NodeAttr::cannotBeRenamedBefore && now.kind == FieldRef::Kind::Integer)
            m_waitingIndex.add(quint64(now.integer), row);
    }
}

void TableData::kill(int row)
{
    if (!m_live_rows[size_t(row)])
        return;
    if (m_table == StoreTable::Node && m_derivedCount > 0)
        keepPathsBelow(row);
    m_live_rows[size_t(row)] = 0;
    --m_live;
    const qint64 slot = m_ids[size_t(row)] - m_idBase;
    if (slot >= 0 && slot < qint64(m_rowOfId.size()))
        m_rowOfId[size_t(slot)] = -1;
}

quint64 TableData::pathKey(const QString& path)
{
    return foldedPathHash(path);
}

void TableData::indexRow(int row)
{
    if (m_table == StoreTable::SourceItem) {
        const FieldRef path = field(row, SourceItemAttr::path);
        if (path.kind == FieldRef::Kind::Text)
            indexSourcePath(row, sourcePathKey(*path.text));
        return;
    }
    if (m_table != StoreTable::Node)
        return;
    const FieldRef path = field(row, NodeAttr::fullPath);
    if (path.kind == FieldRef::Kind::Text)
        m_pathIndex.add(pathKey(*path.text), row);
    const FieldRef parent = field(row, NodeAttr::parent);
    if (parent.kind == FieldRef::Kind::Integer)
        indexParent(parent.integer, row);
    const FieldRef blocker = field(row, NodeAttr::cannotBeRenamedBefore);
    if (blocker.kind == FieldRef::Kind::Integer)
        m_waitingIndex.add(quint64(blocker.integer), row);
}

std::vector<int> TableData::rowsWithFoldedPathOf(const QString& path) const
{
    return m_pathIndex.rows(pathKey(path));
}

bool TableData::sourcePathIs(int row, QStringView path) const
{
    const Column& column = m_columns[size_t(SourceItemAttr::path)];
    return column.materialized &&
           column.texts.visit(size_t(row), [&](auto text) { return !text.isNull() && text == path; });
}

void TableData::indexSourcePath(int row, quint64 key)
{
    if (!m_sourcePathIndex.hasRoomFor(1)) {
        // Every row is indexed again, this one with them.
        reindexSourcePaths(2 * size_t(rowCount()));
        return;
    }
    m_sourcePathIndex.add(key, row);
}

void TableData::reindexSourcePaths(size_t room)
{
    m_sourcePathIndex.reset(std::max(room, size_t(rowCount())));
    const Column& column = m_columns[size_t(SourceItemAttr::path)];
    if (!column.materialized)
        return;
    for (int row = 0; row < rowCount(); ++row) {
        column.texts.visit(size_t(row), [&](auto text) {
            if (text.isNull())
                return;
            if constexpr (std::is_same_v<decltype(text), QStringView>)
                m_sourcePathIndex.add(sourcePathKey(text), row);
            else
                m_sourcePathIndex.add(sourcePathKey(QString(text)), row);
        });
    }
}

void TableData::reserveSourcePaths(size_t count)
{
    if (!m_sourcePathIndex.hasRoomFor(count))
        reindexSourcePaths(size_t(rowCount()) + count);
}

std::vector<int> TableData::rowsWithSourcePath(const QString& path) const
{
    std::vector<int> rows;
    m_sourcePathIndex.findIf(sourcePathKey(path), [&](int row) {
        if (sourcePathIs(row, path))
            rows.push_back(row);
        return false;
    });
    return rows;
}

bool TableData::hasLiveSourcePath(const QString& path, quint64 key) const
{
    return m_sourcePathIndex.findIf(key, [&](int row) { return isLive(row) && sourcePathIs(row, path); });
}

void TableData::reserveRows(size_t count)
{
    // Growing by at least half, so that many small reservations cost no more than appends do.
    const auto grow = [](auto& vector, size_t size) {
        if (size > vector.capacity())
            vector.reserve(std::max(size, vector.capacity() + vector.capacity() / 2));
    };
    grow(m_ids, m_ids.size() + count);
    grow(m_entities, m_entities.size() + count);
    grow(m_live_rows, m_live_rows.size() + count);
    grow(m_derived, m_derived.size() + count);
    grow(m_rowOfId, m_rowOfId.size() + count);
}

void TableData::appendSourceItems(std::span<QString> paths, std::span<const quint64> keys,
                                  const std::function<qint64()>& nextId)
{
    const size_t count = std::min(paths.size(), keys.size());
    if (count == 0)
        return;
    reserveRows(count);
    reserveSourcePaths(count);
    const int first = rowCount();
    Column& pathColumn = m_columns[size_t(SourceItemAttr::path)];
    materialize(pathColumn, size_t(first));
    // The rows' bookkeeping, the columns and the index touch memory of their own: a long list fills
    // them on three threads at once.
    const auto rows = [&] {
        for (size_t i = 0; i < count; ++i)
            addRow(nextId(), Entity::SourceItem);
    };
    const auto columns = [&] {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            Column& column = m_columns[i];
            if (int(i) == SourceItemAttr::path) {
                // The list's paths all differ.
                for (size_t at = 0; at < count; ++at)
                    column.texts.pushDistinct(presentText(std::move(paths[at])));
            } else if (column.materialized) {
                for (size_t at = 0; at < count; ++at)
                    appendValue(column, column.defaultValue);
            }
        }
    };
    const auto index = [&] {
        // A long list's index is far larger than the caches: its places are fetched a few rows ahead.
        constexpr size_t kAhead = 16;
        for (size_t i = 0; i < count; ++i) {
            if (i + kAhead < count)
                m_sourcePathIndex.prefetch(keys[i + kAhead]);
            m_sourcePathIndex.add(keys[i], first + int(i));
        }
    };
    constexpr size_t kSideBySide = 32768;
    if (count < kSideBySide) {
        rows();
        columns();
        index();
        return;
    }
    forEachOnThreads(3, 3, [&](size_t part) {
        switch (part) {
        case 0:
            rows();
            break;
        case 1:
            columns();
            break;
        default:
            index();
            break;
        }
    });
}

void TableData::indexParent(qint64 parent, int row)
{
    if (RowRun* run = m_parentIndex.lastAddedUnder(quint64(parent)); run && run->first + run->count == row)
        ++run->count;
    else
        m_parentIndex.add(quint64(parent), RowRun{row, 1});
}

std::vector<int> TableData::rowsWithParent(qint64 parentId) const
{
    std::vector<int> rows;
    for (const RowRun& run : m_parentIndex.rows(quint64(parentId))) {
        for (int row = run.first; row < run.first + run.count; ++row)
            rows.push_back(row);
    }
    return rows;
}

std::vector<int> TableData::rowsWaitingFor(qint64 nodeId) const
{
    return m_waitingIndex.rows(quint64(nodeId));
}

void TableData::compactIfWorthIt()
{
    const int dead = rowCount() - m_live;
    if (dead + m_staleIndexEntries < std::max(m_live, 1024))
        return;
    rebuild();
}

void TableData::rebuild()
{
    std::vector<int> keep;
    keep.reserve(size_t(m_live));
    for (int row = 0; row < rowCount(); ++row) {
        if (m_live_rows[size_t(row)])
            keep.push_back(row);
    }
    auto pick = [&](auto& vector) {
        if (vector.empty())
            return;
        auto kept = emptyLike(vector);
        kept.reserve(keep.size());
        for (int row : keep)
            kept.push_back(vector[size_t(row)]);
        vector.swap(kept);
    };
    for (Column& column : m_columns) {
        pick(column.texts);
        if (!column.data.empty())
            column.data.keepRows(keep);
        pick(column.bytes);
        pick(column.words);
        pick(column.integers);
        pick(column.reals);
        pick(column.present);
    }
    pick(m_ids);
    pick(m_entities);
    pick(m_derived);
    pick(m_identities);
    pick(m_randomKeys);
    m_live_rows.assign(keep.size(), 1);
    m_live = int(keep.size());
    m_derivedCount = size_t(std::count_if(m_derived.begin(), m_derived.end(),
                                          [](std::uint8_t flags) { return (flags & kDerivedPath) != 0; }));
    m_staleIndexEntries = 0;
    m_ascending = std::is_sorted(m_ids.begin(), m_ids.end());
    m_rowOfId.clear();
    m_idBase = m_ids.empty() ? m_idBase : *std::min_element(m_ids.begin(), m_ids.end());
    for (int row = 0; row < rowCount(); ++row) {
        const auto slot = size_t(m_ids[size_t(row)] - m_idBase);
        if (slot >= m_rowOfId.size())
            m_rowOfId.resize(slot + 1, -1);
        m_rowOfId[slot] = row;
    }
    m_pathIndex.clear();
    m_parentIndex.clear();
    m_waitingIndex.clear();
    if (m_table == StoreTable::SourceItem) {
        reindexSourcePaths(size_t(rowCount()));
        return;
    }
    for (int row = 0; row < rowCount(); ++row)
        indexRow(row);
}

void TableData::appendNodeRows(std::vector<NewNodeRow>& rows)
{
    if (rows.empty())
        return;
    const size_t first = m_ids.size();
    // Which values any of the rows gives, in one pass over them.
    struct Given {
        bool fullPath = false;
        bool name = false;
        bool finalName = false;
        bool treatAsFolder = false;
        bool root = false;
        bool parent = false;
        bool fileIdentity = false;
        bool manualOrder = false;
        bool sorted = false;
        bool size = false;
        bool smartName = false;
        bool random = false;
    } any;
    for (const NewNodeRow& row : rows) {
        any.fullPath |= !row.fullPath.isNull();
        any.name |= !row.name.isNull();
        any.finalName |= !row.finalName.isNull();
        any.treatAsFolder |= row.treatAsFolder;
        any.root |= row.root;
        any.parent |= row.parent != 0;
        // Identities given as numbers start the column too, as their texts would; so do random keys.
        any.fileIdentity |= !row.fileIdentity.isNull() || row.identityNumbers.birthKind != 0;
        any.manualOrder |= row.manualOrder.has_value();
        any.sorted |= row.sortingInformationLoaded;
        any.size |= !row.size.isNull();
        any.smartName |= !row.smartName.isNull();
        any.random |= !row.random.isNull() || row.randomNumbers.has_value();
    }
    Column& paths = m_columns[size_t(NodeAttr::fullPath)];
    Column& names = m_columns[size_t(NodeAttr::name)];
    const bool keepsPaths = paths.materialized || any.fullPath;
    const bool keepsNames = names.materialized || any.name;

    // The path keys of rows that come without one, while their paths are still theirs.
    std::vector<quint64> pathKeys(rows.size(), 0);
    for (size_t i = 0; i < rows.size(); ++i)
        pathKeys[i] = rows[i].pathKey != 0        ? rows[i].pathKey
                      : rows[i].fullPath.isNull() ? 0
                                                  : pathKey(rows[i].fullPath);

    // The columns the rows give, each once; a column no record set before starts when one of these
    // rows has a value other than the default, as with `append`. Which columns take part is settled
    // first; then the columns are filled in four groups at once, each taking its own members of the
    // rows.
    std::uint64_t given = 0;
    const auto start = [&](int index, bool anyValue) {
        given |= std::uint64_t(1) << index;
        Column& column = m_columns[size_t(index)];
        if (!column.materialized && anyValue)
            materialize(column, first);
        return column.materialized ? &column : nullptr;
    };
    const auto parentOf = [](const NewNodeRow& row) {
        return row.parent != 0 ? std::optional<qint64>(row.parent) : std::nullopt;
    };
    const auto manualOrderOf = [](const NewNodeRow& row) { return row.manualOrder; };
    const auto dated = [](double NewNodeRow::*member) {
        return [member](const NewNodeRow& row) {
            return row.sortingInformationLoaded ? std::optional<double>(row.*member) : std::nullopt;
        };
    };
    const auto modDateOf = dated(&NewNodeRow::modDate);
    const auto crDateOf = dated(&NewNodeRow::crDate);
    Column* const pathColumn = start(NodeAttr::fullPath, keepsPaths);
    Column* const nameColumn = start(NodeAttr::name, any.name);
    Column* const finalNameColumn = start(NodeAttr::finalName, any.finalName);
    Column* const folderColumn = start(NodeAttr::treatAsFolder, any.treatAsFolder);
    Column* const rootColumn = start(NodeAttr::root, any.root);
    Column* const parentColumn = start(NodeAttr::parent, any.parent);
    Column* const identityColumn = start(NodeAttr::fileIdentity, any.fileIdentity);
    Column* const manualOrderColumn = start(NodeAttr::manualOrder, any.manualOrder);
    Column* const modDateColumn = start(NodeAttr::modDate, any.sorted);
    Column* const crDateColumn = start(NodeAttr::crDate, any.sorted);
    Column* const sizeColumn = start(NodeAttr::size, any.size);
    Column* const sortNameColumn = start(NodeAttr::smartName, any.smartName);
    Column* const randomColumn = start(NodeAttr::random, any.random);
    Column* const sortedColumn = start(NodeAttr::sortingInformationLoaded, any.sorted);

    const auto texts = [&](Column* column, QString NewNodeRow::*member) {
        if (!column)
            return;
        for (NewNodeRow& row : rows)
            column->texts.push_back(std::move(row.*member));
    };
    // Flags whose default is NO.
    const auto flags = [&](Column* column, bool NewNodeRow::*member) {
        if (!column)
            return;
        for (const NewNodeRow& row : rows) {
            appendInteger(*column, row.*member ? 1 : 0);
            column->present.push_back(true);
        }
    };
    // Numbers without a default, present or not.
    const auto numbers = [&](Column* column, const auto& valueOf) {
        if (!column)
            return;
        for (const NewNodeRow& row : rows) {
            const auto value = valueOf(row);
            if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, double>)
                column->reals.push_back(value ? *value : 0);
            else
                appendInteger(*column, value ? *value : 0);
            column->present.push_back(value.has_value());
        }
    };
    const auto indexes = [&] {
        for (size_t i = 0; i < rows.size(); ++i) {
            const int row = int(first + i);
            if (pathKeys[i] != 0)
                m_pathIndex.add(pathKeys[i], row);
            if (rows[i].parent != 0)
                indexParent(rows[i].parent, row);
        }
    };

    // What is worked out on reading is settled while the rows still hold their texts, so that those
    // texts never go into the columns: a file's path that its folder's path and its name give, a sort
    // name that its name on disk gives. Only the rows before a row may give it its folder's path.
    enum : std::uint8_t { kPathFollows = 1, kSortNameFollows = 2, kSortNameKept = 4, kFinalNameIsName = 8 };
    std::vector<std::uint8_t> plan(rows.size(), 0);
    std::vector<std::pair<size_t, QString>> keptSortNames;
    // The row of each file's folder, as it is once the rows are added, and whether a stored folder's
    // path is worked out: settled before the rows are added, so that the paths can be settled while
    // they are.
    struct FolderRow {
        int row = -1;
        bool derivedPath = false;
    };
    std::vector<FolderRow> folderRows;
    if (keepsPaths && keepsNames) {
        const auto needsFolder = [](const NewNodeRow& row) {
            return row.entity == Entity::File && !row.treatAsFolder && row.parent != 0 && !row.fullPath.isNull();
        };
        if (std::any_of(rows.cbegin(), rows.cend(), needsFolder)) {
            // A row's id names it from here on, even an id that a stored record had.
            std::unordered_map<qint64, int> rowOfNewId;
            rowOfNewId.reserve(rows.size());
            for (size_t i = 0; i < rows.size(); ++i)
                rowOfNewId.insert_or_assign(rows[i].id, int(first + i));
            folderRows.resize(rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                if (!needsFolder(rows[i]))
                    continue;
                // Files come many to a folder.
                if (i > 0 && rows[i].parent == rows[i - 1].parent && needsFolder(rows[i - 1])) {
                    folderRows[i] = folderRows[i - 1];
                    continue;
                }
                if (const auto made = rowOfNewId.find(rows[i].parent); made != rowOfNewId.end()) {
                    folderRows[i].row = made->second;
                } else if (const int stored = rowOf(rows[i].parent); stored >= 0) {
                    folderRows[i] = {stored, (m_derived[size_t(stored)] & kDerivedPath) != 0};
                }
            }
        }
    }
    const auto settleWorkedOut = [&] {
        for (size_t i = 0; i < rows.size(); ++i) {
            const NewNodeRow& row = rows[i];
            if (!row.finalName.isNull() && !row.name.isNull() && row.finalName.size() == row.name.size() &&
                (row.finalName.constData() == row.name.constData() || row.finalName == row.name))
                plan[i] |= kFinalNameIsName;
        }
        if (!keepsPaths || !keepsNames)
            return;
        for (size_t i = 0; i < rows.size(); ++i) {
            const NewNodeRow& row = rows[i];
            const QString& path = row.fullPath;
            std::optional<bool> endsPath;
            const auto nameEnds = [&] {
                if (!endsPath)
                    endsPath = nameEndsPath(row.name, path);
                return *endsPath;
            };
            if (row.smartNameFromName) {
                if (!path.isNull() && nameEnds()) {
                    plan[i] |= kSortNameFollows;
                } else {
                    plan[i] |= kSortNameKept;
                    keptSortNames.emplace_back(i, QVStringUtilities::expandNumberBlocks(
                                                      QStringView(path).mid(path.lastIndexOf(u'/') + 1)));
                }
            }
            const FolderRow folder = folderRows.empty() ? FolderRow() : folderRows[i];
            if (folder.row < 0)
                continue;
            const bool inRows = size_t(folder.row) >= first;
            if (inRows ? (plan[size_t(folder.row) - first] & kPathFollows) != 0 : folder.derivedPath)
                continue;
            const auto follows = [&](auto folderPath) {
                return !folderPath.isEmpty() && path.size() == folderPath.size() + 1 + row.name.size() &&
                       path[folderPath.size()] == u'/' && QStringView(path).startsWith(folderPath) &&
                       nameEnds();
            };
            if (inRows ? follows(QStringView(rows[size_t(folder.row) - first].fullPath))
                       : paths.texts.visit(size_t(folder.row), follows))
                plan[i] |= kPathFollows;
        }
    };
    // The names and paths, once what is worked out of them is settled.
    const auto namesAndPaths = [&] {
        settleWorkedOut();
        if (pathColumn) {
            for (size_t i = 0; i < rows.size(); ++i)
                pathColumn->texts.push_back((plan[i] & kPathFollows) ? QString()
                                                                     : std::move(rows[i].fullPath));
        }
        if (finalNameColumn) {
            for (size_t i = 0; i < rows.size(); ++i)
                finalNameColumn->texts.push_back((plan[i] & kFinalNameIsName) ? QString()
                                                                              : std::move(rows[i].finalName));
        }
        texts(nameColumn, &NewNodeRow::name);
    };
    // Random keys: the numbers given, or those a text spells, are kept without the text.
    std::vector<bool> numberedKeys;
    const auto randomKeys = [&](Column* column) {
        if (!column)
            return;
        numberedKeys.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            NewNodeRow& row = rows[i];
            std::optional<RandomKeyNumbers> key = row.randomNumbers;
            if (!key && !row.random.isNull())
                key = randomKeyNumbers(row.random);
            if (key) {
                randomKeySlot(int(first + i)) = *key;
                numberedKeys[i] = true;
                column->texts.push_back(QString());
            } else {
                column->texts.push_back(std::move(row.random));
            }
        }
    };
    // The identities that numbers hold are kept as numbers.
    const auto identities = [&] {
        if (!identityColumn)
            return;
        for (size_t i = 0; i < rows.size(); ++i) {
            NewNodeRow& row = rows[i];
            if (const NewNodeRow::IdentityNumbers& ahead = row.identityNumbers; ahead.birthKind != 0) {
                m_identities[first + i] = Identity{ahead.inode, ahead.birth, ahead.device, ahead.birthKind};
                identityColumn->texts.push_back(QString());
                continue;
            }
            const std::optional<Identity> compact =
                row.fileIdentity.isNull() ? std::nullopt : compactIdentity(row.fileIdentity);
            if (compact) {
                m_identities[first + i] = *compact;
                identityColumn->texts.push_back(QString());
            } else {
                identityColumn->texts.push_back(std::move(row.fileIdentity));
            }
        }
    };
    // What the rows' own slots in the table take, once the rows are added.
    const auto keysAndIdentities = [&] {
        identities();
        randomKeys(randomColumn);
    };
    const auto otherTexts = [&] {
        texts(sizeColumn, &NewNodeRow::size);
        texts(sortNameColumn, &NewNodeRow::smartName);
        // Every other column holds its default for these rows.
        for (size_t i = 0; i < m_columns.size(); ++i) {
            Column& column = m_columns[i];
            if ((given >> i) & 1 || !column.materialized)
                continue;
            for (size_t row = 0; row < rows.size(); ++row)
                appendValue(column, column.defaultValue);
        }
    };
    const auto flagsAndNumbers = [&] {
        flags(folderColumn, &NewNodeRow::treatAsFolder);
        flags(rootColumn, &NewNodeRow::root);
        numbers(parentColumn, parentOf);
        numbers(manualOrderColumn, manualOrderOf);
        numbers(modDateColumn, modDateOf);
        numbers(crDateColumn, crDateOf);
        flags(sortedColumn, &NewNodeRow::sortingInformationLoaded);
    };
    const auto addRows = [&] {
        for (const NewNodeRow& row : rows)
            (void)addRow(row.id, row.entity);
    };
    // A few rows are not worth a thread.
    if (rows.size() < 256) {
        addRows();
        indexes();
        namesAndPaths();
        keysAndIdentities();
        otherTexts();
        flagsAndNumbers();
    } else {
        // The columns are filled while the rows are added, each group by a pool thread; only the rows'
        // own slots wait for that.
        WorkerPool& pool = WorkerPool::shared();
        const WorkerPool::Handle parts[] = {pool.post(indexes), pool.post(namesAndPaths),
                                            pool.post(flagsAndNumbers), pool.post(otherTexts)};
        addRows();
        keysAndIdentities();
        for (const WorkerPool::Handle& part : parts)
            WorkerPool::wait(part);
    }
    Column& sortNames = m_columns[size_t(NodeAttr::smartName)];
    auto kept = keptSortNames.begin();
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t row = first + i;
        if (plan[i] & kSortNameFollows) {
            m_derived[row] |= kDerivedSortName;
        } else if (plan[i] & kSortNameKept) {
            // A sort name that the name on disk does not give (a path that does not end in it) is
            // worked out here and kept.
            if (!sortNames.materialized)
                materialize(sortNames, m_ids.size());
            sortNames.texts.set(row, std::move(kept->second));
            ++kept;
        }
        if (plan[i] & kPathFollows) {
            m_derived[row] |= kDerivedPath;
            ++m_derivedCount;
        }
        if (plan[i] & kFinalNameIsName)
            m_derived[row] |= kSameFinalName;
        if (!numberedKeys.empty() && numberedKeys[i])
            m_derived[row] |= kNumberedRandomKey;
    }
}

bool TableData::nameEndsPath(int row, const QString& path) const
{
    return m_columns[size_t(NodeAttr::name)].texts.visit(
        size_t(row), [&](auto name) { return nameEndsPath(name, path); });
}

template <class Name> bool TableData::nameEndsPath(Name name, const QString& path)
{
    const qsizetype at = path.size() - name.size();
    if (name.isEmpty() || at < 1 || path[at - 1] != u'/')
        return false;
    // The name shows each ":" of the name on disk as "/".
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar shown = name[i];
        if (path[at + i] != (shown == u'/' ? QChar(u':') : shown))
            return false;
    }
    return true;
}

QString TableData::derivedSortNameOf(int row) const
{
    const QString& name = m_columns[size_t(NodeAttr::name)].texts[size_t(row)];
    // A copy only for a name with a slash: sorting by sort name works out every record's.
    if (!name.contains(u'/'))
        return QVStringUtilities::expandNumberBlocks(name);
    return QVStringUtilities::expandNumberBlocks(QString(name).replace(u'/', u':'));
}

bool TableData::nameIs(int row, const QString& text) const
{
    const Column& names = m_columns[size_t(NodeAttr::name)];
    return names.materialized && names.texts.visit(size_t(row), [&](auto name) {
        return name.data() != nullptr && name.size() == text.size() && name == text;
    });
}

void TableData::keepWorkedOutText(int row, int index, std::uint8_t flag)
{
    if (!(m_derived[size_t(row)] & flag))
        return;
    Column& column = m_columns[size_t(index)];
    if (!column.materialized)
        materialize(column, m_ids.size());
    column.texts.set(size_t(row), workedOutText(row, index).value_or(QString()));
    m_derived[size_t(row)] &= std::uint8_t(~flag);
}

std::optional<TableData::ScriptNaming> TableData::scriptNaming(int scriptIndex)
{
    if (scriptIndex == NodeAttr::sourceNameChangeScript)
        return ScriptNaming{NodeAttr::name, kSourceScriptNamed};
    if (scriptIndex == NodeAttr::resultNameChangeScript)
        return ScriptNaming{NodeAttr::finalName, kResultScriptNamed};
    return std::nullopt;
}

bool TableData::scriptNameIs(int row, int nameIndex, const QString& name) const
{
    if (nameIndex == NodeAttr::finalName && (m_derived[size_t(row)] & kSameFinalName))
        nameIndex = NodeAttr::name;
    const Column& names = m_columns[size_t(nameIndex)];
    if (!names.materialized)
        return name.isEmpty();
    return names.texts.visit(size_t(row), [&](auto text) { return text.size() == name.size() && text == name; });
}

qsizetype TableData::packScript(int index, const QByteArray& script, const QString& name, std::string& packed)
{
    qsizetype nameLength = 0;
    if (scriptNaming(index) && !name.isEmpty() && script.startsWith(kScriptOpening))
        nameLength = utf8PrefixLength(QByteArrayView(script).sliced(kScriptNameAt), name);
    ByteColumn::pack(packed, script, kScriptNameAt, nameLength);
    return nameLength;
}

void TableData::setPackedScript(int row, int index, const QByteArray& script, std::string_view packed,
                                qsizetype nameLength, const QString& name)
{
    const ScriptNaming naming =
        (m_table == StoreTable::Node ? scriptNaming(index) : std::nullopt).value_or(ScriptNaming{-1, 0});
    Column& column = m_columns[size_t(index)];
    // The row's name changed since the script was packed: it may name the script otherwise.
    if (!column.materialized || script.isNull() ||
        (naming.nameIndex >= 0 && !scriptNameIs(row, naming.nameIndex, name))) {
        set(row, index, StoredValue(script));
        return;
    }
    ++m_changes[size_t(index)];
    const auto r = size_t(row);
    if (naming.nameIndex >= 0)
        m_derived[r] = nameLength > 0 ? m_derived[r] | naming.flag : m_derived[r] & std::uint8_t(~naming.flag);
    column.data.setPacked(r, packed);
    column.present.set(r, true);
}

qsizetype TableData::scriptNameLength(int row, int nameIndex, const QByteArray& script) const
{
    if (!script.startsWith(kScriptOpening))
        return 0;
    // A new name that is the name is read from the name's column.
    if (nameIndex == NodeAttr::finalName && (m_derived[size_t(row)] & kSameFinalName))
        nameIndex = NodeAttr::name;
    const Column& names = m_columns[size_t(nameIndex)];
    if (!names.materialized)
        return 0;
    return names.texts.visit(size_t(row), [&](auto name) {
        return withUtf8(name, [&](QByteArrayView utf8) {
            return !utf8.isEmpty() && QByteArrayView(script).sliced(kScriptNameAt).startsWith(utf8) ? utf8.size()
                                                                                                   : qsizetype(0);
        });
    });
}

QByteArray TableData::scriptWithName(size_t row, int nameIndex, QByteArray script) const
{
    if (nameIndex == NodeAttr::finalName && (m_derived[row] & kSameFinalName))
        nameIndex = NodeAttr::name;
    m_columns[size_t(nameIndex)].texts.visit(row, [&](auto name) {
        withUtf8(name, [&](QByteArrayView utf8) {
            script.insert(kScriptNameAt, utf8);
            return 0;
        });
    });
    return script;
}

void TableData::keepScriptName(int row, int scriptIndex)
{
    const ScriptNaming naming = *scriptNaming(scriptIndex);
    if (!(m_derived[size_t(row)] & naming.flag))
        return;
    Column& column = m_columns[size_t(scriptIndex)];
    column.data.set(size_t(row), field(row, scriptIndex).bytes());
    m_derived[size_t(row)] &= std::uint8_t(~naming.flag);
}

std::optional<TableData::Identity> TableData::compactIdentity(const QString& text)
{
    Identity identity;
    identity.birthKind = u' ';
    if (text.isEmpty()) {
        identity.birthKind = u'-'; // the unknown identity, ""
        return identity;
    }
    qsizetype at = 0;
    // A number is kept only when printing it gives its text back: no leading zero, at most 19
    // digits (which always fit).
    const auto number = [&](quint64& value) {
        const qsizetype start = at;
        value = 0;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && at - start < 19)
            value = value * 10 + quint64(text[at++].unicode() - u'0');
        return at > start && (at - start == 1 || text[start] != u'0');
    };
    quint64 device = 0;
    if (!number(device) || device > UINT32_MAX || at >= text.size() || text[at++] != u':' ||
        !number(identity.inode))
        return std::nullopt;
    identity.device = std::uint32_t(device);
    if (at < text.size()) {
        if (text.size() - at < 3 || text[at] != u':' || (text[at + 1] != u'b' && text[at + 1] != u'g'))
            return std::nullopt;
        identity.birthKind = text[at + 1].unicode();
        at += 2;
        const bool negative = text[at] == u'-';
        at += negative ? 1 : 0;
        quint64 birth = 0;
        if (!number(birth) || birth > quint64(INT64_MAX) || (negative && birth == 0))
            return std::nullopt;
        identity.birth = negative ? -qint64(birth) : qint64(birth);
    }
    // Only a text that comes back the same is kept as numbers (nothing after the last number).
    if (at != text.size())
        return std::nullopt;
    return identity;
}

std::optional<TableData::RandomKeyNumbers> TableData::randomKeyNumbers(const QString& text)
{
    if (text.size() != 32)
        return std::nullopt;
    RandomKeyNumbers numbers{0, 0};
    for (qsizetype i = 0; i < 32; ++i) {
        const char16_t unit = text.at(i).unicode();
        quint64 digit = 0;
        if (unit >= u'0' && unit <= u'9')
            digit = quint64(unit - u'0');
        else if (unit >= u'A' && unit <= u'F')
            digit = quint64(unit - u'A' + 10);
        else
            return std::nullopt;
        quint64& half = numbers[size_t(i / 16)];
        half = (half << 4) | digit;
    }
    return numbers;
}

QString TableData::randomKeyText(const RandomKeyNumbers& numbers)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    QString text(32, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (int i = 0; i < 16; ++i) {
        out[i] = kDigits[(numbers[0] >> (60 - 4 * i)) & 0xF];
        out[16 + i] = kDigits[(numbers[1] >> (60 - 4 * i)) & 0xF];
    }
    return text;
}

void TableData::keepRandomKeyAsNumbers(int row)
{
    Column& keys = m_columns[size_t(NodeAttr::random)];
    if (!keys.materialized || (m_derived[size_t(row)] & kNumberedRandomKey))
        return;
    const QString& text = keys.texts[size_t(row)];
    if (const std::optional<RandomKeyNumbers> numbers = text.isNull() ? std::nullopt : randomKeyNumbers(text)) {
        randomKeySlot(row) = *numbers;
        m_derived[size_t(row)] |= kNumberedRandomKey;
        keys.texts.set(size_t(row), QString());
    }
}

TableData::RandomKeyNumbers& TableData::randomKeySlot(int row)
{
    // The first key a table keeps gives every row its slot; rows added later take theirs as they come.
    while (m_randomKeys.size() < m_ids.size())
        m_randomKeys.emplace_back();
    return m_randomKeys[size_t(row)];
}

QString TableData::identityText(const Identity& identity)
{
    if (identity.birthKind == u'-')
        return QStringLiteral("");
    QString text = QString::number(identity.device) + u':' + QString::number(identity.inode);
    if (identity.birthKind == u'b' || identity.birthKind == u'g')
        text += u':' + QChar(identity.birthKind) + QString::number(identity.birth);
    return text;
}

bool TableData::pathFollowsFolder(int row, const QString& path) const
{
    const FieldRef parent = field(row, NodeAttr::parent);
    if (parent.kind != FieldRef::Kind::Integer)
        return false;
    const int folder = rowOf(parent.integer);
    if (folder < 0 || (m_derived[size_t(folder)] & kDerivedPath))
        return false;
    const qsizetype nameSize =
        m_columns[size_t(NodeAttr::name)].texts.visit(size_t(row), [](auto name) { return name.size(); });
    return m_columns[size_t(NodeAttr::fullPath)].texts.visit(size_t(folder), [&](auto folderPath) {
        return !folderPath.isEmpty() && path.size() == folderPath.size() + 1 + nameSize &&
               QStringView(path).startsWith(folderPath) && nameEndsPath(row, path);
    });
}

QString TableData::derivedPathOf(int row) const
{
    const qint64 parent = integerAt(m_columns[size_t(NodeAttr::parent)], size_t(row));
    const int folder = rowOf(parent);
    if (folder < 0)
        return {};
    const TextColumn& folderPaths = m_columns[size_t(NodeAttr::fullPath)].texts;
    const TextColumn& names = m_columns[size_t(NodeAttr::name)].texts;
    const auto sizeOf = [](auto text) { return text.size(); };
    QString path;
    path.reserve(folderPaths.visit(size_t(folder), sizeOf) + 1 + names.visit(size_t(row), sizeOf));
    folderPaths.visit(size_t(folder), [&](auto folderPath) { path.append(folderPath); });
    path.append(u'/');
    const qsizetype at = path.size();
    names.visit(size_t(row), [&](auto name) { path.append(name); });
    for (qsizetype i = at; i < path.size(); ++i) {
        if (path[i] == u'/')
            path[i] = u':';
    }
    return path;
}

void TableData::keepPath(int row)
{
    if (!(m_derived[size_t(row)] & kDerivedPath))
        return;
    m_columns[size_t(NodeAttr::fullPath)].texts.set(size_t(row), derivedPathOf(row));
    m_derived[size_t(row)] &= std::uint8_t(~kDerivedPath);
    --m_derivedCount;
}

void TableData::keepPathsBelow(int row)
{
    const qint64 id = m_ids[size_t(row)];
    for (int below : rowsWithParent(id)) {
        if ((m_derived[size_t(below)] & kDerivedPath) && m_live_rows[size_t(below)] &&
            integerAt(m_columns[size_t(NodeAttr::parent)], size_t(below)) == id)
            keepPath(below);
    }
}

} // namespace corvantis
