#pragma once

#include "engine/EngineSnapshot.h"
#include "engine/ProcessingPipeline.h"
#include "store/StageFlagCounter.h"

#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace corvantis {

class EngineControl;
class EngineHost;
class Predicate;
class ProgressInfo;
class StoreContext;

// A request to save the file list, built on the main thread and read by the worker.
struct SaveListRequest {
    ProgressInfo* progressInfo = nullptr;
    int format = 0; // the list format (0, 1, 2)
    bool shouldIncludeOnlyAffectedFiles = false;
    QString path; // the target file
};

// What the shell does after a renaming.
enum class RenamingEnding { ThenQuit, ThenContinue, ThenClearList };

// The one object through which the shell asks for work: a preview of the new names, a renaming, the
// saving of a file list. Each request takes a snapshot of the settings and the action list on the
// main thread, builds its own pipeline and runs it on a worker thread of its own. One engine lock
// makes requests run one at a time, in the order they were made; preview requests that pile up behind
// a running pipeline with no other request between them are coalesced so that only the last of
// them runs; a preview asked before a renaming always runs before it. When a pipeline ends, the
// worker asks the main thread to update the window.
//
// Workers are tracked: `shutdown` refuses new requests, lets a running renaming finish, and joins
// every worker. The engine also hands out the pass stamps, keeps the counts of the `EngineControl`
// record, and moves the live store into memory after a pipeline failed.
class RenameEngine {
public:
    explicit RenameEngine(EngineHost& host);
    virtual ~RenameEngine(); // shuts down first
    RenameEngine(const RenameEngine&) = delete;
    RenameEngine& operator=(const RenameEngine&) = delete;

    // The engine the shell made at start-up; none before.
    [[nodiscard]] static RenameEngine* sharedInstance();
    static void setSharedInstance(RenameEngine* engine);

    [[nodiscard]] EngineHost& host() const { return m_host; }

    // --- Requests (main thread; each returns at once). Ignored once `shutdown` began.
    void processPreviewPipeline(ProgressInfo* progressInfo);
    void processRenamingPipelineThenQuit(ProgressInfo* progressInfo);
    void processRenamingPipelineThenContinue(ProgressInfo* progressInfo);
    void processRenamingPipelineThenClearList(ProgressInfo* progressInfo);
    void processFileListPipeline(ProgressInfo* progressInfo, int format, bool shouldIncludeOnlyAffectedFiles,
                                 const QString& path);
    // Runs `change` in its turn on a worker of its own, with a context of its own published for the
    // worker: for changes of the list too long for the main thread (adding 100,000 paths). What
    // `change` leaves unsaved is dropped.
    void processListChange(std::function<void(StoreContext& context)> change);

    // --- Pipeline builders, called by the workers. Each answers a new pipeline holding the request's
    // stages in running order, every stage given the progress model and the snapshot.
    [[nodiscard]] virtual std::unique_ptr<ProcessingPipeline>
    createPreviewPipelineWith(ProgressInfo* progressInfo, std::shared_ptr<const EngineSnapshot> snapshot);
    // `andContinue` adds the clean-up of the file records.
    [[nodiscard]] virtual std::unique_ptr<ProcessingPipeline>
    createRenamingPipeline(ProgressInfo* progressInfo, bool andContinue,
                           std::shared_ptr<const EngineSnapshot> snapshot);
    [[nodiscard]] virtual std::unique_ptr<ProcessingPipeline>
    createSaveToFileListPipeline(const SaveListRequest& request,
                                 std::shared_ptr<const EngineSnapshot> snapshot);

    // --- Shutdown (main thread).

    // Whether `shutdown` began: no request is accepted and no preview is asked for any more.
    [[nodiscard]] bool isTerminating() const { return m_terminating.load(); }
    // Refuses new requests and waits for every worker, serving their calls to the main thread while
    // it waits: a running renaming finishes, previews that have not started step aside.
    void shutdown();
    // Serves the main thread until no worker is running (tests and headless runs wait with it).
    void waitUntilIdle();
    [[nodiscard]] int runningWorkerCount() const;
    // Preview requests between their start and their end.
    [[nodiscard]] int previewPipelinesWaiting() const;

    // The renaming run's counter numbers were taken by another run since the preview: the run ends
    // without renaming, and the host is told instead of the usual ending.
    void noteCountersMovedSincePreview() { m_countersMovedSincePreview.store(true); }
    // The renaming run could not take its counter numbers (no lock to take them under, a lock held
    // too long, a full volume): it ends without renaming, and the host is told why.
    void noteCountersNotReserved(const Error& why) { m_countersNotReserved = why; }

    // --- Pass stamps (the worker holding the engine lock).
    // The next stamp: "0002" first in a launch, "0000" after "9999". At the wrap the store's stamps are
    // cleared through `context` first; when that fails, the failure is raised as a `ProcessingException`.
    [[nodiscard]] QString nextStageFlagCounter(StoreContext& context);
    [[nodiscard]] StageFlagCounter& stageFlagCounter() { return m_stageFlagCounter; }

