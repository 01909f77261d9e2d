#include "store/StoreSchema.h"

#include "core/CaseFolding.h"

#include <array>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

AttributeDescription attr(const char16_t* name, AttributeType type, const QVariant& defaultValue = {},
                          Entity declaredBy = Entity::Node)
{
    AttributeDescription description;
    description.name = QString::fromUtf16(name);
    description.type = type;
    description.defaultValue = storedValue(defaultValue, description);
    description.notNull = defaultValue.isValid();
    description.declaredBy = declaredBy;
    const QString column = type == AttributeType::ToOne ? description.name + u"_id" : description.name;
    description.column = '"' + column.toUtf8() + '"';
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

TableDescription::TableDescription(StoreTable table, QByteArray sqlName,
                                   std::vector<AttributeDescription> attributes)
    : m_table(table)
    , m_sqlName(std::move(sqlName))
    , m_attributes(std::move(attributes))
{
    m_defaults.reserve(m_attributes.size());
    for (int i = 0; i < int(m_attributes.size()); ++i) {
        m_indexByName.insert(m_attributes[size_t(i)].name, i);
        m_defaults.push_back(m_attributes[size_t(i)].defaultValue);
    }
}

const TableDescription& TableDescription::of(StoreTable table)
{
    static const std::array<TableDescription, kStoreTableCount> tables{
        TableDescription(StoreTable::Node, "node", nodeAttributes()),
        TableDescription(StoreTable::SourceItem, "source_item", sourceItemAttributes()),
        TableDescription(StoreTable::EngineControl, "engine_control", engineControlAttributes()),
        TableDescription(StoreTable::ProcessingError, "processing_error", processingErrorAttributes()),
    };
    return tables[size_t(table)];
}

SqlValue storedValue(const QVariant& value, const AttributeDescription& attribute)
{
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
    return attribute.defaultValue;
}

SqlValue storedValue(SqlValue value, const AttributeDescription& attribute)
{
    if (std::holds_alternative<std::monostate>(value))
        return attribute.defaultValue;
    return value;
}

QVariant variantOf(const SqlValue& value, AttributeType type)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* data = std::get_if<QByteArray>(&value))
        return *data;
    if (const auto* real = std::get_if<double>(&value))
        return *real;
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
    return {};
}

EntityDescription::EntityDescription(Entity entity, QString name, StoreTable table, int nodeKind)
    : m_entity(entity)
    , m_name(std::move(name))
    , m_table(table)
    , m_nodeKind(nodeKind)
{
}

const EntityDescription& EntityDescription::of(Entity entity)
{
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
    return m_entity == Entity::Node && (other == Entity::File || other == Entity::GhostNode);
}

bool EntityDescription::hasAttributeAt(int index) const
{
    const TableDescription& table = tableDescription();
    if (index < 0 || index >= table.attributeCount())
        return false;
    return table.attribute(index).declaredBy != Entity::File || m_entity == Entity::File;
}

int EntityDescription::attributeIndex(const QString& key) const
{
    const int index = tableDescription().indexOf(key);
    return hasAttributeAt(index) ? index : -1;
}

QString foldedPathText(const QString& path)
{
    // Full case folding and composition leave ASCII as its lower case.
    bool upper = false;
    for (const QChar c : path) {
        if (c.unicode() >= 0x80)
            return caseFolded(path);
        upper = upper || (c.unicode() >= u'A' && c.unicode() <= u'Z');
    }
    if (!upper)
        return path;
    QString lower = path;
    for (QChar& c : lower) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return lower;
}

