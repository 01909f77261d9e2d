/*
 * Runs an ordered list of processing stages over one store context and recovers when a stage
 * throws. `process` sets the shooting-date priority and timezone behaviour from the snapshot,
 * brackets the run with the engine's stage-flag counter, and makes at most two attempts. Each
 * attempt builds a fresh `StoreContext` from the host's store stack, publishes it as current, and
 * lets `runAttempt` run the stages in order, saving and resetting the context after each one. On a
 * throw, `handleException` records the failure, keeps the renamed items for non-preview runs and
 * tries to move to an in-memory store. `dropContext` detaches every stage before the owned context
 * is released.
 */
#include "engine/ProcessingPipeline.h"

#include "core/DebugLog.h"
#include "engine/EngineHost.h"
#include "engine/ErrorReportManager.h"
#include "store/ProcessingError.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "shootingdate/HostTimeZone.h"
#include "shootingdate/ShootingDatePriorityManager.h"
#include "shootingdate/ShootingDateServices.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace corvantis {

// What a thrown stage leaves to report, filled inside the catch blocks so that handling can happen
// after they end; a null `stage` means nothing was thrown.
struct ProcessingPipeline::CaughtException {
    ProcessingStage* stage = nullptr;
    QString stageName;
    QString name;
    QString reason;
    QVariantMap userInfo;
    QString stackTrace;
};

namespace {

// Demangles through the Itanium ABI and falls back to the raw mangled name when that fails; `free`
// of a null pointer does nothing.
QString typeNameOf(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name =
        status == 0 && demangled ? QString::fromLatin1(demangled) : QString::fromLatin1(type.name());
    std::free(demangled);
    return name;
}

// Example: a map holding path → "/a" gives "{", then "    path = /a;", then "}", one line each; an
// empty map gives "{}".
QString describeUserInfo(const QVariantMap& userInfo)
{
    if (userInfo.isEmpty())
        return u"{}"_s;
    QString text = u"{\n"_s;
    for (auto it = userInfo.constBegin(); it != userInfo.constEnd(); ++it)
        text += u"    "_s + it.key() + u" = "_s + it.value().toString() + u";\n"_s;
    return text + u"}"_s;
}

// Publishes the run's context as the thread's current one and restores the previous one at the end.
class CurrentContextRestorer {
public:
    // Captures whatever context is current when the run starts; the destructor restores it on
    // every return path of `process`, after the attempts have replaced it.
    CurrentContextRestorer()
        : m_previous(StoreContext::current())
    {
    }
    ~CurrentContextRestorer() { StoreContext::setCurrent(m_previous); }
    CurrentContextRestorer(const CurrentContextRestorer&) = delete;
    CurrentContextRestorer& operator=(const CurrentContextRestorer&) = delete;

private:
    StoreContext* m_previous;
};

} // namespace

// Example: stage "Rename", exception "X", reason "r", renaming kind, 1 item gives "The Rename
// stage failed (X: r). 1 item had been renamed."; other kinds omit the count.
QString PipelineFailure::message() const
{
    QString text = u"The "_s + stageName + u" stage failed ("_s + exceptionName + u": "_s + reason + u")."_s;
    if (kind == PipelineKind::Renaming)
        text += u" "_s + QString::number(itemsRenamed) +
                (itemsRenamed == 1 ? u" item had been renamed."_s : u" items had been renamed."_s);
    return text;
}

ProcessingPipeline::ProcessingPipeline(PipelineKind kind)
    : m_kind(kind)
{
}

ProcessingPipeline::~ProcessingPipeline()
{
    dropContext();
}

EngineHost* ProcessingPipeline::host() const
{
    return engine() ? &engine()->host() : nullptr;
}

// The stage receives the pipeline's progress info, engine and shared snapshot as they are at the
// moment it is added.
void ProcessingPipeline::addStage(std::unique_ptr<ProcessingStage> stage)
{
    stage->setProgressInfo(progressInfo());
    stage->setEngine(engine());
    stage->setSnapshot(sharedSnapshot());
    m_stages.push_back(std::move(stage));
}

