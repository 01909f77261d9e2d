/*
 * Test doubles shared by the engine tests. Latch and EventLog let tests wait on and observe work
 * done on other threads. RecordingHost answers every EngineHost callback by appending its name to
 * an EventLog, so a test can compare the exact order of host calls. ScriptedStage logs its name
 * when processed and then runs a body the test supplies. TestEngine builds each pipeline from the
 * stage list set for its kind and counts the pipelines it builds. FreshDefaults swaps in user
 * defaults kept in a temporary folder for the length of one test.
 */
#pragma once

#include "engine/EngineHost.h"
#include "engine/ProcessingPipeline.h"
#include "engine/ProcessingStage.h"
#include "engine/RenameEngine.h"
#include "store/tests/StoreTestSupport.h"
#include "platform/UserDefaults.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace corvantis::test {

// A one-shot gate between threads.
class Latch {
public:
    // The flag is set under the mutex before the notify, so a waiter that checks the flag after
    // the notify still finds it set. Opening twice changes nothing.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        // The predicate form survives spurious wakeups and returns at once when open already ran.
        m_changed.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Nothing resets the flag, so once opened the gate stays open.
    bool m_open = false;
};

// What happened during a test, in order, from any thread.
class EventLog {
public:
    // Appends under the lock, so events from several threads keep the order in which they took it.
    void add(const QString& event)
    {
        std::lock_guard lock(m_mutex);
        m_events.append(event);
    }
    [[nodiscard]] QStringList events() const
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy, so callers read the events without holding the lock.
        return m_events;
    }
    // Counts entries that equal the event exactly, working on a copy taken through events().
    [[nodiscard]] qsizetype count(const QString& event) const { return events().count(event); }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// A host that records every call from the engine.
class RecordingHost : public EngineHost {
public:
    RecordingHost(StoreStack* stack, EventLog& log)
        : m_stack(stack)
        , m_log(log)
    {
    }

    StoreStack* storeStack() override { return m_stack; }
    // Logs the call, then returns a copy of the public snapshot field, which a test sets
    // beforehand.
    EngineSnapshot takeSnapshot() override
    {
        m_log.add(QStringLiteral("snapshot"));
        return snapshot;
    }
    void startProgressWindow() override { m_log.add(QStringLiteral("startProgressWindow")); }
    void stopProgressWindow() override { m_log.add(QStringLiteral("stopProgressWindow")); }
    void refreshPreview() override { m_log.add(QStringLiteral("refreshPreview")); }
    void showStats() override { m_log.add(QStringLiteral("showStats")); }
    void reloadPreview() override { m_log.add(QStringLiteral("reloadPreview")); }
    void clearList() override { m_log.add(QStringLiteral("clearList")); }
    void showCompletionDialog() override { m_log.add(QStringLiteral("showCompletionDialog")); }
    void showFileListSavingCompletionDialog(int format) override
    {
        // The format is part of the logged text, so format 2 logs
        // "showFileListSavingCompletionDialog 2".
        m_log.add(QStringLiteral("showFileListSavingCompletionDialog %1").arg(format));
    }
    void updatePreview() override { m_log.add(QStringLiteral("updatePreview")); }
    void notifyFinishedProcessing() override { m_log.add(QStringLiteral("notifyFinishedProcessing")); }
    void showGenericErrorMessage() override { m_log.add(QStringLiteral("showGenericErrorMessage")); }
    void reportPipelineFailure(const PipelineFailure& failure) override
    {
        m_log.add(QStringLiteral("reportPipelineFailure"));
        // Keeps the last failure so a test can inspect it after the run.
        lastFailure = failure;
    }
    void terminate() override { m_log.add(QStringLiteral("terminate")); }
    ConfirmationChoice confirmRename(const QVariantMap&) override
    {
        return remember(ConfirmationChoice::ThisOne);
    }
    ConfirmationChoice confirmSwap(const QVariantMap&) override
    {
        return remember(ConfirmationChoice::ThisOne);
    }
    ConfirmationChoice confirmNameCycle(const QVariantMap&) override
    {
        return remember(ConfirmationChoice::ThisOne);
    }
    ConfirmationChoice reportProblem(const QVariantMap&) override
    {
        return remember(ConfirmationChoice::ThisOne);
    }

    EngineSnapshot snapshot;
    std::optional<PipelineFailure> lastFailure;

private:
    // Neither the stack nor the log is deleted by the host, so both must outlive it.
    StoreStack* m_stack;
    EventLog& m_log;
};

