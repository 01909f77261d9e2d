#include "store/StoreContext.h"

#include "store/EngineControl.h"
#include "store/FileMO.h"
#include "store/Node.h"
#include "store/ObjectStore.h"
#include "store/ProcessingError.h"
#include "store/SourceItem.h"
#include "store/StoreConnection.h"
#include "platform/Log.h"

#include <sqlite3.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

thread_local StoreContext* t_currentContext = nullptr;

// Ids loaded per statement when records are loaded by id.
constexpr int kIdsPerStatement = 256;
// Pending changes written through to the open transaction at once, so a long run of inserts or
// writes keeps only a batch of record values in memory.
constexpr size_t kWriteThroughBatch = 512;

bool isNodeTable(StoreTable table)
{
    return table == StoreTable::Node;
}

Entity entityForRow(StoreTable table, int nodeKind)
{
    switch (table) {
    case StoreTable::Node:
        return nodeKind == kNodeKindGhostNode ? Entity::GhostNode : Entity::File;
    case StoreTable::SourceItem:
        return Entity::SourceItem;
    case StoreTable::EngineControl:
        return Entity::EngineControl;
    case StoreTable::ProcessingError:
        return Entity::ProcessingError;
    }
    return Entity::File;
}

using TableTexts = std::array<QByteArray, kStoreTableCount>;

TableTexts textsPerTable(QByteArray (*build)(const TableDescription&))
{
    TableTexts texts;
    for (int t = 0; t < kStoreTableCount; ++t)
        texts[size_t(t)] = build(TableDescription::of(StoreTable(t)));
    return texts;
}

// "SELECT id, entity, <columns> FROM <table>": the row layout every loading query uses.
const QByteArray& selectSql(StoreTable table)
{
    static const TableTexts sql = textsPerTable([](const TableDescription& description) {
        QByteArray text = isNodeTable(description.table()) ? "SELECT id, entity" : "SELECT id, 0";
        for (const AttributeDescription& attribute : description.attributes())
            text += ", " + attribute.column;
        return QByteArray(text + " FROM " + description.sqlName());
    });
    return sql[size_t(table)];
}

const QByteArray& insertSql(StoreTable table)
{
    static const TableTexts sql = textsPerTable([](const TableDescription& description) {
        const bool node = isNodeTable(description.table());
        QByteArray columns = node ? "id, entity, fullPathFold" : "id";
        QByteArray values = node ? "?, ?, ?" : "?";
        for (const AttributeDescription& attribute : description.attributes()) {
            columns += ", " + attribute.column;
            values += ", ?";
        }
        return QByteArray("INSERT INTO " + description.sqlName() + " (" + columns + ") VALUES (" + values +
                          ")");
    });
    return sql[size_t(table)];
}

const QByteArray& loadByIdsSql(StoreTable table)
{
    static const TableTexts sql = textsPerTable([](const TableDescription& description) {
        QByteArray placeholders = "?";
        for (int i = 1; i < kIdsPerStatement; ++i)
            placeholders += ",?";
        return QByteArray(selectSql(description.table()) + " WHERE id IN (" + placeholders + ")");
    });
    return sql[size_t(table)];
}

SqlValue foldedPath(const SqlValue& fullPath)
{
    const QString* path = std::get_if<QString>(&fullPath);
    return path ? SqlValue(foldedPathText(*path)) : SqlValue();
}

void readRow(const StoreStatement& statement, ManagedObject& object, std::vector<SqlValue>& values)
{
    const TableDescription& table = object.entityDescription().tableDescription();
    values.resize(size_t(table.attributeCount()));
    for (int i = 0; i < table.attributeCount(); ++i)
        values[size_t(i)] = statement.columnValue(i + 2, table.attribute(i).type);
}

} // namespace

struct ManagedObjectDeleter {
    void operator()(ManagedObject* object) const
    {
        if (object->m_context)
            object->m_context->unregister(object);
        delete object;
    }
};

StoreContext::StoreContext(std::shared_ptr<ObjectStore> store)
    : m_store(std::move(store))
{
}