bool ProcessingPipeline::process()
{
    DebugLog("----------------------------");
    DebugLog("pipeline contains %u stages", quint64(m_stages.size()));
    DebugLog("pipeline started: %@", QDateTime::currentDateTime().toString(Qt::ISODateWithMs));

    DebugLog("setting up shooting date priority order");
    // Dates of this run are read and written in the computer's zone as it is now.
    HostTimeZone::refresh();
    const auto shootingDates = ShootingDateServices::shared();
    const std::optional<AdvancedOptionsSettings>& advanced = snapshot().advancedOptions;
    // The custom order applies only when the advanced options are active and the custom order flag
    // is set; otherwise both the order and the timezone behaviour go back to their defaults.
    if (advanced && advanced->isActive && advanced->isCustomShootingDatePriorityOrderActive) {
        // The step's order as the request saw it; an empty one stands for the built-in order.
        ShootingDatePriorityManager& manager = ShootingDatePriorityManager::shared();
        if (advanced->priorityOrder.isEmpty())
            manager.setCustomPriorityOrder(manager.defaultPriorityOrder());
        else
            manager.loadCustomPriorityOrder(advanced->priorityOrder);
        shootingDates->switchToCustomPriorityOrder();
        shootingDates->switchToCustomTimezoneBehaviour(advanced->parameters);
    } else {
        shootingDates->switchToDefaultPriorityOrder();
        shootingDates->switchToDefaultTimezoneBehaviour();
    }
    shootingDates->incrementCachingCounter();

    QElapsedTimer runTimer;
    runTimer.start();
    bool interrupted = false;
    m_failure.reset();
    m_attempts = 0;

    CurrentContextRestorer restorer;
    // `beginRun` is paired with `endRun` on both exits: the early return with no store stack, and
    // after the loop.
    if (engine())
        engine()->stageFlagCounter().beginRun();
    // A second attempt happens only when `handleException` asks for it.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        m_attempts = attempt;
        EngineHost* shell = host();
        StoreStack* stack = shell ? shell->storeStack() : nullptr;
        if (!stack) {
            if (engine())
                engine()->stageFlagCounter().endRun();
            return false;
        }
        DebugLog("%@", stack->persistentStoreCoordinator()->typeName());

        // Built anew for each attempt because `handleException` drops the previous context.
        m_ownedContext = std::make_unique<StoreContext>(stack->persistentStoreCoordinator());
        setManagedObjectContext(m_ownedContext.get());
        StoreContext::setCurrent(m_ownedContext.get());
        if (progressInfo())
            progressInfo()->updateIsDone(false);

        // Cleared for each attempt, so a retried run that finishes reports no failure.
        m_failure.reset();
        CaughtException caught;
        const AttemptEnd end = runAttempt(*m_ownedContext, caught);
        if (end == AttemptEnd::Interrupted)
            interrupted = true;
        // Finishing or being interrupted ends the loop; only a throw goes on to the handler.
        if (end != AttemptEnd::Threw)
            break;
        if (!handleException(caught, attempt == 1))
            break;
    }
    if (engine())
        engine()->stageFlagCounter().endRun();

    if (progressInfo()) {
        progressInfo()->updateIsDone(true);
        progressInfo()->updateStageText(localized("Done."));
        progressInfo()->updateCurrentActionDescription(localized("Done."));
    }
    DebugLog("pipeline finished in %.1f seconds", double(runTimer.elapsed()) / 1000.0);
    // Example: a first attempt throws, the preview migrates, and the second attempt finishes: the
    // result is true.
    return !interrupted && !m_failure;
}

ProcessingPipeline::AttemptEnd ProcessingPipeline::runAttempt(StoreContext& context, CaughtException& caught)
{
    int number = 0;
    for (const auto& stage : m_stages) {
        ++number;
        QElapsedTimer stageTimer;
        stageTimer.start();
        const QString name = stage->stageName();
        updateStageText(stage->stageDescription());
        updateCurrentItemNumber(0);
        // Each stage works on this attempt's context, never on one left from an earlier attempt.
        stage->setManagedObjectContext(&context);

        bool interrupted = false;
        try {
            // Saving and resetting after every stage lets the next stage start from an empty
            // context; a failed save is only logged.
            interrupted = !stage->process();
            updateCurrentActionDescription(localized("Cleaning up.."));
            if (auto saved = context.save(); !saved)
                logLine("could not save: %@", saved.error().describe());
            context.reset();
        } catch (const ProcessingException& exception) {
            caught = {stage.get(),           name, exception.name(), exception.reason(), exception.userInfo(),
                      exception.stackTrace()};
        } catch (const std::exception& exception) {
            caught = {stage.get(), name, typeNameOf(typeid(exception)), QString::fromUtf8(exception.what()),
                      {},          {}};
        } catch (...) {
            caught = {stage.get(), name, u"unknown exception"_s, u"an exception of unknown type"_s, {}, {}};
        }
        // `caught.stage` is set only inside a catch, so a non-null value marks a throw, and the
        // stages after it do not run.
        if (caught.stage)
            return AttemptEnd::Threw;

        updateCurrentItemNumber(0);
        DebugLog("--> Stage %d: %@ took %.1f", number, name, double(stageTimer.elapsed()) / 1000.0);
        if (interrupted) {
            DebugLog("ProcessingPipeline interrupted by stage: %@", name);
            return AttemptEnd::Interrupted;
        }
    }
    return AttemptEnd::Finished;
}