// A stage that logs its name when it runs and then does what the test asks.
class ScriptedStage : public ProcessingStage {
public:
    ScriptedStage(QString name, EventLog& log, std::function<bool(ScriptedStage&)> body = {})
        : m_name(std::move(name))
        , m_log(log)
        , m_body(std::move(body))
    {
    }
    QString stageName() const override { return m_name; }
    QString stageDescription() const override { return m_name + QStringLiteral(" working"); }
    // Logs first, then runs the body. Without a body the stage succeeds; otherwise the body's
    // return value is the stage's result.
    bool process() override
    {
        m_log.add(m_name);
        return m_body ? m_body(*this) : true;
    }
    // Only logs, so a test can see that the engine reached this call on the exception path.
    void recordCompletedWorkAfterException(StoreContext&) override
    {
        m_log.add(m_name + QStringLiteral(" records its renames"));
    }
    quint64 numberOfItemsRenamed() const override { return renamed; }

    using ProcessingStage::addErrorWithTitle;
    // Set by a test body and returned by numberOfItemsRenamed.
    quint64 renamed = 0;

private:
    QString m_name;
    EventLog& m_log;
    std::function<bool(ScriptedStage&)> m_body;
};

// An engine whose pipelines hold the stages a test gives: a list of stage makers per request kind.
class TestEngine : public RenameEngine {
public:
    using StageList = std::function<std::vector<std::unique_ptr<ProcessingStage>>()>;

    using RenameEngine::RenameEngine;

    std::unique_ptr<ProcessingPipeline>
    createPreviewPipelineWith(ProgressInfo* progress, std::shared_ptr<const EngineSnapshot> snapshot) override
    {
        return build(PipelineKind::Preview, progress, std::move(snapshot), previewStages);
    }
    std::unique_ptr<ProcessingPipeline>
    createRenamingPipeline(ProgressInfo* progress, bool andContinue,
                           std::shared_ptr<const EngineSnapshot> snapshot) override
    {
        (void)andContinue;
        // andContinue is ignored, so every renaming pipeline is built the same way.
        return build(PipelineKind::Renaming, progress, std::move(snapshot), renamingStages);
    }
    std::unique_ptr<ProcessingPipeline>
    createSaveToFileListPipeline(const SaveListRequest& request,
                                 std::shared_ptr<const EngineSnapshot> snapshot) override
    {
        return build(PipelineKind::SaveList, request.progressInfo, std::move(snapshot), saveListStages);
    }

    StageList previewStages;
    StageList renamingStages;
    StageList saveListStages;
    // Counts the pipelines built, of every kind. It is atomic, so increments and reads from
    // different threads do not race.
    std::atomic<int> pipelinesBuilt{0};

private:
    std::unique_ptr<ProcessingPipeline> build(PipelineKind kind, ProgressInfo* progress,
                                              std::shared_ptr<const EngineSnapshot> snapshot,
                                              const StageList& stages)
    {
        ++pipelinesBuilt;
        // Wires the pipeline to this engine, the given progress info and the shared snapshot
        // before adding any stages.
        auto pipeline = std::make_unique<ProcessingPipeline>(kind);
        pipeline->setProgressInfo(progress);
        pipeline->setEngine(this);
        pipeline->setSnapshot(std::move(snapshot));
        // An unset list gives a pipeline with no stages. The maker is called on every build, so
        // each pipeline owns stages made fresh for it.
        if (stages) {
            for (auto& stage : stages())
                pipeline->addStage(std::move(stage));
        }
        return pipeline;
    }
};

// Fresh user defaults for each test, so the "store" default the exception path writes is seen.
class FreshDefaults {
public:
    FreshDefaults()
    {
        // Points the standard defaults at a plist in a new temporary folder, so values written by
        // one test are never seen by the next.
        UserDefaults::installStandard(new UserDefaults(m_folder.filePath(QStringLiteral("defaults.plist"))));
    }
    // Uninstalls the defaults. Copying is deleted, so only one object can ever uninstall them.
    ~FreshDefaults() { UserDefaults::installStandard(nullptr); }
    FreshDefaults(const FreshDefaults&) = delete;
    FreshDefaults& operator=(const FreshDefaults&) = delete;

private:
    // Destroyed after the destructor body runs, so the folder goes only once the defaults no
    // longer point into it.
    QTemporaryDir m_folder;
};

// A fold expression moves each stage into a vector of base pointers in argument order. This lets a
// StageList lambda return, for example, stageList(std::make_unique<ScriptedStage>(...), ...).
template <class... Stages>
std::vector<std::unique_ptr<ProcessingStage>> stageList(std::unique_ptr<Stages>... stages)
{
    std::vector<std::unique_ptr<ProcessingStage>> list;
    (list.push_back(std::move(stages)), ...);
    return list;
}

} // namespace corvantis::test