StoreContext::~StoreContext()
{
    if (t_currentContext == this)
        t_currentContext = nullptr;
    reset();
}

StoreContext* StoreContext::current()
{
    return t_currentContext;
}

void StoreContext::setCurrent(StoreContext* context)
{
    t_currentContext = context;
}

Result<StoreConnection*> StoreContext::connection()
{
    const auto [filePath, generation] = m_store->currentFile();
    if (m_connection && (generation == m_generation || m_inTransaction))
        return m_connection.get();
    // The store moved (or this is the first use): connect to the current file.
    m_connection.reset();
    auto opened = StoreConnection::open(filePath);
    if (!opened)
        return opened.error();
    m_connection = std::move(opened).value();
    m_generation = generation;
    return m_connection.get();
}

Result<void> StoreContext::beginTransaction()
{
    if (m_inTransaction)
        return {};
    auto db = connection();
    if (!db)
        return db.error();
    if (auto begun = db.value()->exec("BEGIN IMMEDIATE"); !begun)
        return begun.error();
    m_inTransaction = true;
    return {};
}

// --- Record objects

std::shared_ptr<ManagedObject> StoreContext::registerNew(Entity entity, qint64 id, bool pendingInsert)
{
    ManagedObject* raw = nullptr;
    switch (entity) {
    case Entity::File:
        raw = new FileMO(entity, id, this);
        break;
    case Entity::GhostNode:
    case Entity::Node:
        raw = new Node(entity, id, this);
        break;
    case Entity::SourceItem:
        raw = new SourceItem(entity, id, this);
        break;
    case Entity::EngineControl:
        raw = new EngineControl(entity, id, this);
        break;
    case Entity::ProcessingError:
        raw = new ProcessingError(entity, id, this);
        break;
    }
    std::shared_ptr<ManagedObject> object(raw, ManagedObjectDeleter{});
    m_objects[size_t(raw->entityDescription().table())].insert(id, raw);
    if (pendingInsert) {
        raw->m_values = raw->entityDescription().tableDescription().defaultValues();
        raw->m_pendingInsert = true;
        m_inserted.push_back(object);
    }
    return object;
}

void StoreContext::unregister(ManagedObject* object)
{
    auto& objects = m_objects[size_t(object->entityDescription().table())];
    const auto found = objects.constFind(object->m_id);
    if (found != objects.cend() && found.value() == object)
        objects.erase(found);
}

void StoreContext::detach(ManagedObject* object)
{
    object->m_context = nullptr;
    object->m_pendingInsert = false;
    object->m_queuedForUpdate = false;
    object->m_dirty = 0;
    std::vector<SqlValue>().swap(object->m_values);
}

std::shared_ptr<ManagedObject> StoreContext::objectForRow(StoreTable table, qint64 id, int nodeKind)
{
    if (ManagedObject* known = m_objects[size_t(table)].value(id))
        return known->shared_from_this();
    return registerNew(entityForRow(table, nodeKind), id, false);
}

void StoreContext::writeThroughWhenBatchIsFull()
{
    if (m_inserted.size() + m_updated.size() < kWriteThroughBatch)
        return;
    // A failure stays pending and is answered by the next query or save.
    (void)flush();
}

std::shared_ptr<ManagedObject> StoreContext::insert(Entity entity)
{
    if (entity == Entity::Node)
        return nullptr;
    writeThroughWhenBatchIsFull();
    const StoreTable table = EntityDescription::of(entity).table();
    return registerNew(entity, m_store->nextObjectId(table), true);
}

std::shared_ptr<FileMO> StoreContext::insertFile()
{
    return std::static_pointer_cast<FileMO>(insert(Entity::File));
}

std::shared_ptr<Node> StoreContext::insertGhostNode()
{
    auto node = std::static_pointer_cast<Node>(insert(Entity::GhostNode));
    node->setTreatAsFolder(true);
    return node;
}

std::shared_ptr<SourceItem> StoreContext::insertSourceItem()
{
    return std::static_pointer_cast<SourceItem>(insert(Entity::SourceItem));
}

std::shared_ptr<EngineControl> StoreContext::insertEngineControl()
{
    return std::static_pointer_cast<EngineControl>(insert(Entity::EngineControl));
}

