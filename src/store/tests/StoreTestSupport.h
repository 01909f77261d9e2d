/*
 * Shared helpers for store tests. StoreFixture opens a StoreStack inside a temporary folder of its
 * own and gives the main context, or new contexts on the same coordinator. addFile and addGhost
 * insert records with path and name filled in and leave them unsaved. valueOf and expectOk turn a
 * failed Result into a gtest failure without stopping the test.
 */
#pragma once

#include "store/FileMO.h"
#include "store/Node.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace corvantis::test {

// A store stack in a temporary folder of its own: the file store, or the in-memory one.
class StoreFixture {
public:
    // A failed open leaves stack null, so main() and newContext() must not be called after it.
    explicit StoreFixture(bool inMemory = false)
    {
        auto opened = StoreStack::open(options(inMemory));
        if (!opened)
            ADD_FAILURE() << opened.error().describe().toStdString();
        else
            stack = std::move(opened).value();
    }

    [[nodiscard]] StoreStack::Options options(bool inMemory) const
    {
        return StoreStack::Options{folder.path() + u"/support", folder.path() + u"/runtime", inMemory};
    }

    [[nodiscard]] StoreContext& main() const { return stack->managedObjectContext(); }
    [[nodiscard]] std::unique_ptr<StoreContext> newContext() const
    {
        return std::make_unique<StoreContext>(stack->persistentStoreCoordinator());
    }

    // Declared before stack, so it is destroyed after it and the stack closes before the temporary
    // folder is removed.
    QTemporaryDir folder;
    std::unique_ptr<StoreStack> stack;
};

// The name is the path's last section ("/w/stale" gives "stale") and the final name copies it; a
// null parent leaves the record without one.
inline std::shared_ptr<FileMO> addFile(StoreContext& context, const QString& path,
                                       const Node* parent = nullptr, bool folder = false)
{
    auto file = context.insertFile();
    file->setFullPath(path);
    file->setName(path.section(u'/', -1));
    file->setFinalName(file->name());
    file->setTreatAsFolder(folder);
    file->setParent(parent);
    return file;
}

inline std::shared_ptr<Node> addGhost(StoreContext& context, const QString& path)
{
    auto node = context.insertGhostNode();
    node->setFullPath(path);
    node->setName(path.section(u'/', -1));
    return node;
}

// On failure it gives a default-constructed T, such as an empty list or 0, so the test goes on.
template <class T> T valueOf(Result<T> result)
{
    if (!result) {
        ADD_FAILURE() << result.error().describe().toStdString();
        return T{};
    }
    return std::move(result).value();
}

inline void expectOk(const Result<void>& result)
{
    // The error is described only when the result failed.
    EXPECT_TRUE(result.ok()) << (result.ok() ? std::string() : result.error().describe().toStdString());
}

} // namespace corvantis::test
