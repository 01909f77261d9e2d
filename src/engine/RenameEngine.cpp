/*
 * Runs preview, renaming, list-saving and list-change requests on worker threads, one at a time,
 * in the order they were asked. Each request first takes a snapshot of the host's settings, then a
 * ticket, and records itself in a queue map. It then starts a thread that waits for its turn
 * through EngineLock, leaves the queue, builds a pipeline of stages, runs it, and reports back to
 * the host on the main thread. Started threads are kept in a list and joined once they finish;
 * shutdown refuses new requests and waits for every worker. The engine also keeps counts on the
 * single EngineControl record and can move the store into memory.
 */
#include "engine/RenameEngine.h"

#include "engine/AddFileSortingDataStage.h"
#include "engine/CleanUpFilesStage.h"
#include "engine/CleanUpProcessingErrorsStage.h"
#include "engine/ComputeProvisionalNamesStage.h"
#include "engine/CopyNewNamesToSlavedFiles.h"
#include "core/DebugLog.h"
#include "store/EngineControl.h"
#include "engine/EngineHost.h"
#include "engine/ErrorReportManager.h"
#include "engine/IncrementAutoIncrementCounterProcessingStage.h"
#include "engine/PerformRenameStage.h"
#include "store/Predicate.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/PrepareSlavingStage.h"
#include "engine/ProgressInfo.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/ResolveFileNameConflictsStage.h"
#include "engine/SaveAsFileListStage.h"
#include "engine/SourceItemManager.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"
#include "options/AutoIncrementCounterManager.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <pthread.h>

#include <condition_variable>
#include <set>
#include <thread>
#include <utility>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// A plain pointer with no locking. setSharedInstance sets it, and the destructor clears it only if
// it still points at the engine being destroyed.
RenameEngine* g_sharedEngine = nullptr;

// Gives the name that startWorker sets on the worker's QThread object, and is used only in debug
// lines.
QString threadDescription()
{
    return QThread::currentThread()->objectName();
}

} // namespace

// First come, first served: every request takes a ticket on the main thread when it is made, and the
// workers enter in ticket order, so a renaming never overtakes the preview asked for just before it.
class RenameEngine::EngineLock {
public:
    // Tickets start at 0, the same as m_nowServing, so the first request ever made is served at
    // once.
    [[nodiscard]] quint64 takeTicket()
    {
        std::lock_guard lock(m_mutex);
        return m_nextTicket++;
    }

    void waitForTurn(quint64 ticket)
    {
        std::unique_lock lock(m_mutex);
        // Every waiter wakes on notify_all, but only the one holding the ticket now being served
        // goes on. The predicate also covers spurious wakeups.
        m_turn.wait(lock, [&] { return m_nowServing == ticket; });
    }

    void release()
    {
        std::lock_guard lock(m_mutex);
        advance();
    }

