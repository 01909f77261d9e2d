#pragma once

// The fixture and helpers that the store context's tests share.

#include "core/QVStringUtilities.h"
#include "store/EngineControl.h"
#include "store/ProcessingError.h"
#include "store/RecordBatches.h"
#include "store/SavedRecords.h"
#include "store/SortedPositions.h"
#include "store/SourceItem.h"
#include "store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corvantis::storecontexttest {

using test::addFile;
using test::addGhost;
using test::expectOk;
using test::valueOf;

inline QStringList pathsOf(const std::vector<std::shared_ptr<Node>>& nodes)
{
    QStringList paths;
    for (const auto& node : nodes)
        paths << node->fullPath();
    return paths;
}

inline QStringList nodePaths(StoreContext& context, Entity entity, const Predicate& predicate = {},
                             QList<SortDescriptor> sort = {})
{
    return pathsOf(valueOf(context.fetch<Node>(FetchRequest(entity, predicate, std::move(sort)))));
}

// The ids of (text, id) records in the order `compare` gives their texts, ties by id.
template <class Compare>
inline std::vector<qint64> idsInOrder(std::vector<std::pair<QString, qint64>> records, const Compare& compare)
{
    std::sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
        const int order = compare(a.first, b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    std::vector<qint64> ids;
    for (const auto& record : records)
        ids.push_back(record.second);
    return ids;
}

// Each file of `ids` reads back the source and result scripts of its case.
template <class Case>
inline void expectScripts(StoreContext& context, const std::vector<qint64>& ids,
                          const std::vector<Case>& cases, const char* phase)
{
    const auto files = valueOf(context.objectsWithIds<FileMO>(Entity::File, ids));
    ASSERT_EQ(files.size(), cases.size()) << phase;
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(files[i]->sourceNameChangeScript(), cases[i].source) << phase << ", case " << i;
        EXPECT_EQ(files[i]->resultNameChangeScript(), cases[i].result) << phase << ", case " << i;
    }
}

// A folder's row, and a file's row in it whose sort name the store works out from its name (a ":"
// on disk shows as "/" in the name).
inline NewNodeRow folderRow(ObjectStore& objects, const QString& path, const QString& name)
{
    NewNodeRow folder;
    folder.id = objects.nextObjectId(StoreTable::Node);
    folder.entity = Entity::GhostNode;
    folder.fullPath = path;
    folder.name = name;
    folder.treatAsFolder = true;
    return folder;
}

inline NewNodeRow fileRow(ObjectStore& objects, const NewNodeRow& folder, const QString& name)
{
    NewNodeRow row;
    row.id = objects.nextObjectId(StoreTable::Node);
    row.fullPath = folder.fullPath + u'/' + QString(name).replace(u'/', u':');
    row.name = name;
    row.finalName = name;
    row.parent = folder.id;
    row.smartNameFromName = true;
    return row;
}

// Every behaviour runs on the file store and on the in-memory store alike.
class StoreContextTest : public ::testing::TestWithParam<bool> {
protected:
    test::StoreFixture store{GetParam()};
    StoreContext& context = store.main();
};

} // namespace corvantis::storecontexttest
