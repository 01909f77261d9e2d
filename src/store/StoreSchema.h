#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <variant>
#include <vector>

namespace corvantis {

// The entities of the object store. `File` and `GhostNode` share one table and are both `Node`s: a
// query on `Node` sees both. `Node` itself is never inserted.
enum class Entity : std::uint8_t { Node, File, GhostNode, SourceItem, EngineControl, ProcessingError };

enum class StoreTable : std::uint8_t { Node, SourceItem, EngineControl, ProcessingError };
inline constexpr int kStoreTableCount = 4;

enum class AttributeType : std::uint8_t {
    String,
    Boolean,
    Integer,
    UnsignedInteger, // kept in a signed 64-bit column; the values the program writes stay below 2^63
    Double,
    Data,
    ToOne, // a relationship, stored as the related record's id
};

// A value as the store keeps it: nothing, text, integer (Booleans as 0 and 1, records by id), real
// or data.
using StoredValue = std::variant<std::monostate, QString, qint64, double, QByteArray>;

struct AttributeDescription {
    QString name; // the key
    AttributeType type = AttributeType::String;
    StoredValue defaultValue; // monostate: no value (NULL)
    bool notNull = false;  // a write of no value stores the default
    Entity declaredBy = Entity::Node;
    bool cascadeDelete = false; // for relationships: deleting the target deletes this record
};

// The columns of one table, in the order record objects keep their values.
class TableDescription {
public:
    [[nodiscard]] static const TableDescription& of(StoreTable table);

    [[nodiscard]] StoreTable table() const { return m_table; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const std::vector<AttributeDescription>& attributes() const { return m_attributes; }
    [[nodiscard]] int attributeCount() const { return int(m_attributes.size()); }
    [[nodiscard]] const AttributeDescription& attribute(int index) const
    {
        return m_attributes[size_t(index)];
    }
    // -1 for a key the table does not know.
    [[nodiscard]] int indexOf(const QString& key) const { return m_indexByName.value(key, -1); }
    // The values of a new record: every attribute's default.
    [[nodiscard]] const std::vector<StoredValue>& defaultValues() const { return m_defaults; }

    TableDescription(StoreTable table, QString name, std::vector<AttributeDescription> attributes);

private:
    StoreTable m_table;
    QString m_name;
    std::vector<AttributeDescription> m_attributes;
    QHash<QString, int> m_indexByName;
    std::vector<StoredValue> m_defaults;
};

class EntityDescription {
public:
    [[nodiscard]] static const EntityDescription& of(Entity entity);
    // None for a name that is no entity.
    [[nodiscard]] static const EntityDescription* named(const QString& name);

    [[nodiscard]] Entity entity() const { return m_entity; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] StoreTable table() const { return m_table; }
    [[nodiscard]] const TableDescription& tableDescription() const { return TableDescription::of(m_table); }
    // The kind of record in the node table, 0 for the abstract `Node` and the other tables.
    [[nodiscard]] int nodeKind() const { return m_nodeKind; }
    // Whether a record of `other` is also a record of this entity.
    [[nodiscard]] bool includes(Entity other) const;
    // The column index of `key` when the entity has that attribute; -1 otherwise (a `Node` query
    // cannot test a `File` attribute).
    [[nodiscard]] int attributeIndex(const QString& key) const;
    [[nodiscard]] bool hasAttributeAt(int index) const
    {
        return index >= 0 && index < 64 && ((m_attributes >> index) & 1);
    }

    EntityDescription(Entity entity, QString name, StoreTable table, int nodeKind);

private:
    Entity m_entity;
    QString m_name;
    StoreTable m_table;
    int m_nodeKind;
    quint64 m_attributes = 0; // the columns the entity has, by index
};

// The kinds of record of the node table.
inline constexpr int kNodeKindFile = 1;
inline constexpr int kNodeKindGhostNode = 2;

// The values of one record as a context keeps them: only the values that differ from their
// attribute's default are held, so a record of a table with many seldom-used attributes stays small.
class RecordValues {
public:
    explicit RecordValues(const TableDescription& table)
        : m_defaults(&table.defaultValues())
    {
    }

