/*
 * Describes the store's tables and entities and keeps each record's values compactly. The
 * attribute lists built here fix each table's column order, and that order must match NodeAttr and
 * the other index enums in the header. TableDescription::of and EntityDescription::of each build
 * their descriptions once, in a function-local static, and hand out references to them.
 * EntityDescription marks which node-table columns each entity has, so Node and GhostNode see only
 * the columns that File does not declare. RecordValues holds only the values that differ from the
 * default, in column order, and finds them through a bit mask. The path helpers fold and hash text
 * so that foldedPathHash agrees with hashing the text of foldedPathText.
 */
#include "store/StoreSchema.h"

#include "core/CaseFolding.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

AttributeDescription attr(const char16_t* name, AttributeType type, const QVariant& defaultValue = {},
                          Entity declaredBy = Entity::Node)
{
    AttributeDescription description;
    description.name = QString::fromUtf16(name);
    description.type = type;
    // description.defaultValue is still monostate at this point, so an attribute with no default
    // keeps monostate, and a given default is converted to its stored form (false becomes qint64
    // 0).
    description.defaultValue = storedValue(defaultValue, description);
    // Only attributes given a default are notNull, so a write of no value falls back to a real
    // value only for them.
    description.notNull = defaultValue.isValid();
    description.declaredBy = declaredBy;
    return description;
}

AttributeDescription fileAttr(const char16_t* name, AttributeType type, const QVariant& defaultValue = {})
{
    return attr(name, type, defaultValue, Entity::File);
}

AttributeDescription relationship(const char16_t* name, bool cascade)
{
    AttributeDescription description = attr(name, AttributeType::ToOne);
    description.cascadeDelete = cascade;
    return description;
}

std::vector<AttributeDescription> nodeAttributes()
{
    using T = AttributeType;
    const QVariant no(false);
    std::vector<AttributeDescription> list{
        attr(u"fullPath", T::String),
        attr(u"name", T::String),
        attr(u"finalName", T::String),
        attr(u"diff", T::Boolean, no),
        attr(u"treatAsFolder", T::Boolean, no),
        attr(u"root", T::Boolean, no),
        // Never NULL: "stageFlag != stamp" must select a record that no pass has visited.
        attr(u"stageFlag", T::String, QString(u""_s)),
        attr(u"secondaryStageFlag", T::String, QString(u""_s)),
        relationship(u"parent", true),
        attr(u"depth", T::Integer, qint64(0)),
        attr(u"canBeRenamedIndependently", T::Boolean, QVariant(true)),
        relationship(u"cannotBeRenamedBefore", false),
        attr(u"mustBeSwapped", T::Boolean, no),
        // The device and inode the item had when it was read ("device:inode"), to tell before a
        // rename that the path still names the same item.
        attr(u"fileIdentity", T::String),
        fileAttr(u"manualOrder", T::UnsignedInteger),
        fileAttr(u"modDate", T::Double),
        fileAttr(u"crDate", T::Double),
        fileAttr(u"size", T::String),
        fileAttr(u"smartName", T::String),
        fileAttr(u"random", T::String),
        fileAttr(u"exif", T::Double),
        fileAttr(u"sortingInformationLoaded", T::Boolean, no),
        fileAttr(u"slaved", T::Boolean, no),
        fileAttr(u"passedFilter", T::Boolean, no),
        fileAttr(u"sourceNameChangeScript", T::Data),
        fileAttr(u"resultNameChangeScript", T::Data),
        fileAttr(u"filterChangeScript", T::Data),
        fileAttr(u"changeScriptSequence", T::Data),
        fileAttr(u"regex1", T::String),
        fileAttr(u"regex2", T::String),
        fileAttr(u"regex3", T::String),
        fileAttr(u"regex4", T::String),
        fileAttr(u"regex5", T::String),
        fileAttr(u"regex6", T::String),
        fileAttr(u"distinguisherRangeLocation", T::UnsignedInteger),
        fileAttr(u"distinguisherRangeLength", T::UnsignedInteger),
        fileAttr(u"exclusionRangeOriginalLocationForSingleActionScenarioOnly", T::Integer),
        fileAttr(u"exclusionRangeOriginalLengthForSingleActionScenarioOnly", T::Integer),
        fileAttr(u"exclusionRangeFinalLocationForSingleActionScenarioOnly", T::Integer),
        fileAttr(u"exclusionRangeFinalLengthForSingleActionScenarioOnly", T::Integer),
    };
    // The list's order is the column order, and the assert checks only the count, so a new entry
    // needs its NodeAttr enumerator in the same position.
    Q_ASSERT(list.size() == size_t(NodeAttr::count));
    return list;
}

