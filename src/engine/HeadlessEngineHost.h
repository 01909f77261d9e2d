#pragma once

#include "engine/EngineHost.h"
#include "platform/Result.h"

#include <QString>
#include <QTextStream>

#include <functional>
#include <optional>
#include <utility>

namespace corvantis {

class StoreStack;

// The engine host of the command line: no windows. It hands out a fixed snapshot of the settings and
// the action list, writes problems and failures to its error stream, and answers every confirmation
// by a policy chosen up front.
class HeadlessEngineHost : public EngineHost {
public:
    enum class Policy {
        ContinueWithoutAsking, // every confirmation answers "this and all later ones" (55)
        Stop,                  // every confirmation answers "stop" (0)
    };

    HeadlessEngineHost(StoreStack* storeStack, EngineSnapshot snapshot,
                       Policy policy = Policy::ContinueWithoutAsking);

    // Where problems go (standard error unless set); the stream must outlive the host.
    void setErrorStream(QTextStream* stream) { m_errors = stream; }
    // Called by `updatePreview` (a preview asked for after a failed run); nothing by default.
    void setPreviewRequestHandler(std::function<void()> handler)
    {
        m_previewRequestHandler = std::move(handler);
    }
    // Called by `terminate`; nothing by default.
    void setTerminateHandler(std::function<void()> handler) { m_terminateHandler = std::move(handler); }

    void setSnapshot(EngineSnapshot snapshot) { m_snapshot = std::move(snapshot); }

    StoreStack* storeStack() override { return m_storeStack; }
    EngineSnapshot takeSnapshot() override { return m_snapshot; }
    bool isSilentDroplet() override { return m_snapshot.isSilentDroplet; }
    bool isInPresetMode() override { return m_snapshot.isInPresetMode; }

    // The counts of the last preview, one line.
    void showStats() override;
    // The number of renamed items, then every problem of the run.
    void showCompletionDialog() override;
    void updatePreview() override;
    void showGenericErrorMessage() override;
    void reportPipelineFailure(const PipelineFailure& failure) override;
    void terminate() override;
    void countersMovedSincePreview() override { m_countersMoved = true; }
    // Whether the last renaming run stopped because the counters moved since its preview; forgets it.
    [[nodiscard]] bool takeCountersMoved() { return std::exchange(m_countersMoved, false); }
    void countersNotReserved(const Error& why) override { m_countersNotReserved = why; }
    // Why the last renaming run could not take its counter numbers, if so; forgets it.
    [[nodiscard]] std::optional<Error> takeCountersNotReserved()
    {
        return std::exchange(m_countersNotReserved, std::nullopt);
    }

    ConfirmationChoice confirmRename(const QVariantMap& info) override;
    ConfirmationChoice confirmSwap(const QVariantMap& info) override;
    ConfirmationChoice confirmNameCycle(const QVariantMap& info) override;
    ConfirmationChoice reportProblem(const QVariantMap& info) override;

    // Writes every problem the last run recorded (the `ProcessingError` records of the main context),
    // one line each: "title: message (path)". Answers how many were failures: a name left unchanged by
    // design is told but is none.
    int writeProcessingErrors();

    // Whether anything was reported (problems, failures, the alert).
    [[nodiscard]] bool reportedProblems() const { return m_reportedProblems; }
    [[nodiscard]] bool reportedFailure() const { return m_reportedFailure; }

private:
    [[nodiscard]] ConfirmationChoice answer();
    void writeError(const QString& line);

    StoreStack* m_storeStack;
    EngineSnapshot m_snapshot;
    Policy m_policy;
    QTextStream* m_errors = nullptr;
    std::function<void()> m_previewRequestHandler;
    std::function<void()> m_terminateHandler;
    bool m_reportedProblems = false;
    bool m_reportedFailure = false;
    bool m_countersMoved = false;
    std::optional<Error> m_countersNotReserved;
};

} // namespace corvantis
