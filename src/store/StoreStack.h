#pragma once

#include "store/ObjectStore.h"
#include "store/StoreContext.h"
#include "platform/Result.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace corvantis {

// What the application shell owns of the store: the coordinator, the main context, building the
// store at launch and switching it to the in-memory kind. Every launch starts with an empty store.
// The records live in this process's memory only, so a second instance never touches them; the
// location ("cvts11.db" in the application-support folder, or a name in the runtime folder for the
// in-memory kind) only names the store in logs.
class StoreStack {
public:
    static constexpr char16_t kStoreFileName[] = u"cvts11.db";

    struct Options {
        QString supportFolder; // the location of the standard store
        QString runtimeFolder; // the location of in-memory stores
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

    [[nodiscard]] bool isInMemory() const { return m_store->kind() == StoreKind::InMemory; }
    [[nodiscard]] QString storeFilePath() const { return m_store->filePath(); }

    // Switches the store to the in-memory kind, keeping every record. Fails when it already is in
    // memory.
    [[nodiscard]] Result<void> migrateToInMemoryStore();

private:
    StoreStack() = default;
    [[nodiscard]] QString newRuntimeStorePath() const;

    QString m_runtimeFolder;
    std::shared_ptr<ObjectStore> m_store;
    std::unique_ptr<StoreContext> m_mainContext;
};

} // namespace corvantis
