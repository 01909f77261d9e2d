// A table's rows and values: adding, reading and writing records.

#include "store/StoreTables.h"

#include "store/TableDataDetail.h"

#include "core/QVStringUtilities.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace corvantis {

namespace {

// Picks the narrowest of the three integer widths that holds the value. 100 takes 1 byte, 200 or
// -129 take 4, and 5000000000 takes 8.
std::uint8_t widthFor(qint64 value)
{
    if (value >= INT8_MIN && value <= INT8_MAX)
        return 1;
    if (value >= INT32_MIN && value <= INT32_MAX)
        return 4;
    return 8;
}

} // namespace

// Every column starts unmaterialized, with no storage, holding only its attribute's type and
// default from the table description. `m_changes` gets one counter per column.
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

// Ids map to rows through a dense array offset by `m_idBase`: with base 100, id 103 reads slot 3.
// An id outside the array answers -1. So does a slot holding -1 or a row that `kill` marked dead.
int TableData::rowOf(qint64 id) const
{
    const qint64 slot = id - m_idBase;
    if (slot < 0 || slot >= qint64(m_rowOfId.size()))
        return -1;
    const int row = m_rowOfId[size_t(slot)];
    return row >= 0 && m_live_rows[size_t(row)] ? row : -1;
}

// Gives a column storage for `rows` rows, each holding the default. It runs the first time any row
// needs a value other than the default. Data starts empty and absent. Double and integer cells
// count as present only when the default has that type, so a null default reads back as null.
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
        // The default's width is picked first, so every row starts in one vector of that width.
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

// Matches a field against a default by kind as well as value. An integer field of 0 therefore
// never equals a real default of 0.0.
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

// Only the vector for the column's current width holds rows; the other two stay empty.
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

// Widths only grow. Every row is copied from the narrow vector into the wider one, and then the
// narrower vectors are cleared. Writing 300 into a 1-byte column copies every row into 4-byte
// words.
void TableData::widen(Column& column, std::uint8_t width)
{
    if (width <= column.width)
        return;
    // Width 8 never reaches here, since it returned above. So the old width is 1 (bytes) or 4
    // (words).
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
    // Set last, because the copy above reads through `integerAt`, which must still see the old
    // width.
    column.width = width;
}

void TableData::appendInteger(Column& column, qint64 value)
{
    // Widened before the push, so the new value always fits the vector it goes into.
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
    // One large value widens the whole column, not just this row.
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

// For Node rows, some texts are not stored but made on reading. A bit in `m_derived`, or a nonzero
// birth kind in the identity, says which: path, sort name, a final name equal to the name, file
// identity and random key. Other tables and unflagged attributes answer nullopt, and the caller
// reads the column instead.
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

// Points the key at a row's stored characters without copying them. Worked-out attributes have no
// stored text. The sort name alone is served from the name column, with `workedOut` set; the
// others answer false, as do unmaterialized or non-string columns. The size is in bytes: five wide
// characters give 10.
bool TableData::textKey(int row, int index, TextKey& key) const
{
    int kept = index;
    key.workedOut = false;
    // The `index < 64` test keeps the shift inside the 64-bit mask.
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
        // A null text stands for no value and yields no key.
        if (text.data() == nullptr)
            return false;
        key.bytes = text.data();
        key.wide = std::is_same_v<decltype(text), QStringView>;
        key.size = size_t(text.size()) * (key.wide ? sizeof(char16_t) : 1);
        return true;
    });
}

// Reads a worked-out text first, then the default for an unmaterialized column, then the stored
// cell. An absent cell leaves the ref Null. A Data ref points into the column and its row rather
// than holding the bytes.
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
            // When the script's name is worked out rather than stored (the flag in `m_derived`),
            // the ref also carries this table and the name attribute.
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
    // Every other value is copied out of the field.
    return storedValueOf(field(row, index));
}

RecordValues TableData::rowValues(int row) const
{
    return rowValues(row, 0, 0);
}

// One bit per attribute index, set for each Node attribute this row works out rather than stores.
// Other tables always answer 0.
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

// `skipped` marks attributes the caller does not want; `headroom` is extra room reserved beyond
// the held values.
RecordValues TableData::rowValues(int row, quint64 skipped, size_t headroom) const
{
    // Columns no record ever set hold every record's default, which the values leave out anyway.
    // Counted first, so the values take the room they need (and the headroom asked for).
    RecordValues values(TableDescription::of(m_table));
    const int count = int(m_columns.size());
    // The texts worked out on reading are left until one of them is read: a record loaded only to be
    // deleted or to have its new name shown never makes them.
    const quint64 workedOut = workedOutAt(row) & ~skipped;
    // Worked-out attributes are reported as not loaded, so `fillNotLoaded` can make them later.
    // Each one still gets a reserved slot.
    skipped |= workedOut;
    headroom += size_t(std::popcount(workedOut));
    quint64 held = 0;
    for (int i = 0; i < count; ++i) {
        const Column& column = m_columns[size_t(i)];
        if (column.materialized && !((skipped >> i) & 1) && !isDefault(field(row, i), column.defaultValue))
            held |= quint64(1) << i;
    }
    values.reserve(size_t(std::popcount(held)) + headroom);
    // `held &= held - 1` clears the lowest set bit, and `countr_zero` names it. A mask of 0b1010
    // appends column 1, then column 3.
    for (; held; held &= held - 1) {
        const int i = std::countr_zero(held);
        values.append(size_t(i), valueAt(row, i));
    }
    // Mask of valid column indices. With 64 or more columns every bit is taken, because shifting
    // by 64 is undefined. Five columns give 0b11111.
    const quint64 all = count >= 64 ? ~quint64(0) : (quint64(1) << count) - 1;
    values.setNotLoaded(skipped & all);
    return values;
}

