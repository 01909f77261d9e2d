/*
 * Builds the object store and its main context at launch, choosing between a file in the
 * application-support folder and a uniquely named in-memory store in the runtime folder. `open`
 * creates the store, gives the main context its control record, saves it and publishes the context
 * as current. The destructor withdraws the context from being current only if it still is.
 * `migrateToInMemoryStore` moves a standard store to a new runtime name.
 */
#include "store/StoreStack.h"

#include "store/EngineControl.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>

#include <atomic>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Shared by every stack in the process, so each runtime store name gets a new number.
std::atomic<int> g_runtimeStoreCounter{0};

} // namespace

StoreStack::Options StoreStack::defaultOptions()
{
    Options options;
    options.supportFolder = folderPath(StandardFolder::ApplicationSupport);
    options.runtimeFolder = folderPath(StandardFolder::RuntimeStore);
    // Without a support folder (no home to make it in) the store lives in the runtime folder: it is
    // made anew at every launch anyway.
    options.inMemory =
        UserDefaults::standard().integer(u"store"_s) == 1 || !QFileInfo(options.supportFolder).isDir();
    return options;
}

QString StoreStack::newRuntimeStorePath() const
{
    // The name joins the process id and a count starting at 1. Process 4321 gets
    // "cvts11-4321-1.db" first, then "cvts11-4321-2.db", so a migrated store never reuses an
    // earlier name.
    return m_runtimeFolder + u"/cvts11-" + QString::number(::getpid()) + u'-' +
           QString::number(g_runtimeStoreCounter.fetch_add(1) + 1) + u".db";
}

Result<std::unique_ptr<StoreStack>> StoreStack::open(const Options& options)
{
    std::unique_ptr<StoreStack> stack(new StoreStack);
    stack->m_runtimeFolder = options.runtimeFolder;
    const QString location = options.inMemory
                                 ? stack->newRuntimeStorePath()
                                 : options.supportFolder + u'/' + QString::fromUtf16(kStoreFileName);
    auto store = ObjectStore::create(location, options.inMemory ? StoreKind::InMemory : StoreKind::Standard);
    if (!store) {
        logLine("could not create the store: %@", store.error().describe());
        return store.error();
    }
    stack->m_store = std::move(store).value();

    stack->m_mainContext = std::make_unique<StoreContext>(stack->m_store);
    (void)stack->m_mainContext->insertEngineControl();
    // A failed save ends `open` with that error; the stack is then dropped and never published.
    if (auto saved = stack->m_mainContext->save(); !saved) {
        logLine("could not save: %@", saved.error().describe());
        return saved.error();
    }
    StoreContext::setCurrent(stack->m_mainContext.get());
    return stack;
}

StoreStack::~StoreStack()
{
    // Cleared only when still current, so a context published later by other code stays current.
    if (StoreContext::current() == m_mainContext.get())
        StoreContext::setCurrent(nullptr);
    m_mainContext.reset();
}

Result<void> StoreStack::migrateToInMemoryStore()
{
    // Answered as `AlreadyExists` with the current file path; the store is left untouched.
    if (isInMemory())
        return fail(ErrorCode::AlreadyExists, u"The store already is in memory"_s, m_store->filePath());
    return m_store->moveTo(newRuntimeStorePath(), StoreKind::InMemory);
}

} // namespace corvantis