std::shared_ptr<ProcessingError> StoreContext::insertProcessingError()
{
    return std::static_pointer_cast<ProcessingError>(insert(Entity::ProcessingError));
}

void StoreContext::noteChanged(ManagedObject& object)
{
    if (object.m_pendingInsert || object.m_queuedForUpdate)
        return;
    writeThroughWhenBatchIsFull();
    object.m_queuedForUpdate = true;
    m_updated.push_back(object.shared_from_this());
}

void StoreContext::deleteObject(ManagedObject& object)
{
    if (object.m_context != this || object.m_deleted)
        return;
    object.m_deleted = true;
    // A record inserted and deleted before the next flush is still inserted first, so the delete
    // takes along whatever was put below it in the meantime.
    m_deleted.push_back(object.shared_from_this());
}

void StoreContext::fulfillFault(ManagedObject& object)
{
    if (auto flushed = flush(); !flushed)
        logLine("could not save: %@", flushed.error().describe());
    auto db = connection();
    if (!db)
        return;
    const StoreTable table = object.entityDescription().table();
    StoreStatement statement(*db.value(), selectSql(table) + " WHERE id = ?");
    if (!statement.isValid())
        return;
    statement.bind(1, object.m_id);
    Error error;
    if (statement.step(&error)) {
        readRow(statement, object, object.m_values);
        return;
    }
    // The record is gone (deleted through another record or another context).
    object.m_values = object.entityDescription().tableDescription().defaultValues();
    object.m_deleted = true;
}

// --- Writing

Result<void> StoreContext::insertRow(ManagedObject& object)
{
    auto db = connection();
    if (!db)
        return db.error();
    const StoreTable table = object.entityDescription().table();
    const TableDescription& description = object.entityDescription().tableDescription();
    StoreStatement statement(*db.value(), insertSql(table));
    if (!statement.isValid())
        return statement.prepareError();
    int parameter = 1;
    statement.bind(parameter++, object.m_id);
    if (isNodeTable(table)) {
        statement.bind(parameter++, qint64(object.entityDescription().nodeKind()));
        statement.bind(parameter++, foldedPath(object.m_values[NodeAttr::fullPath]));
    }
    for (int i = 0; i < description.attributeCount(); ++i)
        statement.bind(parameter++, object.m_values[size_t(i)]);
    return statement.run();
}

Result<void> StoreContext::updateRow(ManagedObject& object)
{
    auto db = connection();
    if (!db)
        return db.error();
    const StoreTable table = object.entityDescription().table();
    const TableDescription& description = object.entityDescription().tableDescription();
    const quint64 mask = object.m_dirty;
    const bool pathChanged = isNodeTable(table) && (mask & (quint64(1) << NodeAttr::fullPath));
    QByteArray& sql = m_updateSql[size_t(table)][mask];
    if (sql.isEmpty()) {
        sql = "UPDATE " + description.sqlName() + " SET ";
        for (int i = 0; i < description.attributeCount(); ++i) {
            if (mask & (quint64(1) << i))
                sql += description.attribute(i).column + " = ?, ";
        }
        if (pathChanged)
            sql += "fullPathFold = ?, ";
        sql.chop(2);
        sql += " WHERE id = ?";
    }
    StoreStatement statement(*db.value(), sql);
    if (!statement.isValid())
        return statement.prepareError();
    int parameter = 1;
    for (int i = 0; i < description.attributeCount(); ++i) {
        if (mask & (quint64(1) << i))
            statement.bind(parameter++, object.m_values[size_t(i)]);
    }
    if (pathChanged)
        statement.bind(parameter++, foldedPath(object.m_values[NodeAttr::fullPath]));
    statement.bind(parameter, object.m_id);
    return statement.run();
}

Result<void> StoreContext::deleteRow(ManagedObject& object)
{
    auto db = connection();
    if (!db)
        return db.error();
    StoreStatement statement(*db.value(), "DELETE FROM " +
                                              object.entityDescription().tableDescription().sqlName() +
                                              " WHERE id = ?");
    if (!statement.isValid())
        return statement.prepareError();
    statement.bind(1, object.m_id);
    return statement.run();
}