void TableData::fillNotLoaded(int row, RecordValues& values) const
{
    // Each not-loaded slot is filled from the row. With `row < 0` there is no row, and the slot is
    // refilled from the values' own entry.
    for (quint64 missing = values.notLoaded(); missing; missing &= missing - 1) {
        const int i = std::countr_zero(missing);
        values.fill(size_t(i), row >= 0 ? valueAt(row, i) : values[size_t(i)]);
    }
}

// Adds one entry to each per-row array and returns the new row's index. Ids may arrive out of
// order. `m_ascending` drops at the first id below the last one. `m_lateRecords` counts ids not
// above the largest seen, and feeds `changesOf`.
int TableData::addRow(qint64 id, Entity entity)
{
    const int row = int(m_ids.size());
    if (!m_ids.empty() && id < m_ids.back())
        m_ascending = false;
    if (id <= m_largestId)
        ++m_lateRecords;
    m_largestId = std::max(m_largestId, id);
    // The first row fixes the base; gaps between later ids stay -1 in `m_rowOfId`.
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
            // Sized to `row`, the rows before this one, which all get the default; `appendValue`
            // then adds this row. Every materialized column stays as long as `m_ids`.
            materialize(column, size_t(row));
        }
        if constexpr (std::is_const_v<Values>)
            appendValue(column, value);
        else
            appendValue(column, own ? std::move(values.heldValue(rank - 1)) : value);
    }
    // Runs once the values are in, and before indexing, so the index sees the row's final form.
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

// Values of another type are converted. A Double column takes an integer as a double. An integer
// column truncates a double toward zero, storing 2.9 as 2. Any other type is stored as absent.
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
    // The column's own set count plus every late record. Node path and sort name also add the
    // changes to the attributes they are worked out from.
    return m_changes[size_t(index)] + m_lateRecords + (workedOut ? m_workedOutChanges : 0);
}

// Counters are bumped first. Then the worked-out texts and flags are brought in line, which may
// empty `value` so it is not stored twice. Then the column is written and the indexes are updated.
void TableData::set(int row, int index, StoredValue value)
{
    ++m_changes[size_t(index)];
    // A path or sort name worked out from the name, the parent or the folder's path may change with it.
    if (m_table == StoreTable::Node &&
        (index == NodeAttr::name || index == NodeAttr::parent || index == NodeAttr::fullPath))
        ++m_workedOutChanges;
    // Only while the table holds worked-out paths (`m_derivedCount > 0`). These helpers run before
    // the stored value changes.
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
        // A null or missing text never counts as the same as the name.
        const bool same = text && !text->isNull() && nameIs(row, *text);
        m_derived[size_t(row)] = same ? m_derived[size_t(row)] | kSameFinalName
                                      : m_derived[size_t(row)] & std::uint8_t(~kSameFinalName);
        // The stored value is emptied, so reading goes through `workedOutText` and returns the
        // name.
        if (same)
            value = StoredValue();
    }
    if (m_table == StoreTable::Node && index == NodeAttr::fileIdentity)
        m_identities[size_t(row)].birthKind = 0;
    if (m_table == StoreTable::Node && index == NodeAttr::random) {
        m_derived[size_t(row)] &= std::uint8_t(~kNumberedRandomKey);
        if (const auto* text = std::get_if<QString>(&value)) {
            // A text that `randomKeyNumbers` can parse is kept as numbers in the row's slot, and
            // the column gets the empty value.
            if (const std::optional<RandomKeyNumbers> numbers = randomKeyNumbers(*text)) {
                randomKeySlot(row) = *numbers;
                m_derived[size_t(row)] |= kNumberedRandomKey;
                value = StoredValue();
            }
        }
    }
    Column& column = m_columns[size_t(index)];
    if (!column.materialized) {
        // Writing the default into an unmaterialized column leaves it without storage.
        if (value == column.defaultValue)
            return;
        // Sized to every row, this one included, before the cell is overwritten below.
        materialize(column, m_ids.size());
    }
    const auto r = size_t(row);
    const bool indexed =
        (m_table == StoreTable::Node && (index == NodeAttr::fullPath || index == NodeAttr::parent ||
                                         index == NodeAttr::cannotBeRenamedBefore)) ||
        (m_table == StoreTable::SourceItem && index == SourceItemAttr::path);
    // Read before the write: a non-null old value already has an index entry, which will become
    // stale.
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
        if (const std::optional<ScriptNaming> naming =
                m_table == StoreTable::Node ? scriptNaming(index) : std::nullopt) {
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
        // Read back after the write, so the key comes from the stored form. A new value of another
        // kind, such as Null, adds no entry.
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

// The row is marked dead, not removed. Its cells stay in the columns and only the id lookup is
// cleared, so `rowOf` no longer finds it. A second kill of the same row returns early, so `m_live`
// drops once.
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

} // namespace corvantis
