#pragma once

#include "store/ObjectStore.h"
#include "store/StoreContext.h"
#include "platform/Result.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace corvantis {

// What the application shell owns of the store: the coordinator, the main context, building the
// store at launch and moving it into memory. Every launch starts with an empty store.
//
// The store file "cvts11.db" in the application-support folder is removed and built again only under
// an exclusive lock on "cvts11.db.lock" beside it, held for the life of the stack. An instance that
// finds the lock taken works on a store file of its own in the runtime folder, so it never touches
// the live store of the instance that holds the lock. The in-memory store is the same code on a file
// in the runtime folder (tmpfs).
class StoreStack {
public:
    static constexpr char16_t kStoreFileName[] = u"cvts11.db";

    struct Options {
        QString supportFolder; // where "cvts11.db" and its lock live
        QString runtimeFolder; // in-memory stores and stores of a second instance
        bool inMemory = false; // the user default "store" holds 1
    };

    // The application-support and runtime folders, and the user default "store".
    [[nodiscard]] static Options defaultOptions();

    // Builds the empty store and the main context, which gets the one `EngineControl` record and is
    // published as the calling thread's current context. A failure is logged ("could not save: %@")
    // and answered, for the shell to show.
    [[nodiscard]] static Result<std::unique_ptr<StoreStack>> open(const Options& options = defaultOptions());
    ~StoreStack();
    StoreStack(const StoreStack&) = delete;
    StoreStack& operator=(const StoreStack&) = delete;

    [[nodiscard]] const std::shared_ptr<ObjectStore>& persistentStoreCoordinator() const { return m_store; }
    // The main context, for the thread that opened the stack.
    [[nodiscard]] StoreContext& managedObjectContext() const { return *m_mainContext; }

    // Whether this instance holds the lock of the application-support store.
    [[nodiscard]] bool ownsSupportStore() const { return m_lockFd >= 0; }
    [[nodiscard]] bool isInMemory() const { return m_store->kind() == StoreKind::InMemory; }
    [[nodiscard]] QString storeFilePath() const { return m_store->filePath(); }

    // Copies the committed content into a new in-memory store and switches every context to it (each
    // when it has no open transaction; callers reset them first). Fails when the store already is
    // in memory or the copy fails; the store stays where it was then.
    [[nodiscard]] Result<void> migrateToInMemoryStore();

private:
    StoreStack() = default;
    [[nodiscard]] QString newRuntimeStorePath() const;

    int m_lockFd = -1;
    QString m_runtimeFolder;
    QStringList m_runtimeFiles; // removed when the stack goes
    std::shared_ptr<ObjectStore> m_store;
    std::unique_ptr<StoreContext> m_mainContext;
};

} // namespace corvantis
