#pragma once

#include "engine/EngineSnapshot.h"
#include "engine/GlobalSettings.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <stdexcept>

namespace corvantis {

class ProgressInfo;
class RenameEngine;
class StoreContext;

// An internal failure inside a stage: a name, a reason, extra information and the stack where it was
// raised. Thrown inside `process`, it reaches the pipeline's exception path; any other exception a
// stage lets escape is handled the same way, with its type as the name.
class ProcessingException : public std::runtime_error {
public:
    ProcessingException(QString name, QString reason, QVariantMap userInfo = {});

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QString& reason() const { return m_reason; }
    [[nodiscard]] const QVariantMap& userInfo() const { return m_userInfo; }
    // The call stack at the throw, one frame a line; empty when it could not be taken.
    [[nodiscard]] const QString& stackTrace() const { return m_stackTrace; }

    // An internal inconsistency of the store or the program ("no EngineControl found!").
    [[noreturn]] static void raise(const QString& reason);

private:
    QString m_name;
    QString m_reason;
    QVariantMap m_userInfo;
    QString m_stackTrace;
};

// One step of a pipeline run. The pipeline gives the stage the run's progress model, engine and
// snapshot when the stage is added, and the run's store context just before it runs; `process` then
// runs on the worker thread and answers whether the run may go on (NO stops it, for example when
// there is nothing to do). After the stage the pipeline saves and resets the context, so a stage
// finds no record loaded by the one before.
//
// Everything a stage reads of the settings and the action list comes from `snapshot()`, never from
// live main-thread objects. The progress helpers do nothing without a progress model.
class ProcessingStage {
public:
    ProcessingStage();
    virtual ~ProcessingStage();
    ProcessingStage(const ProcessingStage&) = delete;
    ProcessingStage& operator=(const ProcessingStage&) = delete;

    // The stage's work. The base does nothing and answers YES.
    [[nodiscard]] virtual bool process();
    // The stage text shown while the stage runs; the base answers "Processing...".
    [[nodiscard]] virtual QString stageDescription() const;
    // The class name, for logs and failure reports ("ReadItemsIntoDatabaseStage").
    [[nodiscard]] virtual QString stageName() const;

    virtual void setProgressInfo(ProgressInfo* progressInfo) { m_progressInfo = progressInfo; }
    [[nodiscard]] ProgressInfo* progressInfo() const { return m_progressInfo; }
    virtual void setManagedObjectContext(StoreContext* context) { m_context = context; }
    [[nodiscard]] StoreContext* context() const { return m_context; }
    void setEngine(RenameEngine* engine) { m_engine = engine; }
    // The engine that runs the pipeline (pass stamps, counters); none for a stage run on its own.
    [[nodiscard]] RenameEngine* engine() const { return m_engine; }
    void setSnapshot(std::shared_ptr<const EngineSnapshot> snapshot) { m_snapshot = std::move(snapshot); }
    // The request's copy of the settings and the action list (defaults when none was given).
    [[nodiscard]] const EngineSnapshot& snapshot() const;
    [[nodiscard]] const GlobalSettings& globalSettings() const { return snapshot().globalSettings; }
    [[nodiscard]] const std::shared_ptr<const EngineSnapshot>& sharedSnapshot() const { return m_snapshot; }

    // Records a problem for the user: a `ProcessingError` in the stage's context, which reaches the
    // main context with the stage's next save.
    virtual void addErrorWithTitle(const QString& title, const QString& message, const QString& path);

    // Saves the context; when that worked, turns every loaded record back into a placeholder to free
    // memory. A failed save is logged and leaves the records loaded. Answers whether the save worked:
    // a batch loop must end after a failed save, or the reset that follows brings its records back
    // and it would work on them for ever.
    virtual bool saveAndRefaultObjects();
    // Saves the context and turns only `File` records into placeholders. Answers whether the save
    // worked.
    virtual bool saveAndRefaultFiles();

    // --- For stages that change files on disk.

    // Called by the pipeline on the stage that threw, after an exception ended a renaming or
    // list-saving run, with the reset run context: records what was already done on disk (the source
    // items of renamed items) and saves. The base does nothing.
    virtual void recordCompletedWorkAfterException(StoreContext& context) { (void)context; }
    // Items this stage renamed on disk during the run.
    [[nodiscard]] virtual quint64 numberOfItemsRenamed() const { return 0; }

protected:
    // Progress helpers; they do nothing without a progress model.
    void updateStageText(const QString& text) const;
    void updateCurrentActionDescription(const QString& text) const;
    // A format with one or two "%@" and its arguments, put together only when shown.
    void updateCurrentActionDescription(const QString& format, const QString& argument) const;
    void updateCurrentActionDescription(const QString& format, const QString& argument,
                                        const QString& secondArgument) const;
    void updateCurrentItemNumber(quint64 number) const;
    void updateIsIndeterminate(bool indeterminate) const;
    void setNumberOfItems(quint64 count) const;
    void signalQuickSwitchToLongProcessingMode() const;

    // The English text through the translation tables, and a format filled with arguments ("%@",
    // "%d", "%lu", ...).
    [[nodiscard]] static QString localized(const char* englishText);
    [[nodiscard]] static QString localizedFormat(const char* englishFormat, const QStringList& arguments);

private:
    ProgressInfo* m_progressInfo = nullptr;
    StoreContext* m_context = nullptr;
    RenameEngine* m_engine = nullptr;
    std::shared_ptr<const EngineSnapshot> m_snapshot;
};

} // namespace corvantis