    // A ticket whose worker never started: its turn is skipped.
    void abandon(quint64 ticket)
    {
        std::lock_guard lock(m_mutex);
        // If the ticket is the one being served, the turn passes on at once. Otherwise it is
        // parked and skipped later. For example, while 3 is served, abandoning 4 parks it;
        // releasing 3 then moves from 4 straight to 5.
        if (ticket == m_nowServing)
            advance();
        else
            m_abandoned.insert(ticket);
    }

private:
    void advance()
    {
        ++m_nowServing;
        // The loop skips a whole run of consecutive abandoned tickets, not just one.
        while (m_abandoned.erase(m_nowServing) > 0)
            ++m_nowServing;
        m_turn.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_turn;
    quint64 m_nextTicket = 0;
    quint64 m_nowServing = 0;
    std::set<quint64> m_abandoned;
};

// Holds the engine lock for a worker from its turn until the end of its work, however that ends.
class RenameEngine::LockTurn {
public:
    // The constructor blocks until the ticket's turn, and the destructor hands the turn on. It
    // keeps a reference, so the EngineLock must outlive it.
    LockTurn(EngineLock& lock, quint64 ticket)
        : m_lock(lock)
    {
        m_lock.waitForTurn(ticket);
    }
    ~LockTurn() { m_lock.release(); }
    LockTurn(const LockTurn&) = delete;
    LockTurn& operator=(const LockTurn&) = delete;

private:
    EngineLock& m_lock;
};

// The thread itself sets finished as its last step, so reapFinishedWorkers can join it without
// waiting long.
struct RenameEngine::Worker {
    std::thread thread;
    std::atomic<bool> finished{false};
};

RenameEngine::RenameEngine(EngineHost& host)
    : m_host(host)
    , m_hostCell(std::make_shared<EngineHost*>(&host))
    , m_engineLock(std::make_unique<EngineLock>())
{
}

RenameEngine::~RenameEngine()
{
    // Waits for every worker before clearing the cell. Calls they posted that have not yet run
    // then see a null host and do nothing.
    shutdown();
    *m_hostCell = nullptr;
    if (g_sharedEngine == this)
        g_sharedEngine = nullptr;
}

RenameEngine* RenameEngine::sharedInstance()
{
    return g_sharedEngine;
}

void RenameEngine::setSharedInstance(RenameEngine* engine)
{
    g_sharedEngine = engine;
}

// --- Requests

std::shared_ptr<const EngineSnapshot> RenameEngine::takeSnapshot()
{
    // Taken on the calling thread before the ticket, so the worker works from the settings as they
    // were when the request was made. The worker gets a shared, unmodifiable copy.
    EngineSnapshot snapshot = m_host.takeSnapshot();
    snapshot.isSilentDroplet = m_host.isSilentDroplet();
    snapshot.isInPresetMode = m_host.isInPresetMode();
    // Advanced options are derived from the flat parameter list only when the host's snapshot has
    // none.
    if (!snapshot.advancedOptions)
        snapshot.advancedOptions = EngineSnapshot::advancedOptionsAction(snapshot.flatParameterList);
    return std::make_shared<const EngineSnapshot>(std::move(snapshot));
}

void RenameEngine::processPreviewPipeline(ProgressInfo* progressInfo)
{
    // Once shutdown has begun, new requests are dropped without taking a ticket.
    if (isTerminating())
        return;
    auto snapshot = takeSnapshot();
    // Passing true also counts this request as a waiting preview. If the thread cannot start,
    // onNotStarted undoes both the queue entry and this count.
    const quint64 ticket = takeTurn(true);
    startWorker(
        "Preview Thread", ticket,
        [this, ticket, progressInfo, snapshot] {
            internalProcessPreviewThread(ticket, progressInfo, snapshot);
        },
        [this, ticket] {
            (void)leaveQueue(ticket);
            std::lock_guard token(m_previewPipelinesWaitingToken);
            // Matches the increment in takeTurn. When the thread does start, WaitingCount in
            // internalProcessPreviewThread does this instead.
            --m_previewPipelinesWaiting;
        });
}

void RenameEngine::processRenamingPipelineThenQuit(ProgressInfo* progressInfo)
{
    startRenaming(progressInfo, RenamingEnding::ThenQuit);
}

void RenameEngine::processRenamingPipelineThenContinue(ProgressInfo* progressInfo)
{
    startRenaming(progressInfo, RenamingEnding::ThenContinue);
}

void RenameEngine::processRenamingPipelineThenClearList(ProgressInfo* progressInfo)
{
    startRenaming(progressInfo, RenamingEnding::ThenClearList);
}

void RenameEngine::startRenaming(ProgressInfo* progressInfo, RenamingEnding ending)
{
    if (isTerminating())
        return;
    auto snapshot = takeSnapshot();
    // The progress window opens before the request is queued, and the worker closes it after its
    // pipeline runs.
    m_host.startProgressWindow();
    const quint64 ticket = takeTurn(false);
    startWorker(
        "Renaming Thread", ticket,
        [this, ticket, progressInfo, ending, snapshot] {
            internalProcessRenamingThread(ticket, progressInfo, ending, snapshot);
        },
        [this, ticket] { (void)leaveQueue(ticket); });
}

void RenameEngine::processFileListPipeline(ProgressInfo* progressInfo, int format,
                                           bool shouldIncludeOnlyAffectedFiles, const QString& path)
{
    if (isTerminating())
        return;
    auto snapshot = takeSnapshot();
    m_host.startProgressWindow();
    // The request is captured by value, so the worker does not depend on the caller's path string.
    const SaveListRequest request{progressInfo, format, shouldIncludeOnlyAffectedFiles, path};
    const quint64 ticket = takeTurn(false);
    startWorker(
        "Save List Thread", ticket,
        [this, ticket, request, snapshot] { internalProcessSaveAsFileListThread(ticket, request, snapshot); },
        [this, ticket] { (void)leaveQueue(ticket); });
}

void RenameEngine::processListChange(std::function<void(StoreContext& context)> change)
{
    if (isTerminating())
        return;
    StoreStack* stack = m_host.storeStack();
    // With no store stack the change is dropped, and no ticket is taken.
    if (!stack)
        return;
    std::shared_ptr<ObjectStore> store = stack->persistentStoreCoordinator();
    const quint64 ticket = takeTurn(false);
    startWorker(
        "List Thread", ticket,
        [this, ticket, store = std::move(store), change = std::move(change)] {
            // The turn is held until change returns, so no pipeline runs while the list is being
            // changed.
            LockTurn turn(*m_engineLock, ticket);
            (void)leaveQueue(ticket);
            // Each change gets a fresh context over the shared persistent store, and that context
            // is made current for the thread only while the change runs.
            StoreContext context(store);
            CurrentContextScope scope(&context);
            change(context);
        },
        [this, ticket] { (void)leaveQueue(ticket); });
}

// Asks the host on the main thread for its preview fetch request and the store, reads the matching
// ids on the worker, then hands them back to the host. If the request or store is missing, or the
// fetch fails, the host refreshes the preview itself.
void RenameEngine::refreshHostPreview()
{
    std::optional<FetchRequest> rows;
    std::shared_ptr<ObjectStore> store;
    callHostAndWait([&](EngineHost& host) {
        rows = host.previewRowsRequest();
        if (StoreStack* stack = host.storeStack())
            store = stack->persistentStoreCoordinator();
    });
    if (!rows || !store) {
        callHostAndWait([](EngineHost& host) { host.refreshPreview(); });
        return;
    }
    // Only saved records are read: the pipeline saved what it did.
    StoreContext reader(store);
    auto ids = reader.fetchIds(*rows);
    if (!ids) {
        logLine("could not read the preview's rows: %@", ids.error().describe());
        callHostAndWait([](EngineHost& host) { host.refreshPreview(); });
        return;
    }
    callHostAndWait([&](EngineHost& host) { host.showPreviewRows(*rows, std::move(ids).value()); });
}

quint64 RenameEngine::takeTurn(bool preview)
{
    // The ticket and the queue entry are made under one mutex, so the map's key order always
    // matches ticket order.
    std::lock_guard token(m_previewPipelinesWaitingToken);
    const quint64 ticket = m_engineLock->takeTicket();
    m_queuedRequests.emplace(ticket, preview);
    if (preview)
        ++m_previewPipelinesWaiting;
    return ticket;
}

// Returns whether the next request still waiting after this ticket is a preview. With {5: preview,
// 6: renaming, 7: preview} queued, leaveQueue(5) erases 5 and finds 6, a renaming, so it returns
// false.
bool RenameEngine::leaveQueue(quint64 ticket)
{
    std::lock_guard token(m_previewPipelinesWaitingToken);
    m_queuedRequests.erase(ticket);
    const auto next = m_queuedRequests.upper_bound(ticket);
    return next != m_queuedRequests.end() && next->second;
}

// --- Workers

void RenameEngine::startWorker(const char* threadName, quint64 ticket, std::function<void()> body,
                               const std::function<void()>& onNotStarted)
{
    // Finished threads are joined here, so the list does not grow with every request.
    reapFinishedWorkers(false);
    auto worker = std::make_unique<Worker>();
    Worker* started = worker.get();
    // Counted before the thread exists, so waitUntilIdle cannot see zero while a thread is
    // starting. The catch below undoes it.
    ++m_runningWorkers;
    try {
        started->thread = std::thread([this, started, threadName, body = std::move(body)] {
            // Thread names on this platform are limited to 16 bytes including the terminator, so
            // the name is cut to 15 characters.
            pthread_setname_np(pthread_self(), QByteArray(threadName).left(15).constData());
            QThread::currentThread()->setObjectName(QString::fromLatin1(threadName));
            // Exceptions are logged and reported rather than let out. One escaping a std::thread
            // would call std::terminate, and this catch also makes sure finished and the count are
            // still updated.
            try {
                body();
            } catch (const std::exception& exception) {
                logLine("%@ ended by an exception: %@", QString::fromLatin1(threadName),
                        QString::fromUtf8(exception.what()));
                ErrorReportManager::writeErrorReportWithString(
                    u"Exception caught in the "_s + QString::fromLatin1(threadName) + u":\n"_s +
                        QString::fromUtf8(exception.what()) + u"\n\n"_s,
                    ErrorReportManager::exceptionTitle());
            } catch (...) {
                logLine("%@ ended by an exception of unknown type", QString::fromLatin1(threadName));
                ErrorReportManager::writeErrorReportWithString(u"Exception of unknown type caught in the "_s +
                                                                   QString::fromLatin1(threadName) +
                                                                   u"\n\n"_s,
                                                               ErrorReportManager::exceptionTitle());
            }
            started->finished = true;
            --m_runningWorkers;
            // Wakes `waitUntilIdle`.
            postToMainThread([] {});
        });
    } catch (const std::system_error& error) {
        logLine("could not start %@: %@", QString::fromLatin1(threadName), QString::fromUtf8(error.what()));
        --m_runningWorkers;
        m_engineLock->abandon(ticket);
        if (onNotStarted)
            onNotStarted();
        return;
    }
    // The worker joins the list only after its thread has started, and the thread may already be
    // done by then; a later reap joins it.
    std::lock_guard lock(m_workersMutex);
    m_workers.push_back(std::move(worker));
}

void RenameEngine::reapFinishedWorkers(bool all)
{
    // Workers are moved out under the mutex and joined outside it, so a slow join does not block
    // startWorker.
    std::list<std::unique_ptr<Worker>> ended;
    {
        std::lock_guard lock(m_workersMutex);
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            // With all set, running workers are taken too, and the join below blocks until they
            // end.
            if (all || (*it)->finished) {
                ended.push_back(std::move(*it));
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& worker : ended) {
        if (worker->thread.joinable())
            worker->thread.join();
    }
}

void RenameEngine::waitUntilIdle()
{
    // On the main thread, events are pumped while waiting. Workers inside callHostAndWait need the
    // main thread to run their calls, so joining at once could deadlock. Elsewhere the join below
    // waits directly.
    if (QCoreApplication::instance() && isMainThread()) {
        while (m_runningWorkers.load() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    reapFinishedWorkers(true);
}

void RenameEngine::shutdown()
{
    // Set first, so new requests return early and a preview still waiting for its turn skips its
    // pipeline.
    m_terminating = true;
    waitUntilIdle();
}

int RenameEngine::runningWorkerCount() const
{
    return m_runningWorkers.load();
}

int RenameEngine::previewPipelinesWaiting() const
{
    std::lock_guard token(m_previewPipelinesWaitingToken);
    return m_previewPipelinesWaiting;
}

void RenameEngine::callHostAndWait(const std::function<void(EngineHost&)>& call)
{
    // Blocks the worker until the call has run on the main thread, which is why capturing by
    // reference is enough.
    performOnMainThreadAndWait([&] { call(m_host); });
}

// Does not wait. The host is reached through a weak cell, so the call is dropped if the engine is
// destroyed before it runs.
void RenameEngine::callHostLater(std::function<void(EngineHost&)> call)
{
    std::weak_ptr<EngineHost*> cell = m_hostCell;
    postToMainThread([cell, call = std::move(call)] {
        if (auto host = cell.lock(); host && *host)
            call(**host);
    });
}

bool RenameEngine::runPipeline(ProcessingPipeline& pipeline)
{
    // Returns the pipeline's own result. Any exception outside its stages gives false. A
    // std::exception is reported with the pipeline's progress info; an unknown one is only logged.
    try {
        return pipeline.process();
    } catch (const std::exception& exception) {
        logLine("pipeline ended by an exception outside its stages: %@", QString::fromUtf8(exception.what()));
        ErrorReportManager::writeErrorReportWithString(
            u"Exception caught in ProcessingPipeline:\n"_s + QString::fromUtf8(exception.what()) + u"\n\n"_s,
            ErrorReportManager::exceptionTitle(), pipeline.progressInfo());
    } catch (...) {
        logLine("pipeline ended by an exception of unknown type outside its stages");
    }
    return false;
}

void RenameEngine::internalProcessPreviewThread(quint64 ticket, ProgressInfo* progressInfo,
                                                std::shared_ptr<const EngineSnapshot> snapshot)
{
    DebugLog("%@ waiting for previewPipelinesWaiting (current value = %d)", threadDescription(),
             previewPipelinesWaiting());
    DebugLog("%@ waiting for renameEngine lock (previewPipelinesWaiting = %d)", threadDescription(),
             previewPipelinesWaiting());
    {
        LockTurn turn(*m_engineLock, ticket);
        // Decrements the count however the work below ends, before the lock is given on.
        struct WaitingCount {
            RenameEngine& engine;
            ~WaitingCount()
            {
                std::lock_guard token(engine.m_previewPipelinesWaitingToken);
                --engine.m_previewPipelinesWaiting;
            }
        } waitingCount{*this};

        // Leaving the queue here also reports whether a preview is waiting right behind this one.
        const bool previewFollows = leaveQueue(ticket);
        DebugLog("%@ entering synchronized block (previewPipelinesWaiting = %d)", threadDescription(),
                 previewPipelinesWaiting());
        // Steps aside only for a preview that comes next, which does the same work on the same names; a
        // renaming or list save asked after this request must find the names this preview gives.
        if (!previewFollows && !isTerminating()) {
            DebugLog("executing pipeline");
            auto pipeline = createPreviewPipelineWith(progressInfo, snapshot);
            (void)runPipeline(*pipeline);
            refreshHostPreview();
            callHostAndWait([](EngineHost& host) { host.showStats(); });
        }
        // One is subtracted because waitingCount has not been destroyed yet at this point.
        DebugLog("%@ exiting synchronized block (previewPipelinesWaiting = %d)", threadDescription(),
                 previewPipelinesWaiting() - 1);
    }
    DebugLog("Thread %@ exiting.", threadDescription());
}

void RenameEngine::internalProcessRenamingThread(quint64 ticket, ProgressInfo* progressInfo,
                                                 RenamingEnding ending,
                                                 std::shared_ptr<const EngineSnapshot> snapshot)
{
    LockTurn turn(*m_engineLock, ticket);
    (void)leaveQueue(ticket);
    // Both are cleared before the pipeline, so only what is raised during this run is seen after
    // it.
    m_countersMovedSincePreview.store(false);
    m_countersNotReserved.reset();
    auto pipeline = createRenamingPipeline(progressInfo, ending == RenamingEnding::ThenContinue, snapshot);
    (void)runPipeline(*pipeline);
    // The counter manager is told how many items were renamed, even when the pipeline failed.
    AutoIncrementCounterManager::sharedInstance()->endRun(pipeline->itemsRenamed());

    callHostAndWait([](EngineHost& host) { host.stopProgressWindow(); });
    // If the counters moved since the preview and the pipeline did not fail, the host is told, and
    // nothing else follows: no completion dialog and no ending, not even quitting.
    if (m_countersMovedSincePreview.exchange(false) && !pipeline->failure()) {
        callHostAndWait([](EngineHost& host) { host.countersMovedSincePreview(); });
        return;
    }
    // Exchanging takes the reason and clears the field in one step. The run then notifies and, for
    // ThenQuit, still quits, but shows no completion dialog.
    if (const auto why = std::exchange(m_countersNotReserved, std::nullopt); why && !pipeline->failure()) {
        callHostAndWait([&why](EngineHost& host) { host.countersNotReserved(*why); });
        callHostLater([](EngineHost& host) { host.notifyFinishedProcessing(); });
        if (ending == RenamingEnding::ThenQuit)
            callHostLater([](EngineHost& host) { host.terminate(); });
        return;
    }
    // A failure is reported before the ending's own steps, which still run.
    if (const auto& failure = pipeline->failure())
        callHostAndWait([&failure](EngineHost& host) { host.reportPipelineFailure(*failure); });
    switch (ending) {
    case RenamingEnding::ThenQuit:
        callHostLater([](EngineHost& host) { host.notifyFinishedProcessing(); });
        callHostAndWait([](EngineHost& host) { host.showCompletionDialog(); });
        // Not waited for: ending the application waits for this very worker.
        callHostLater([](EngineHost& host) { host.terminate(); });
        break;
    case RenamingEnding::ThenContinue:
        // The preview is reloaded before the finish notice, so the host shows the new names when
        // it is told.
        callHostAndWait([](EngineHost& host) { host.reloadPreview(); });
        callHostLater([](EngineHost& host) { host.notifyFinishedProcessing(); });
        callHostAndWait([](EngineHost& host) { host.showCompletionDialog(); });
        break;
    case RenamingEnding::ThenClearList:
        callHostLater([](EngineHost& host) { host.notifyFinishedProcessing(); });
        callHostAndWait([](EngineHost& host) { host.showCompletionDialog(); });
        // The list is cleared only after the completion dialog closes.
        callHostAndWait([](EngineHost& host) { host.clearList(); });
        break;
    }
}

void RenameEngine::internalProcessSaveAsFileListThread(quint64 ticket, const SaveListRequest& request,
                                                       std::shared_ptr<const EngineSnapshot> snapshot)
{
    LockTurn turn(*m_engineLock, ticket);
    (void)leaveQueue(ticket);
    auto pipeline = createSaveToFileListPipeline(request, snapshot);
    const bool saved = runPipeline(*pipeline);

    callHostAndWait([](EngineHost& host) { host.stopProgressWindow(); });
    // The preview is refreshed whatever the outcome, before any dialog is shown.
    refreshHostPreview();
    if (const auto& failure = pipeline->failure())
        callHostAndWait([&failure](EngineHost& host) { host.reportPipelineFailure(*failure); });
    else if (saved)
        callHostAndWait(
            [&request](EngineHost& host) { host.showFileListSavingCompletionDialog(request.format); });
    else
        // The list was not written: the run's processing errors say why.
        callHostAndWait([](EngineHost& host) { host.showCompletionDialog(); });
}

// --- Pipelines

std::unique_ptr<ProcessingPipeline> RenameEngine::newPipeline(PipelineKind kind, ProgressInfo* progressInfo,
                                                              std::shared_ptr<const EngineSnapshot> snapshot)
{
    // Every pipeline kind shares this setup: its progress info, this engine and the snapshot.
    auto pipeline = std::make_unique<ProcessingPipeline>(kind);
    pipeline->setProgressInfo(progressInfo);
    pipeline->setEngine(this);
    pipeline->setSnapshot(std::move(snapshot));
    return pipeline;
}

std::unique_ptr<ProcessingPipeline>
RenameEngine::createPreviewPipelineWith(ProgressInfo* progressInfo,
                                        std::shared_ptr<const EngineSnapshot> snapshot)
{
    auto pipeline = newPipeline(PipelineKind::Preview, progressInfo, std::move(snapshot));
    pipeline->addStage(std::make_unique<CleanUpProcessingErrorsStage>());
    pipeline->addStage(std::make_unique<ReadItemsIntoDatabaseStage>());
    pipeline->addStage(std::make_unique<PrepareSlavingStage>());
    pipeline->addStage(std::make_unique<AddFileSortingDataStage>());
    pipeline->addStage(std::make_unique<ComputeProvisionalNamesStage>());
    pipeline->addStage(std::make_unique<CopyNewNamesToSlavedFiles>());
    // Conflict resolution runs in the preview only when the global settings ask for it. The
    // renaming and list-saving pipelines always run it.
    if (pipeline->globalSettings().shouldPreviewConflictResolution())
        pipeline->addStage(std::make_unique<ResolveFileNameConflictsStage>());
    return pipeline;
}

std::unique_ptr<ProcessingPipeline>
RenameEngine::createRenamingPipeline(ProgressInfo* progressInfo, bool andContinue,
                                     std::shared_ptr<const EngineSnapshot> snapshot)
{
    auto pipeline = newPipeline(PipelineKind::Renaming, progressInfo, std::move(snapshot));
    pipeline->addStage(std::make_unique<CleanUpProcessingErrorsStage>());
    pipeline->addStage(std::make_unique<ResolveFileNameConflictsStage>());
    pipeline->addStage(std::make_unique<PrepareForRenamingStage>());
    // The numbers are taken before anything moves, so overlapping runs never share one.
    pipeline->addStage(std::make_unique<IncrementAutoIncrementCounterProcessingStage>());
    pipeline->addStage(std::make_unique<PerformRenameStage>());
    if (andContinue)
        pipeline->addStage(std::make_unique<CleanUpFilesStage>());
    return pipeline;
}

std::unique_ptr<ProcessingPipeline>
RenameEngine::createSaveToFileListPipeline(const SaveListRequest& request,
                                           std::shared_ptr<const EngineSnapshot> snapshot)
{
    auto pipeline = newPipeline(PipelineKind::SaveList, request.progressInfo, std::move(snapshot));
    pipeline->addStage(std::make_unique<ResolveFileNameConflictsStage>());
    auto saving = std::make_unique<SaveAsFileListStage>();
    // The stage takes its settings from the request captured when the save was asked.
    saving->setFormat(request.format);
    saving->setShouldIncludeOnlyAffectedFiles(request.shouldIncludeOnlyAffectedFiles);
    saving->setPath(request.path);
    pipeline->addStage(std::move(saving));
    return pipeline;
}

// --- Pass stamps and the engine-control record

QString RenameEngine::nextStageFlagCounter(StoreContext& context)
{
    // A failure to get the next stamp becomes a ProcessingException, which leaves the current
    // stage.
    auto stamp = m_stageFlagCounter.nextStageFlagCounter(context);
    if (!stamp)
        ProcessingException::raise(u"could not clear the pass stamps: "_s + stamp.error().describe());
    return stamp.value();
}

std::shared_ptr<EngineControl> RenameEngine::getEngineControlForContext(StoreContext& context)
{
    // There must be exactly one record. A failed fetch and an empty one both raise the "not found"
    // message, and more than one raises with the count.
    auto records = context.fetch<EngineControl>(FetchRequest(Entity::EngineControl));
    if (!records || records.value().empty())
        ProcessingException::raise(u"no EngineControl found!"_s);
    if (records.value().size() != 1)
        ProcessingException::raise(u"EngineControl count different from one! Actual count: "_s +
                                   QString::number(records.value().size()));
    return records.value().front();
}

void RenameEngine::setTotalNumberOfFiles(quint64 count, StoreContext& context)
{
    // Each setter and getter below fetches the record again through the context, and each raises
    // as getEngineControlForContext does.
    getEngineControlForContext(context)->setTotalNumberOfFiles(count);
}

void RenameEngine::setTotalNumberOfFilesSelectedOrNot(quint64 count, StoreContext& context)
{
    getEngineControlForContext(context)->setTotalNumberOfFilesSelectedOrNot(count);
}

void RenameEngine::setNumberOfFilesThatNeedRenaming(quint64 count, StoreContext& context)
{
    getEngineControlForContext(context)->setNumberOfFilesThatNeedRenaming(count);
}

void RenameEngine::setNumberOfFolders(quint64 count, StoreContext& context)
{
    getEngineControlForContext(context)->setNumberOfFolders(count);
}

void RenameEngine::setNumberOfActuallyRenamedFiles(quint64 count, StoreContext& context)
{
    getEngineControlForContext(context)->setNumberOfActuallyRenamedFiles(count);
}

void RenameEngine::setNeedToRedoConflictResolution(bool redo, StoreContext& context)
{
    getEngineControlForContext(context)->setNeedToRedoConflictResolution(redo);
}

quint64 RenameEngine::totalNumberOfFiles(StoreContext& context)
{
    return getEngineControlForContext(context)->totalNumberOfFiles();
}

quint64 RenameEngine::totalNumberOfFilesSelectedOrNot(StoreContext& context)
{
    return getEngineControlForContext(context)->totalNumberOfFilesSelectedOrNot();
}

quint64 RenameEngine::numberOfFilesThatNeedRenaming(StoreContext& context)
{
    return getEngineControlForContext(context)->numberOfFilesThatNeedRenaming();
}

quint64 RenameEngine::numberOfFolders(StoreContext& context)
{
    return getEngineControlForContext(context)->numberOfFolders();
}

quint64 RenameEngine::numberOfActuallyRenamedFiles(StoreContext& context)
{
    return getEngineControlForContext(context)->numberOfActuallyRenamedFiles();
}

bool RenameEngine::needToRedoConflictResolution(StoreContext& context)
{
    return getEngineControlForContext(context)->needToRedoConflictResolution();
}

namespace {

quint64 countOrRaise(StoreContext& context, const FetchRequest& request)
{
    // A failed count raises instead of returning, so callers always get a number.
    auto count = context.count(request);
    if (!count)
        ProcessingException::raise(u"could not count the records: "_s + count.error().describe());
    return quint64(count.value());
}

} // namespace

void RenameEngine::computeTotalNumberOfFilesForContext(StoreContext& context, const Predicate& selection)
{
    setTotalNumberOfFiles(countOrRaise(context, FetchRequest(Entity::File, selection)), context);
}

void RenameEngine::computeTotalNumberOfFilesSelectedOrNotForContext(StoreContext& context)
{
    setTotalNumberOfFilesSelectedOrNot(countOrRaise(context, FetchRequest(Entity::File)), context);
}

void RenameEngine::computeNumberOfFilesThatNeedRenaming(StoreContext& context, const Predicate& selection)
{
    // Counts the selected files whose diff is true.
    setNumberOfFilesThatNeedRenaming(
        countOrRaise(context, FetchRequest(Entity::File, selection && Predicate::equal(u"diff"_s, true))),
        context);
}

void RenameEngine::computeNumberOfFolders(StoreContext& context, const Predicate& selection)
{
    // Counts the selected nodes that are treated as folders.
    setNumberOfFolders(
        countOrRaise(context,
                     FetchRequest(Entity::Node, selection && Predicate::equal(u"treatAsFolder"_s, true))),
        context);
}

// --- Moving the store into memory

bool RenameEngine::migrateToInMemoryStoreOnTheFly(StoreContext& context)
{
    DebugLog("migrating to in memory store");
    // The flag stays set until the migration attempt ends, and it is cleared on every return path
    // before the cleanup runs.
    m_busyMigratingStore = true;
    StoreStack* stack = m_host.storeStack();
    // Returns false when there is no store stack or the store is already in memory.
    if (!stack || stack->isInMemory()) {
        m_busyMigratingStore = false;
        return false;
    }

    DebugLog("resetting UI thread context to avoid crash");
    // The worker's context and the main thread's context are both reset before the store moves,
    // and the main thread's reset is waited for.
    context.reset();
    performOnMainThreadAndWait([stack] { stack->managedObjectContext().reset(); });

    DebugLog("current store: %@", stack->persistentStoreCoordinator()->description());
    auto moved = stack->migrateToInMemoryStore();
    m_busyMigratingStore = false;
    if (!moved) {
        logLine("migration failed! %@", moved.error().describe());
        return false;
    }

    DebugLog("deleting nodes files");
    // Every source item is read again by the next preview, with fresh metadata.
    {
        CurrentContextScope scope(&context);
        // The cache is reset while this context is current.
        SourceItemManager::resetCache();
    }

    CleanUpFilesStage cleanUp;
    cleanUp.setManagedObjectContext(&context);
    bool cleaned = cleanUp.process();
    // A failed save counts as a failed cleanup, but it only changes the log line.
    if (auto saved = context.save(); !saved)
        cleaned = false;
    context.reset();
    if (cleaned)
        DebugLog("Clean up succeeded.");
    else
        DebugLog("Clean up failed!");
    DebugLog("Migration Complete.");
    // Returns true once the move has succeeded, whether or not the cleanup did.
    return true;
}

} // namespace corvantis
