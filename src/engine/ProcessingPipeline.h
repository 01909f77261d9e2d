#pragma once

#include "engine/ProcessingStage.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

class EngineHost;

// What kind of request a pipeline serves. Only a preview may run its stages a second time after an
// internal error: a renaming or list-saving run has already changed files.
enum class PipelineKind { Preview, Renaming, SaveList };

// How an internal error ended a run.
struct PipelineFailure {
    PipelineKind kind = PipelineKind::Preview;
    QString stageName;     // the class name of the stage that threw
    QString exceptionName; // the exception's name (or type)
    QString reason;        // its reason (what())
    quint64 itemsRenamed = 0;
    bool storeMovedToMemory = false;

    // "The <stage> stage failed (<name>: <reason>). <n> items had been renamed."
    [[nodiscard]] QString message() const;
};

// An ordered list of stages run on the worker that holds the engine lock. The run gets one private
// store context; each stage runs in it, followed by a save and a reset; the first stage that answers
// NO ends the run. An exception escaping a stage sets the user default "store" to 1, moves the live
// store into memory and asks the shell for a new preview; a preview then runs its stages once more on
// the in-memory store. A renaming or list-saving run instead records what it had already renamed
// and ends with a failure. When the store cannot be moved, the user is told, an error report is
// written and the application quits.
class ProcessingPipeline : public ProcessingStage {
public:
    explicit ProcessingPipeline(PipelineKind kind = PipelineKind::Preview);
    ~ProcessingPipeline() override;

    [[nodiscard]] PipelineKind kind() const { return m_kind; }

    // Appends the stage and hands it the pipeline's progress model, engine and snapshot, so those are
    // set before the first stage is added.
    void addStage(std::unique_ptr<ProcessingStage> stage);
    [[nodiscard]] const std::vector<std::unique_ptr<ProcessingStage>>& stages() const { return m_stages; }

    // Runs the stages. YES when no stage answered NO and no internal error ended the run; NO when a
    // stage interrupted it, an internal error ended it, or there is no store.
    [[nodiscard]] bool process() override;

    // Set when an internal error ended the run (after its retry, for a preview).
    [[nodiscard]] const std::optional<PipelineFailure>& failure() const { return m_failure; }
    // Attempts made by the last `process` (1, or 2 after a retry on the in-memory store).
    [[nodiscard]] int attempts() const { return m_attempts; }
    // The items the stages renamed.
    [[nodiscard]] quint64 itemsRenamed() const;

    // The next launch starts with the in-memory store: the user default "store" becomes 1 and the
    // defaults are written at once.
    static void failedOnSQLiteStore();
    // Asks the shell's critical alert "Processing Pipeline Failed." (main thread).
    void showGenericErrorMessage();

    [[nodiscard]] EngineHost* host() const;

    // The text of the error report about a stage's exception; the stack-trace section only when a
    // trace was taken.
    [[nodiscard]] static QString exceptionReportText(const QString& stageName, const QString& exceptionName,
                                                     const QString& reason, const QVariantMap& userInfo,
                                                     const QString& stackTrace);

private:
    struct CaughtException;
    enum class AttemptEnd { Finished, Interrupted, Threw };

    [[nodiscard]] AttemptEnd runAttempt(StoreContext& context, CaughtException& caught);
    // Handles the exception that ended an attempt; answers whether the stages run again.
    [[nodiscard]] bool handleException(CaughtException& caught, bool firstAttempt);
    void dropContext();

    PipelineKind m_kind;
    std::vector<std::unique_ptr<ProcessingStage>> m_stages;
    std::unique_ptr<StoreContext> m_ownedContext;
    std::optional<PipelineFailure> m_failure;
    int m_attempts = 0;
};

// Whether the last run left problems for the user.
class ProcessingErrorsManager {
public:
    // Counts the `ProcessingError` records of the main context (main thread); NO when the count fails.
    [[nodiscard]] static bool areThereErrors(StoreContext& mainContext);
};

} // namespace corvantis