std::vector<AttributeDescription> sourceItemAttributes()
{
    return {attr(u"path", AttributeType::String), attr(u"readInRoot", AttributeType::Boolean, false),
            attr(u"readInSubfolders", AttributeType::Boolean, false)};
}

std::vector<AttributeDescription> engineControlAttributes()
{
    using T = AttributeType;
    const QVariant zero(qint64(0));
    return {attr(u"totalNumberOfFiles", T::UnsignedInteger, zero),
            attr(u"totalNumberOfFilesSelectedOrNot", T::UnsignedInteger, zero),
            attr(u"numberOfFilesThatNeedRenaming", T::UnsignedInteger, zero),
            attr(u"numberOfFolders", T::UnsignedInteger, zero),
            attr(u"numberOfActuallyRenamedFiles", T::UnsignedInteger, zero),
            attr(u"needToRedoConflictResolution", T::Boolean, false)};
}

std::vector<AttributeDescription> processingErrorAttributes()
{
    return {attr(u"title", AttributeType::String), attr(u"message", AttributeType::String),
            attr(u"path", AttributeType::String)};
}

} // namespace

TableDescription::TableDescription(StoreTable table, QString name,
                                   std::vector<AttributeDescription> attributes)
    : m_table(table)
    , m_name(std::move(name))
    , m_attributes(std::move(attributes))
{
    m_defaults.reserve(m_attributes.size());
    // Builds the name-to-index map and the defaults in column order; for a repeated name,
    // QHash::insert keeps the later index.
    for (int i = 0; i < int(m_attributes.size()); ++i) {
        m_indexByName.insert(m_attributes[size_t(i)].name, i);
        m_defaults.push_back(m_attributes[size_t(i)].defaultValue);
    }
}

const TableDescription& TableDescription::of(StoreTable table)
{
    // The array's order must follow StoreTable because it is indexed by the enum value; its static
    // lifetime keeps the defaultValues() address that RecordValues stores valid.
    static const std::array<TableDescription, kStoreTableCount> tables{
        TableDescription(StoreTable::Node, u"node"_s, nodeAttributes()),
        TableDescription(StoreTable::SourceItem, u"source_item"_s, sourceItemAttributes()),
        TableDescription(StoreTable::EngineControl, u"engine_control"_s, engineControlAttributes()),
        TableDescription(StoreTable::ProcessingError, u"processing_error"_s, processingErrorAttributes()),
    };
    return tables[size_t(table)];
}

StoredValue storedValue(const QVariant& value, const AttributeDescription& attribute)
{
    // Both an invalid and a null variant fall back to the default, which is monostate for an
    // attribute without one.
    if (!value.isValid() || value.isNull())
        return attribute.defaultValue;
    switch (attribute.type) {
    case AttributeType::String:
        return value.toString();
    case AttributeType::Boolean:
        return qint64(value.toBool() ? 1 : 0);
    case AttributeType::Integer:
    case AttributeType::ToOne:
        return qint64(value.toLongLong());
    case AttributeType::UnsignedInteger:
        return qint64(value.toULongLong());
    case AttributeType::Double:
        return value.toDouble();
    case AttributeType::Data:
        return value.toByteArray();
    }
    // Reached only for a type value outside the cases above.
    return attribute.defaultValue;
}

StoredValue storedValue(StoredValue value, const AttributeDescription& attribute)
{
    if (std::holds_alternative<std::monostate>(value))
        return attribute.defaultValue;
    return value;
}