Result<void> StoreContext::flush()
{
    if (m_inserted.empty() && m_updated.empty() && m_deleted.empty())
        return {};
    if (auto begun = beginTransaction(); !begun)
        return begun.error();

    // On a failure the changes not yet written stay pending, in order.
    auto writeAll = [](std::vector<std::shared_ptr<ManagedObject>>& list, auto&& write) -> Result<void> {
        size_t done = 0;
        for (; done < list.size(); ++done) {
            if (auto written = write(*list[done]); !written) {
                list.erase(list.begin(), list.begin() + qsizetype(done));
                return written.error();
            }
        }
        list.clear();
        return {};
    };

    auto inserted = writeAll(m_inserted, [this](ManagedObject& object) -> Result<void> {
        if (object.m_context != this || !object.m_pendingInsert)
            return {};
        if (auto written = insertRow(object); !written)
            return written.error();
        object.m_pendingInsert = false;
        object.m_dirty = 0;
        return {};
    });
    if (!inserted)
        return inserted.error();

    auto updated = writeAll(m_updated, [this](ManagedObject& object) -> Result<void> {
        if (object.m_context == this && object.m_dirty != 0 && !object.m_deleted) {
            if (auto written = updateRow(object); !written)
                return written.error();
        }
        object.m_dirty = 0;
        object.m_queuedForUpdate = false;
        return {};
    });
    if (!updated)
        return updated.error();

    return writeAll(m_deleted, [this](ManagedObject& object) -> Result<void> {
        if (object.m_context != this)
            return {};
        if (auto written = deleteRow(object); !written)
            return written.error();
        unregister(&object);
        detach(&object);
        return {};
    });
}

Result<void> StoreContext::save()
{
    if (auto flushed = flush(); !flushed)
        return flushed.error();
    if (!m_inTransaction)
        return {};
    if (auto committed = m_connection->exec("COMMIT"); !committed)
        return committed.error();
    m_inTransaction = false;
    return {};
}

void StoreContext::reset()
{
    if (m_connection && m_inTransaction)
        (void)m_connection->exec("ROLLBACK");
    m_inTransaction = false;
    for (auto& objects : m_objects) {
        for (ManagedObject* object : std::as_const(objects))
            detach(object);
        objects.clear();
    }
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
}

bool StoreContext::hasChanges() const
{
    return m_inTransaction || !m_inserted.empty() || !m_updated.empty() || !m_deleted.empty();
}

void StoreContext::refault(ManagedObject& object)
{
    if (object.m_context != this)
        return;
    if (auto flushed = flush(); !flushed)
        logLine("could not save: %@", flushed.error().describe());
    if (!object.hasChanges())
        std::vector<SqlValue>().swap(object.m_values);
}

void StoreContext::refaultAll()
{
    for (Entity entity : {Entity::Node, Entity::SourceItem, Entity::EngineControl, Entity::ProcessingError})
        refaultAll(entity);
}

void StoreContext::refaultAll(Entity entity)
{
    if (auto flushed = flush(); !flushed)
        logLine("could not save: %@", flushed.error().describe());
    const EntityDescription& description = EntityDescription::of(entity);
    for (ManagedObject* object : std::as_const(m_objects[size_t(description.table())])) {
        if (description.includes(object->entity()) && !object->hasChanges())
            std::vector<SqlValue>().swap(object->m_values);
    }
}

void StoreContext::refaultTable(StoreTable table)
{
    for (ManagedObject* object : std::as_const(m_objects[size_t(table)])) {
        if (!object->hasChanges())
            std::vector<SqlValue>().swap(object->m_values);
    }
}

// --- Queries

Result<QByteArray> StoreContext::whereSql(const FetchRequest& request, std::vector<SqlValue>& bindings)
{
    const EntityDescription& entity = EntityDescription::of(request.entity);
    auto condition = request.predicate.toSql(entity, bindings);
    if (!condition)
        return condition.error();
    QByteArray sql = " WHERE ";
    if (entity.nodeKind() != 0)
        sql += "entity = " + QByteArray::number(entity.nodeKind()) + " AND ";
    return QByteArray(sql + condition.value());
}