const char* storeSchemaSql()
{
    // Foreign keys are deferred so a batch may insert a record before the folder it points to; the
    // delete actions (cascade, set null) still run at once. The indexes on pass stamps, the rename
    // order, `diff` and `slaved` are partial, so the many plain file rows cost them nothing. Paths are
    // indexed once, folded: exact and case-insensitive look-ups both use that index.
    return R"sql(
CREATE TABLE node (
  id INTEGER PRIMARY KEY,
  entity INTEGER NOT NULL,
  fullPathFold TEXT,
  "fullPath" TEXT,
  "name" TEXT,
  "finalName" TEXT,
  "diff" INTEGER NOT NULL DEFAULT 0,
  "treatAsFolder" INTEGER NOT NULL DEFAULT 0,
  "root" INTEGER NOT NULL DEFAULT 0,
  "stageFlag" TEXT NOT NULL DEFAULT '',
  "secondaryStageFlag" TEXT NOT NULL DEFAULT '',
  "parent_id" INTEGER REFERENCES node(id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED,
  "depth" INTEGER NOT NULL DEFAULT 0,
  "canBeRenamedIndependently" INTEGER NOT NULL DEFAULT 1,
  "cannotBeRenamedBefore_id" INTEGER REFERENCES node(id) ON DELETE SET NULL DEFERRABLE INITIALLY DEFERRED,
  "mustBeSwapped" INTEGER NOT NULL DEFAULT 0,
  "fileIdentity" TEXT,
  "manualOrder" INTEGER,
  "modDate" REAL,
  "crDate" REAL,
  "size" TEXT,
  "smartName" TEXT,
  "random" TEXT,
  "exif" REAL,
  "sortingInformationLoaded" INTEGER NOT NULL DEFAULT 0,
  "slaved" INTEGER NOT NULL DEFAULT 0,
  "passedFilter" INTEGER NOT NULL DEFAULT 0,
  "sourceNameChangeScript" BLOB,
  "resultNameChangeScript" BLOB,
  "filterChangeScript" BLOB,
  "changeScriptSequence" BLOB,
  "regex1" TEXT,
  "regex2" TEXT,
  "regex3" TEXT,
  "regex4" TEXT,
  "regex5" TEXT,
  "regex6" TEXT,
  "distinguisherRangeLocation" INTEGER,
  "distinguisherRangeLength" INTEGER,
  "exclusionRangeOriginalLocationForSingleActionScenarioOnly" INTEGER,
  "exclusionRangeOriginalLengthForSingleActionScenarioOnly" INTEGER,
  "exclusionRangeFinalLocationForSingleActionScenarioOnly" INTEGER,
  "exclusionRangeFinalLengthForSingleActionScenarioOnly" INTEGER
);
CREATE INDEX node_fullPathFold ON node(fullPathFold);
CREATE INDEX node_parent ON node("parent_id");
CREATE INDEX node_cannotBeRenamedBefore ON node("cannotBeRenamedBefore_id")
  WHERE "cannotBeRenamedBefore_id" IS NOT NULL;
CREATE INDEX node_folderStamp ON node("stageFlag") WHERE "treatAsFolder" = 1;
CREATE INDEX node_folderSecondaryStamp ON node("secondaryStageFlag") WHERE "treatAsFolder" = 1;
CREATE INDEX node_diff ON node("depth") WHERE "diff" = 1;
CREATE INDEX node_slaved ON node("stageFlag") WHERE "slaved" = 1;
CREATE TABLE source_item (
  id INTEGER PRIMARY KEY,
  "path" TEXT UNIQUE,
  "readInRoot" INTEGER NOT NULL DEFAULT 0,
  "readInSubfolders" INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE engine_control (
  id INTEGER PRIMARY KEY,
  "totalNumberOfFiles" INTEGER NOT NULL DEFAULT 0,
  "totalNumberOfFilesSelectedOrNot" INTEGER NOT NULL DEFAULT 0,
  "numberOfFilesThatNeedRenaming" INTEGER NOT NULL DEFAULT 0,
  "numberOfFolders" INTEGER NOT NULL DEFAULT 0,
  "numberOfActuallyRenamedFiles" INTEGER NOT NULL DEFAULT 0,
  "needToRedoConflictResolution" INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE processing_error (
  id INTEGER PRIMARY KEY,
  "title" TEXT,
  "message" TEXT,
  "path" TEXT
);
)sql";
}

} // namespace corvantis