QVariant variantOf(const StoredValue& value, AttributeType type)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* data = std::get_if<QByteArray>(&value))
        return *data;
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    // Integers are read back by column type: a Boolean holding 5 gives true, UnsignedInteger gives
    // quint64, a Double column holding an integer gives a double, and Integer and ToOne stay
    // qint64.
    if (const auto* integer = std::get_if<qint64>(&value)) {
        switch (type) {
        case AttributeType::Boolean:
            return *integer != 0;
        case AttributeType::UnsignedInteger:
            return quint64(*integer);
        case AttributeType::Double:
            return double(*integer);
        default:
            return *integer;
        }
    }
    // monostate, which is no value, gives an invalid QVariant.
    return {};
}

EntityDescription::EntityDescription(Entity entity, QString name, StoreTable table, int nodeKind)
    : m_entity(entity)
    , m_name(std::move(name))
    , m_table(table)
    , m_nodeKind(nodeKind)
{
    const TableDescription& description = tableDescription();
    for (int index = 0; index < description.attributeCount(); ++index) {
        // File gets every column; Node and GhostNode get only the columns not declared by File;
        // the other tables get all of theirs, since attr declares by Node unless told otherwise.
        if (description.attribute(index).declaredBy != Entity::File || m_entity == Entity::File)
            m_attributes |= quint64(1) << index;
    }
}

const EntityDescription& EntityDescription::of(Entity entity)
{
    // The order must follow Entity because the array is indexed by the enum value; kind 0 marks
    // Node and the entities of the other tables.
    static const std::array<EntityDescription, 6> entities{
        EntityDescription(Entity::Node, u"Node"_s, StoreTable::Node, 0),
        EntityDescription(Entity::File, u"File"_s, StoreTable::Node, kNodeKindFile),
        EntityDescription(Entity::GhostNode, u"GhostNode"_s, StoreTable::Node, kNodeKindGhostNode),
        EntityDescription(Entity::SourceItem, u"SourceItem"_s, StoreTable::SourceItem, 0),
        EntityDescription(Entity::EngineControl, u"EngineControl"_s, StoreTable::EngineControl, 0),
        EntityDescription(Entity::ProcessingError, u"ProcessingError"_s, StoreTable::ProcessingError, 0),
    };
    return entities[size_t(entity)];
}

const EntityDescription* EntityDescription::named(const QString& name)
{
    // A linear search over the six entities; the pointer it returns points into the static array.
    for (Entity entity : {Entity::Node, Entity::File, Entity::GhostNode, Entity::SourceItem,
                          Entity::EngineControl, Entity::ProcessingError}) {
        if (of(entity).name() == name)
            return &of(entity);
    }
    return nullptr;
}

bool EntityDescription::includes(Entity other) const
{
    if (other == m_entity)
        return true;
    // A Node query also matches File and GhostNode records; no other entity includes any entity
    // but itself.
    return m_entity == Entity::Node && (other == Entity::File || other == Entity::GhostNode);
}

int EntityDescription::attributeIndex(const QString& key) const
{
    const int index = tableDescription().indexOf(key);
    // An unknown key gives -1, which hasAttributeAt rejects, so a File-only column asked of Node
    // also yields -1.
    return hasAttributeAt(index) ? index : -1;
}

QString foldedPathText(const QString& path)
{
    // Full case folding and composition leave ASCII as its lower case.
    bool upper = false;
    for (const QChar c : path) {
        // A single non-ASCII unit sends the whole path through full case folding.
        if (c.unicode() >= 0x80)
            return caseFolded(path);
        upper = upper || (c.unicode() >= u'A' && c.unicode() <= u'Z');
    }
    // With nothing to lower, the path itself is returned.
    if (!upper)
        return path;
    QString lower = path;
    for (QChar& c : lower) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return lower;
}

