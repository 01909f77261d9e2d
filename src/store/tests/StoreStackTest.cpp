/*
 * Tests StoreStack by opening stacks whose support and runtime folders lie in a temporary folder
 * of the fixture's own. A newly opened stack starts with an empty store holding one EngineControl
 * record, and the file store is gone from disk once the stack is released. Two stacks opened at
 * one location keep their records apart. The in-memory store is named under the runtime folder and
 * is chosen by the "store" user default. Moving a file store into memory keeps its records for
 * every context and fails when repeated. The main context is current only on the thread that
 * opened the stack.
 */
#include "store/EngineControl.h"
#include "store/SourceItem.h"
#include "store/tests/StoreTestSupport.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::addFile;
using test::expectOk;
using test::valueOf;

// The save right after the insert makes the record visible to counts and to other contexts.
void addSourceItem(StoreContext& context, const QString& path)
{
    context.insertSourceItem()->setPath(path);
    expectOk(context.save());
}

// Counts every record of the entity, since the request has no predicate; a failed count records a
// test failure and gives 0 through valueOf.
qint64 countOf(StoreContext& context, Entity entity)
{
    return valueOf(context.count(FetchRequest(entity)));
}

class StoreStackTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // The fields are the support folder, the runtime folder and the in-memory flag, so the
    // fixture's default is the file store.
    StoreStack::Options options{folder.path() + u"/support", folder.path() + u"/runtime", false};
    // The tests check this path both as the file store's path and for whether it exists on disk.
    QString supportStore = options.supportFolder + u"/cvts11.db";

    // Works on a copy of the options, so a call can ask for memory without changing the fixture's
    // default; a failed open is recorded and gives nullptr, which is why callers ASSERT_TRUE
    // before use.
    std::unique_ptr<StoreStack> open(bool inMemory = false)
    {
        StoreStack::Options o = options;
        o.inMemory = inMemory;
        auto stack = StoreStack::open(o);
        if (!stack) {
            ADD_FAILURE() << stack.error().describe().toStdString();
            return nullptr;
        }
        return std::move(stack).value();
    }
};

TEST_F(StoreStackTest, EveryLaunchStartsWithAnEmptyStoreHoldingOneEngineControl)
{
    auto first = open();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->storeFilePath(), supportStore);
    EXPECT_FALSE(first->isInMemory());
    EXPECT_EQ(StoreContext::current(), &first->managedObjectContext());
    addSourceItem(first->managedObjectContext(), u"/left/over"_s);
    addFile(first->managedObjectContext(), u"/left/over"_s);
    expectOk(first->managedObjectContext().save());
    // Releasing the stack here is what must remove the store file checked on the next line.
    first.reset();
    // Nothing is kept on disk.
    EXPECT_FALSE(QFile::exists(supportStore));

    auto second = open();
    ASSERT_TRUE(second);
    StoreContext& context = second->managedObjectContext();
    EXPECT_EQ(countOf(context, Entity::SourceItem), 0);
    EXPECT_EQ(countOf(context, Entity::Node), 0);
    EXPECT_EQ(countOf(context, Entity::EngineControl), 1);
}

TEST_F(StoreStackTest, ASecondStackAtTheSameLocationKeepsItsRecordsApart)
{
    auto first = open();
    ASSERT_TRUE(first);
    addSourceItem(first->managedObjectContext(), u"/first"_s);

    // Opened while the first stack is still open and with the same options.
    auto second = open();
    ASSERT_TRUE(second);
    StoreContext& secondContext = second->managedObjectContext();
    EXPECT_EQ(countOf(secondContext, Entity::SourceItem), 0);
    EXPECT_EQ(countOf(secondContext, Entity::EngineControl), 1);
    addSourceItem(secondContext, u"/second"_s);
    // The second stack is released before the first is read, so the first must still hold only its
    // own record.
    second.reset();

    StoreContext& firstContext = first->managedObjectContext();
    auto items = valueOf(firstContext.fetch<SourceItem>(FetchRequest(Entity::SourceItem)));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front()->path(), u"/first"_s);
    addSourceItem(firstContext, u"/first/again"_s);
    EXPECT_EQ(countOf(firstContext, Entity::SourceItem), 2);
}

TEST_F(StoreStackTest, TheInMemoryStoreIsNamedAfterTheRuntimeFolder)
{
    auto stack = open(true);
    ASSERT_TRUE(stack);
    EXPECT_TRUE(stack->isInMemory());
    EXPECT_EQ(stack->persistentStoreCoordinator()->typeName(), u"InMemory"_s);
    const QString path = stack->storeFilePath();
    // Only the folder of the in-memory path is fixed; the file name under the runtime folder is
    // not checked.
    EXPECT_EQ(QFileInfo(path).absolutePath(), options.runtimeFolder);
    EXPECT_FALSE(QFile::exists(supportStore));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(StoreStackTest, TheStoreDefaultChoosesTheInMemoryStore)
{
    UserDefaults::standard().setObject(u"store"_s, 1);
    EXPECT_TRUE(StoreStack::defaultOptions().inMemory);
    UserDefaults::standard().setObject(u"store"_s, 0);
    EXPECT_FALSE(StoreStack::defaultOptions().inMemory);
    // Removing the default keeps it from choosing the store for tests that run later.
    UserDefaults::standard().removeObject(u"store"_s);
}

TEST_F(StoreStackTest, MovingIntoMemoryKeepsTheDataAndEveryContextFollows)
{
    auto stack = open();
    ASSERT_TRUE(stack);
    StoreContext& main = stack->managedObjectContext();
    addSourceItem(main, u"/kept"_s);
    // The worker shares the stack's coordinator, so it must follow the store when it moves into
    // memory.
    auto worker = std::make_unique<StoreContext>(stack->persistentStoreCoordinator());
    addFile(*worker, u"/kept/file"_s);
    expectOk(worker->save());
    worker->reset();
    // Both contexts are reset before the move, so the counts that follow are read from the store
    // the move leaves behind.
    main.reset();

    expectOk(stack->migrateToInMemoryStore());
    EXPECT_TRUE(stack->isInMemory());
    EXPECT_TRUE(stack->storeFilePath().startsWith(options.runtimeFolder + u'/'));
    EXPECT_EQ(countOf(main, Entity::SourceItem), 1);
    EXPECT_EQ(countOf(*worker, Entity::File), 1);
    EXPECT_EQ(countOf(main, Entity::EngineControl), 1);
    // New records keep fresh ids beside the copied ones.
    addFile(*worker, u"/kept/second"_s);
    expectOk(worker->save());
    EXPECT_EQ(countOf(main, Entity::File), 2);

    // Once the stack is in memory, a second move returns a failed result.
    EXPECT_FALSE(stack->migrateToInMemoryStore().ok());
}

TEST_F(StoreStackTest, TheMainContextIsCurrentOnlyOnItsOwnThread)
{
    auto stack = open();
    ASSERT_TRUE(stack);
    StoreContext* seenByWorker = &stack->managedObjectContext();
    // seenByWorker starts non-null, so a nullptr here shows the new thread saw no current context.
    std::thread([&] { seenByWorker = StoreContext::current(); }).join();
    EXPECT_EQ(seenByWorker, nullptr);
    EXPECT_EQ(StoreContext::current(), &stack->managedObjectContext());
    // Releasing the stack also leaves this thread with no current context.
    stack.reset();
    EXPECT_EQ(StoreContext::current(), nullptr);
}

} // namespace
} // namespace corvantis