    [[nodiscard]] size_t size() const { return m_defaults->size(); }
    // The value of the attribute; its default while it is not loaded (see `notLoaded`).
    [[nodiscard]] const StoredValue& operator[](size_t index) const
    {
        const quint64 bit = quint64(1) << index;
        return (m_held & bit) ? m_values[rankOf(index)] : (*m_defaults)[index];
    }
    // Answers whether the value changed. A value held stays held even when it goes back to its
    // default, which saves a comparison on every write. Writing an attribute that is not loaded
    // always counts as a change: the value it replaces is not known.
    bool set(size_t index, StoredValue value);
    // The attributes whose values were left behind in the store when the record was loaded, by
    // index: their values are taken (`fill`) before they are read.
    [[nodiscard]] quint64 notLoaded() const { return m_notLoaded; }
    [[nodiscard]] bool isLoaded(size_t index) const { return !((m_notLoaded >> index) & 1); }
    void setNotLoaded(quint64 attributes) { m_notLoaded = attributes; }
    // Takes the stored value of an attribute that was not loaded; no change of the record.
    void fill(size_t index, StoredValue value);
    // Adds the value of an attribute after every one held so far (a record read column by column).
    void append(size_t index, StoredValue value);
    void reserve(size_t count);
    // The attributes with a value of their own, by index, and those values in index order.
    [[nodiscard]] quint64 heldMask() const { return m_held; }
    [[nodiscard]] const StoredValue& heldValue(size_t rank) const { return m_values[rank]; }
    [[nodiscard]] StoredValue& heldValue(size_t rank) { return m_values[rank]; }
    // The attribute's own value; none when it has the default.
    [[nodiscard]] StoredValue* heldAt(size_t index)
    {
        return (m_held >> index) & 1 ? &m_values[rankOf(index)] : nullptr;
    }

private:
    // Puts the value of an attribute not held so far in its place.
    void hold(size_t index, StoredValue&& value);
    [[nodiscard]] size_t rankOf(size_t index) const
    {
        // Counted inline: without the processor's own instruction enabled, std::popcount is a call.
        quint64 bits = m_held & ((quint64(1) << index) - 1);
        bits -= (bits >> 1) & 0x5555555555555555ULL;
        bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return size_t((bits * 0x0101010101010101ULL) >> 56);
    }

    const std::vector<StoredValue>* m_defaults;
    quint64 m_held = 0; // which attributes have a value of their own, by index
    quint64 m_notLoaded = 0;
    std::vector<StoredValue> m_values; // those values, in index order
};

// Column indexes of the node table. The first block belongs to every `Node`, the second to `File`.
namespace NodeAttr {
enum : int {
    fullPath,
    name,
    finalName,
    diff,
    treatAsFolder,
    root,
    stageFlag,
    secondaryStageFlag,
    parent,
    depth,
    canBeRenamedIndependently,
    cannotBeRenamedBefore,
    mustBeSwapped,
    fileIdentity,
    // File only
    manualOrder,
    modDate,
    crDate,
    size,
    smartName,
    random,
    exif,
    sortingInformationLoaded,
    slaved,
    passedFilter,
    sourceNameChangeScript,
    resultNameChangeScript,
    filterChangeScript,
    changeScriptSequence,
    regex1,
    regex2,
    regex3,
    regex4,
    regex5,
    regex6,
    distinguisherRangeLocation,
    distinguisherRangeLength,
    exclusionRangeOriginalLocationForSingleActionScenarioOnly,
    exclusionRangeOriginalLengthForSingleActionScenarioOnly,
    exclusionRangeFinalLocationForSingleActionScenarioOnly,
    exclusionRangeFinalLengthForSingleActionScenarioOnly,
    count
};
inline constexpr int firstFileAttribute = manualOrder;
} // namespace NodeAttr
static_assert(NodeAttr::count <= 64, "a record's attributes are tracked in 64-bit masks");

// `mustBeRenamedBefore` has no column: it is the inverse of `cannotBeRenamedBefore`, found by query.
inline constexpr char16_t kMustBeRenamedBeforeKey[] = u"mustBeRenamedBefore";

namespace SourceItemAttr {
enum : int { path, readInRoot, readInSubfolders, count };
}

namespace EngineControlAttr {
enum : int {
    totalNumberOfFiles,
    totalNumberOfFilesSelectedOrNot,
    numberOfFilesThatNeedRenaming,
    numberOfFolders,
    numberOfActuallyRenamedFiles,
    needToRedoConflictResolution,
    count
};
}

namespace ProcessingErrorAttr {
enum : int { title, message, path, count };
}

// The form the store keeps a value of the attribute in. No value (an invalid or null variant, or
// monostate) gives the attribute's default when it has one.
[[nodiscard]] StoredValue storedValue(const QVariant& value, const AttributeDescription& attribute);
[[nodiscard]] StoredValue storedValue(StoredValue value, const AttributeDescription& attribute);
// A kept value as the variant key-value access answers: QString, bool, qint64, quint64, double or
// QByteArray (relationships as qint64 ids); invalid for no value.
[[nodiscard]] QVariant variantOf(const StoredValue& value, AttributeType type);

// The folded form of a path that the path index keys on: its case folding (`caseFolded`), computed
// directly for plain ASCII, which most paths are.
[[nodiscard]] QString foldedPathText(const QString& path);
// A hash of `foldedPathText(path)`, worked out without making the folded text for plain ASCII: the
// path indexes key on it for every record they take.
[[nodiscard]] quint64 foldedPathHash(const QString& path);

} // namespace corvantis