namespace {

constexpr quint64 kHashMultiplier = 0x9E3779B97F4A7C15ULL;

quint64 mixed(quint64 hash, quint64 word)
{
    // Each word is combined by xor and then multiply, and the high half is folded into the low
    // half so that both halves affect later rounds.
    hash = (hash ^ word) * kHashMultiplier;
    return hash ^ (hash >> 32);
}

// Upper-case ASCII letters of four code units made lower case at once; every unit must be below 0x80.
quint64 loweredAscii(quint64 units)
{
    constexpr quint64 lanes = 0x0001000100010001ULL;
    // Each 16-bit lane is worked out alone, because a unit below 0x80 plus at most 0x3F cannot
    // carry into the next lane. For 'B' (0x42): fromA gives 0x81 (bit 7 set) and pastZ gives 0x67
    // (clear), so 'B' counts as a letter.
    const quint64 fromA = units + (0x80 - u'A') * lanes;      // bit 7 set where the unit >= 'A'
    const quint64 pastZ = units + (0x80 - u'Z' - 1) * lanes;  // bit 7 set where the unit > 'Z'
    const quint64 letters = fromA & ~pastZ & (0x80 * lanes);
    // Bit 7 shifted right by two is bit 5, which is clear in 'A' to 'Z', so the OR adds 0x20: 0x42
    // becomes 0x62.
    return units | (letters >> 2); // + 0x20
}

// The code units taken four at a time; `lower` for text known to be plain ASCII.
quint64 unitsHash(QStringView text, bool lower)
{
    const char16_t* units = text.utf16();
    const qsizetype count = text.size();
    // Seeding with the length separates texts that differ only by trailing zero units, because the
    // tail is padded with zeros.
    quint64 hash = quint64(count) * kHashMultiplier;
    qsizetype i = 0;
    for (; i + 4 <= count; i += 4) {
        quint64 word;
        // memcpy reads four 16-bit units with no alignment requirement; the word's layout follows
        // the host's byte order.
        std::memcpy(&word, units + i, sizeof word);
        hash = mixed(hash, lower ? loweredAscii(word) : word);
    }
    quint64 tail = 0;
    // The last 0 to 3 units are packed from the low end, and the tail is mixed even when it is
    // empty.
    for (qsizetype shift = 0; i < count; ++i, shift += 16)
        tail |= quint64(units[i]) << shift;
    return mixed(hash, lower ? loweredAscii(tail) : tail);
}

} // namespace

quint64 foldedPathHash(const QString& path)
{
    // For ASCII, the lowering inside unitsHash makes the same units that foldedPathText builds;
    // otherwise both use caseFolded. So the result equals unitsHash(foldedPathText(path), false).
    const bool ascii = std::all_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x80; });
    // Folded text has no upper-case ASCII letters left to lower.
    return ascii ? unitsHash(path, true) : unitsHash(caseFolded(path), false);
}

bool RecordValues::set(size_t index, StoredValue value)
{
    const quint64 bit = quint64(1) << index;
    // A held value is replaced in place and counts as a change only when it differs.
    if (m_held & bit) {
        StoredValue& slot = m_values[rankOf(index)];
        if (slot == value)
            return false;
        slot = std::move(value);
        return true;
    }
    // For an attribute that is not loaded, its stored value is unknown, so it is held and reported
    // as a change even when it equals the default.
    if (m_notLoaded & bit)
        m_notLoaded &= ~bit;
    else if (value == (*m_defaults)[index])
        return false;
    hold(index, std::move(value));
    return true;
}

void RecordValues::hold(size_t index, StoredValue&& value)
{
    // A record gets a few values at a time: grow by a few rather than by doubling.
    if (m_values.size() == m_values.capacity())
        m_values.reserve(m_values.size() + 4);
    // Inserting at the rank keeps m_values in column order. With held mask 0b101 and index 1, the
    // rank is 1, so the value goes between the two.
    m_values.insert(m_values.begin() + qsizetype(rankOf(index)), std::move(value));
    m_held |= quint64(1) << index;
}

void RecordValues::fill(size_t index, StoredValue value)
{
    const quint64 bit = quint64(1) << index;
    // A loaded attribute is skipped, so a value written by set since loading is not overwritten.
    if (!(m_notLoaded & bit))
        return;
    m_notLoaded &= ~bit;
    // A value equal to the default is left unheld; operator[] already answers with it.
    if (value != (*m_defaults)[index])
        hold(index, std::move(value));
}

void RecordValues::reserve(size_t count)
{
    m_values.reserve(count);
}

void RecordValues::append(size_t index, StoredValue value)
{
    // push_back puts the value last, so indexes must arrive in rising order for m_values to stay
    // in column order; m_notLoaded is left untouched.
    if (value == (*m_defaults)[index])
        return;
    m_values.push_back(std::move(value));
    m_held |= quint64(1) << index;
}

} // namespace corvantis