Result<void> StoreContext::runQuery(const FetchRequest& request, const QByteArray& select, bool ordered,
                                    const std::function<void(const StoreStatement&)>& onRow)
{
    if (auto flushed = flush(); !flushed)
        return flushed.error();
    std::vector<SqlValue> bindings;
    auto where = whereSql(request, bindings);
    if (!where)
        return where.error();
    QByteArray sql = select + where.value();
    if (ordered) {
        auto order = orderBySql(EntityDescription::of(request.entity), request.sortDescriptors);
        if (!order)
            return order.error();
        sql += order.value();
        if (request.fetchLimit > 0)
            sql += " LIMIT " + QByteArray::number(request.fetchLimit);
    }
    auto db = connection();
    if (!db)
        return db.error();
    StoreStatement statement(*db.value(), sql);
    if (!statement.isValid())
        return statement.prepareError();
    statement.bindAll(bindings);
    Error error;
    while (statement.step(&error))
        onRow(statement);
    if (!error.message.isEmpty())
        return error;
    return {};
}

Result<std::vector<std::shared_ptr<ManagedObject>>> StoreContext::fetchObjects(const FetchRequest& request)
{
    const StoreTable table = EntityDescription::of(request.entity).table();
    std::vector<std::shared_ptr<ManagedObject>> objects;
    auto fetched = runQuery(request, selectSql(table), true, [&](const StoreStatement& row) {
        auto object = objectForRow(table, row.columnInteger(0), int(row.columnInteger(1)));
        readRow(row, *object, object->m_values);
        objects.push_back(std::move(object));
    });
    if (!fetched)
        return fetched.error();
    return objects;
}

Result<std::vector<qint64>> StoreContext::fetchIds(const FetchRequest& request)
{
    std::vector<qint64> ids;
    const QByteArray select =
        "SELECT id FROM " + EntityDescription::of(request.entity).tableDescription().sqlName();
    auto fetched = runQuery(request, select, true,
                            [&](const StoreStatement& row) { ids.push_back(row.columnInteger(0)); });
    if (!fetched)
        return fetched.error();
    return ids;
}

Result<void> StoreContext::fetchTexts(const FetchRequest& request, const QStringList& keys,
                                      const std::function<void(const QStringList&)>& onRecord)
{
    const EntityDescription& entity = EntityDescription::of(request.entity);
    QByteArray select = "SELECT ";
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const int index = entity.attributeIndex(keys[i]);
        if (index < 0 || entity.tableDescription().attribute(index).type != AttributeType::String)
            return fail(ErrorCode::InvalidArgument, u"No text attribute of that name: "_s + keys[i]);
        if (i > 0)
            select += ", ";
        select += entity.tableDescription().attribute(index).column;
    }
    if (keys.isEmpty())
        return fail(ErrorCode::InvalidArgument, u"No attributes asked for"_s);
    select += " FROM " + entity.tableDescription().sqlName();
    QStringList values;
    return runQuery(request, select, true, [&](const StoreStatement& row) {
        values.clear();
        for (int column = 0; column < int(keys.size()); ++column) {
            SqlValue value = row.columnValue(column, AttributeType::String);
            values.append(std::holds_alternative<QString>(value) ? std::get<QString>(std::move(value))
                                                                 : QString());
        }
        onRecord(values);
    });
}

Result<qint64> StoreContext::count(const FetchRequest& request)
{
    qint64 count = 0;
    const QByteArray select =
        "SELECT count(*) FROM " + EntityDescription::of(request.entity).tableDescription().sqlName();
    auto counted =
        runQuery(request, select, false, [&](const StoreStatement& row) { count = row.columnInteger(0); });
    if (!counted)
        return counted.error();
    return count;
}