    // --- The `EngineControl` record as a context sees it. More or fewer than one record raises a
    // `ProcessingException` ("no EngineControl found!", "EngineControl count different from one!
    // Actual count: %lu").
    [[nodiscard]] static std::shared_ptr<EngineControl> getEngineControlForContext(StoreContext& context);
    static void setTotalNumberOfFiles(quint64 count, StoreContext& context);
    static void setTotalNumberOfFilesSelectedOrNot(quint64 count, StoreContext& context);
    static void setNumberOfFilesThatNeedRenaming(quint64 count, StoreContext& context);
    static void setNumberOfFolders(quint64 count, StoreContext& context);
    static void setNumberOfActuallyRenamedFiles(quint64 count, StoreContext& context);
    static void setNeedToRedoConflictResolution(bool redo, StoreContext& context);
    [[nodiscard]] static quint64 totalNumberOfFiles(StoreContext& context);
    [[nodiscard]] static quint64 totalNumberOfFilesSelectedOrNot(StoreContext& context);
    [[nodiscard]] static quint64 numberOfFilesThatNeedRenaming(StoreContext& context);
    [[nodiscard]] static quint64 numberOfFolders(StoreContext& context);
    [[nodiscard]] static quint64 numberOfActuallyRenamedFiles(StoreContext& context);
    [[nodiscard]] static bool needToRedoConflictResolution(StoreContext& context);

    // Counts for the record. `selection` is the current selection predicate (`currentFilterPredicate`
    // of the run's settings). A failed count raises a `ProcessingException`.
    static void computeTotalNumberOfFilesForContext(StoreContext& context, const Predicate& selection);
    static void computeTotalNumberOfFilesSelectedOrNotForContext(StoreContext& context);
    static void computeNumberOfFilesThatNeedRenaming(StoreContext& context, const Predicate& selection);
    static void computeNumberOfFolders(StoreContext& context, const Predicate& selection);

    // --- The in-memory move after a failed run (worker holding the lock). Resets `context` and the
    // main context, moves the store into memory, then clears the read flags of the source items and
    // the metadata cache and deletes every file record. NO when the store is in memory already or the
    // move failed.
    [[nodiscard]] bool migrateToInMemoryStoreOnTheFly(StoreContext& context);
    [[nodiscard]] bool busyMigratingStore() const { return m_busyMigratingStore.load(); }

    // --- Calls to the shell from a worker. `callHostAndWait` runs the call on the main thread and
    // returns when it has finished; `callHostLater` queues it and does not wait (it is dropped when
    // the engine is gone by the time the main thread gets to it).
    void callHostAndWait(const std::function<void(EngineHost&)>& call);
    void callHostLater(std::function<void(EngineHost&)> call);

protected:
    // The bodies of the workers, run on their own threads; each first waits for its turn at the
    // engine lock (`ticket`, taken on the main thread when the request was made).
    void internalProcessPreviewThread(quint64 ticket, ProgressInfo* progressInfo,
                                      std::shared_ptr<const EngineSnapshot> snapshot);
    void internalProcessRenamingThread(quint64 ticket, ProgressInfo* progressInfo, RenamingEnding ending,
                                       std::shared_ptr<const EngineSnapshot> snapshot);
    void internalProcessSaveAsFileListThread(quint64 ticket, const SaveListRequest& request,
                                             std::shared_ptr<const EngineSnapshot> snapshot);

private:
    class EngineLock;
    class LockTurn;
    struct Worker;

    void startRenaming(ProgressInfo* progressInfo, RenamingEnding ending);
    // Has the host's preview table read again, its rows read here when the host asks for that.
    void refreshHostPreview();
    // Takes the request's place at the engine lock and notes its kind.
    [[nodiscard]] quint64 takeTurn(bool preview);
    // Forgets the request; answers whether the next request still queued is a preview.
    [[nodiscard]] bool leaveQueue(quint64 ticket);
    [[nodiscard]] std::shared_ptr<const EngineSnapshot> takeSnapshot();
    // Starts a tracked worker with its place at the engine lock; its body is caught at the top, logged
    // and reported. When no thread can be started, the place is given up and `onNotStarted` runs.
    void startWorker(const char* threadName, quint64 ticket, std::function<void()> body,
                     const std::function<void()>& onNotStarted = {});
    // Joins the workers that have ended (main thread).
    void reapFinishedWorkers(bool all);
    // Runs a pipeline; an exception escaping it is logged and reported, never crashes the worker.
    [[nodiscard]] bool runPipeline(ProcessingPipeline& pipeline);
    [[nodiscard]] std::unique_ptr<ProcessingPipeline>
    newPipeline(PipelineKind kind, ProgressInfo* progressInfo,
                std::shared_ptr<const EngineSnapshot> snapshot);

    EngineHost& m_host;
    // Cleared when the engine goes, so calls queued for the main thread find no host.
    std::shared_ptr<EngineHost*> m_hostCell;
    std::unique_ptr<EngineLock> m_engineLock;

    mutable std::mutex m_previewPipelinesWaitingToken;
    int m_previewPipelinesWaiting = 0;
    // The requests that have not yet had their turn, by ticket: YES for a preview.
    std::map<quint64, bool> m_queuedRequests;

    StageFlagCounter m_stageFlagCounter;
    std::atomic<bool> m_busyMigratingStore{false};
    std::atomic<bool> m_terminating{false};
    std::atomic<bool> m_countersMovedSincePreview{false};
    // Set and read by the renaming worker only, which holds the engine lock.
    std::optional<Error> m_countersNotReserved;

    mutable std::mutex m_workersMutex;
    std::list<std::unique_ptr<Worker>> m_workers;
    std::atomic<int> m_runningWorkers{0};
};

} // namespace corvantis