bool ProcessingPipeline::handleException(CaughtException& caught, bool firstAttempt)
{
    logLine("************************ Processing Pipeline Was Interrupted By Exception: %@ (%@)", caught.name,
            caught.reason);
    // Writes the `store` default before anything else, so the mark is kept even if recovery fails
    // later.
    failedOnSQLiteStore();
    updateStageText(localized("Migrating to in-memory store."));
    updateCurrentActionDescription(localized("Processing..."));
    updateIsIndeterminate(true);

    StoreContext& context = *m_ownedContext;
    // Unsaved changes left by the thrown stage are discarded before the renamed work is recorded.
    context.reset();

    // No items counted and no move recorded until the steps below set them.
    PipelineFailure failure{m_kind, caught.stageName, caught.name, caught.reason, 0, false};
    if (m_kind != PipelineKind::Preview) {
        // Files renamed before the failure keep their new names: their source items must follow them
        // before the store moves, or a later run looks for them where they no longer are.
        try {
            // A failure while recording is logged and does not stop the migration below.
            caught.stage->recordCompletedWorkAfterException(context);
            if (auto saved = context.save(); !saved)
                logLine("could not save: %@", saved.error().describe());
        } catch (const std::exception& exception) {
            logLine("recording the renamed items failed: %@", QString::fromUtf8(exception.what()));
        } catch (...) {
            logLine("recording the renamed items failed");
        }
        context.reset();
        failure.itemsRenamed = itemsRenamed();
    }

    bool moved = false;
    if (engine()) {
        try {
            moved = engine()->migrateToInMemoryStoreOnTheFly(context);
        } catch (const std::exception& exception) {
            logLine("migration failed: %@", QString::fromUtf8(exception.what()));
        } catch (...) {
            logLine("migration failed");
        }
    }
    failure.storeMovedToMemory = moved;

    EngineHost* shell = host();
    // Without a move, the generic error is shown, a report is written and the host is told to
    // terminate; the host calls are posted without waiting.
    if (!moved) {
        if (shell)
            postToMainThread([shell] { shell->showGenericErrorMessage(); });
        try {
            ErrorReportManager::writeErrorReportWithString(
                exceptionReportText(caught.stageName, caught.name, caught.reason, caught.userInfo,
                                    caught.stackTrace),
                ErrorReportManager::exceptionTitle(), progressInfo());
        } catch (...) {
            logLine("*********** error report writing failed!!");
        }
        if (shell)
            postToMainThread([shell] { shell->terminate(); });
    }

    // The context is dropped before the preview is refreshed on the main thread.
    dropContext();
    // No new preview while the application is about to end.
    if (moved && shell && !(engine() && engine()->isTerminating()))
        performOnMainThreadAndWait([shell] { shell->updatePreview(); });

    m_failure = failure;
    // Only a preview pipeline that migrated on its first attempt is retried; renaming runs never
    // are.
    return moved && firstAttempt && m_kind == PipelineKind::Preview;
}

// Stages are detached first so that none keeps a pointer to the context that is about to be
// destroyed.
void ProcessingPipeline::dropContext()
{
    for (const auto& stage : m_stages)
        stage->setManagedObjectContext(nullptr);
    setManagedObjectContext(nullptr);
    if (StoreContext::current() == m_ownedContext.get())
        StoreContext::setCurrent(nullptr);
    m_ownedContext.reset();
}

// The sum of every stage's own count; used only for non-preview failures.
quint64 ProcessingPipeline::itemsRenamed() const
{
    quint64 total = 0;
    for (const auto& stage : m_stages)
        total += stage->numberOfItemsRenamed();
    return total;
}

// Example: stage "S", exception "E", reason "r", no user info and no trace gives the header line,
// then "E: r", then "{}", then two blank lines.
QString ProcessingPipeline::exceptionReportText(const QString& stageName, const QString& exceptionName,
                                                const QString& reason, const QVariantMap& userInfo,
                                                const QString& stackTrace)
{
    QString text = u"Exception caught in the "_s + stageName + u" stage of ProcessingPipeline:\n"_s +
                   exceptionName + u": "_s + reason + u"\n"_s + describeUserInfo(userInfo) + u"\n\n"_s;
    if (!stackTrace.isEmpty())
        text += u"\n*** Stack Trace ****\n\n"_s + stackTrace;
    return text;
}

// A failed write of the defaults is only logged.
void ProcessingPipeline::failedOnSQLiteStore()
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(u"store"_s, qint64(1));
    if (auto written = defaults.synchronize(); !written)
        logLine("could not write the defaults: %@", written.error().describe());
}

void ProcessingPipeline::showGenericErrorMessage()
{
    if (EngineHost* shell = host())
        performOnMainThreadAndWait([shell] { shell->showGenericErrorMessage(); });
}

// A failed count answers false, the same as a count of zero.
bool ProcessingErrorsManager::areThereErrors(StoreContext& mainContext)
{
    auto count = mainContext.count(FetchRequest(Entity::ProcessingError));
    return count && count.value() > 0;
}

} // namespace corvantis