Result<std::vector<std::shared_ptr<ManagedObject>>>
StoreContext::objectsWithIdsUntyped(Entity entity, const std::vector<qint64>& ids)
{
    if (auto flushed = flush(); !flushed)
        return flushed.error();
    const EntityDescription& description = EntityDescription::of(entity);
    const StoreTable table = description.table();
    auto& registered = m_objects[size_t(table)];

    std::vector<qint64> toLoad;
    for (qint64 id : ids) {
        const ManagedObject* known = registered.value(id);
        if (!known || known->isFault())
            toLoad.push_back(id);
    }
    // Objects loaded here must live until they are handed out.
    std::vector<std::shared_ptr<ManagedObject>> loaded;
    loaded.reserve(toLoad.size());
    if (!toLoad.empty()) {
        auto db = connection();
        if (!db)
            return db.error();
        for (size_t start = 0; start < toLoad.size(); start += kIdsPerStatement) {
            StoreStatement statement(*db.value(), loadByIdsSql(table));
            if (!statement.isValid())
                return statement.prepareError();
            const size_t end = std::min(toLoad.size(), start + kIdsPerStatement);
            for (size_t i = start; i < start + kIdsPerStatement; ++i)
                statement.bind(int(i - start) + 1, i < end ? SqlValue(toLoad[i]) : SqlValue());
            Error error;
            while (statement.step(&error)) {
                auto object =
                    objectForRow(table, statement.columnInteger(0), int(statement.columnInteger(1)));
                readRow(statement, *object, object->m_values);
                loaded.push_back(std::move(object));
            }
            if (!error.message.isEmpty())
                return error;
        }
    }
    std::vector<std::shared_ptr<ManagedObject>> objects;
    objects.reserve(ids.size());
    for (qint64 id : ids) {
        ManagedObject* object = registered.value(id);
        if (object && !object->isFault() && !object->m_deleted && description.includes(object->entity()))
            objects.push_back(object->shared_from_this());
    }
    return objects;
}

std::shared_ptr<ManagedObject> StoreContext::existingObject(StoreTable table, qint64 id)
{
    if (ManagedObject* known = m_objects[size_t(table)].value(id); known && !known->isFault())
        return known->m_deleted ? nullptr : known->shared_from_this();
    // The widest entity of the table: `Node` for the node table.
    const Entity entity = table == StoreTable::Node ? Entity::Node : entityForRow(table, 0);
    auto objects = objectsWithIdsUntyped(entity, {id});
    if (!objects || objects.value().empty())
        return nullptr;
    return objects.value().front();
}

// --- Bulk changes

Result<qint64> StoreContext::runChange(const FetchRequest& request, const QByteArray& head,
                                       const std::vector<SqlValue>& headValues)
{
    if (auto flushed = flush(); !flushed)
        return flushed.error();
    std::vector<SqlValue> bindings;
    auto where = whereSql(request, bindings);
    if (!where)
        return where.error();
    if (auto begun = beginTransaction(); !begun)
        return begun.error();
    StoreStatement statement(*m_connection, head + where.value());
    if (!statement.isValid())
        return statement.prepareError();
    statement.bindAll(headValues);
    statement.bindAll(bindings, int(headValues.size()) + 1);
    if (auto changed = statement.run(); !changed)
        return changed.error();
    refaultTable(EntityDescription::of(request.entity).table());
    return qint64(sqlite3_changes64(m_connection->handle()));
}

Result<qint64> StoreContext::deleteAll(const FetchRequest& request)
{
    return runChange(request,
                     "DELETE FROM " + EntityDescription::of(request.entity).tableDescription().sqlName(), {});
}

Result<qint64> StoreContext::updateAll(const FetchRequest& request, const QString& key, const QVariant& value)
{
    const EntityDescription& entity = EntityDescription::of(request.entity);
    const int index = entity.attributeIndex(key);
    if (index < 0)
        return fail(ErrorCode::InvalidArgument, u"Unknown key in a store update: "_s + key);
    const AttributeDescription& attribute = entity.tableDescription().attribute(index);
    const SqlValue stored = storedValue(value, attribute);
    QByteArray head = "UPDATE " + entity.tableDescription().sqlName() + " SET " + attribute.column + " = ?";
    std::vector<SqlValue> values{stored};
    if (entity.table() == StoreTable::Node && index == NodeAttr::fullPath) {
        head += ", fullPathFold = ?";
        values.push_back(foldedPath(stored));
    }
    return runChange(request, head, values);
}

Result<void> StoreContext::clearPassStampsExcept(const QStringList& keep)
{
    if (auto saved = save(); !saved)
        return saved.error();
    if (auto begun = beginTransaction(); !begun)
        return begun.error();
    const QString kept =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keep)).toJson(QJsonDocument::Compact));
    StoreStatement statement(
        *m_connection,
        "UPDATE node SET"
        " \"stageFlag\" = CASE WHEN \"stageFlag\" IN (SELECT value FROM json_each(?1)) THEN \"stageFlag\" "
        "ELSE '' END,"
        " \"secondaryStageFlag\" = CASE WHEN \"secondaryStageFlag\" IN (SELECT value FROM json_each(?1))"
        " THEN \"secondaryStageFlag\" ELSE '' END"
        " WHERE (\"stageFlag\" <> '' AND \"stageFlag\" NOT IN (SELECT value FROM json_each(?1)))"
        " OR (\"secondaryStageFlag\" <> '' AND \"secondaryStageFlag\" NOT IN (SELECT value FROM "
        "json_each(?1)))");
    Result<void> updated = statement.isValid() ? Result<void>() : Result<void>(statement.prepareError());
    if (updated) {
        statement.bind(1, kept);
        updated = statement.run();
    }
    if (updated) {
        if (auto committed = m_connection->exec("COMMIT"); !committed)
            updated = committed.error();
    }
    if (!updated) {
        (void)m_connection->exec("ROLLBACK");
        m_inTransaction = false;
        return updated.error();
    }
    m_inTransaction = false;
    // Loaded records show what the store now holds.
    for (ManagedObject* object : std::as_const(m_objects[size_t(StoreTable::Node)])) {
        if (object->isFault())
            continue;
        for (int index : {int(NodeAttr::stageFlag), int(NodeAttr::secondaryStageFlag)}) {
            SqlValue& stamp = object->m_values[size_t(index)];
            const QString* text = std::get_if<QString>(&stamp);
            if (!text || !keep.contains(*text))
                stamp = QString(u""_s);
        }
    }
    return {};
}

// --- The rename-order pair

std::shared_ptr<ManagedObject> StoreContext::firstReferrer(ManagedObject& target, int column)
{
    if (auto flushed = flush(); !flushed)
        logLine("could not save: %@", flushed.error().describe());
    auto db = connection();
    if (!db)
        return nullptr;
    const AttributeDescription& attribute = TableDescription::of(StoreTable::Node).attribute(column);
    StoreStatement statement(*db.value(), "SELECT id FROM node WHERE " + attribute.column + " = ? LIMIT 1");
    if (!statement.isValid())
        return nullptr;
    statement.bind(1, target.objectId());
    Error error;
    if (!statement.step(&error))
        return nullptr;
    const qint64 id = statement.columnInteger(0);
    return existingObject(StoreTable::Node, id);
}

void StoreContext::clearReferences(int column, qint64 targetId, qint64 exceptId)
{
    Result<void> result = flush();
    if (result)
        result = beginTransaction();
    const AttributeDescription& attribute = TableDescription::of(StoreTable::Node).attribute(column);
    if (result) {
        StoreStatement statement(*m_connection, "UPDATE node SET " + attribute.column + " = NULL WHERE " +
                                                    attribute.column + " = ? AND id <> ?");
        if (statement.isValid()) {
            statement.bind(1, targetId);
            statement.bind(2, exceptId);
            result = statement.run();
        } else {
            result = statement.prepareError();
        }
    }
    if (!result) {
        logLine("could not update the rename order: %@", result.error().describe());
        return;
    }
    for (ManagedObject* object : std::as_const(m_objects[size_t(StoreTable::Node)])) {
        if (object->isFault() || object->m_id == exceptId)
            continue;
        SqlValue& value = object->m_values[size_t(column)];
        if (const qint64* id = std::get_if<qint64>(&value); id && *id == targetId)
            value = std::monostate{};
    }
}

} // namespace corvantis
