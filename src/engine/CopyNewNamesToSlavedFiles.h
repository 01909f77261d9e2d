#pragma once

#include "engine/ProcessingStage.h"

#include <QHash>
#include <QString>

#include <optional>

namespace corvantis {

class FileMO;
struct SideCarPairing;

// Gives each marked side-car file its master's new base name with its own extension (in its own
// case), right after the provisional names are computed. The master is the file of the list at the
// side-car's path with the first master extension that finds one, compared without regard to case.
// A side-car without a master keeps its name.
class CopyNewNamesToSlavedFiles : public ProcessingStage {
public:
    static constexpr int kBatchSize = 1000;

    [[nodiscard]] QString stageDescription() const override;
    [[nodiscard]] QString stageName() const override { return QStringLiteral("CopyNewNamesToSlavedFiles"); }
    // YES.
    [[nodiscard]] bool process() override;

    // Does the work when the run's action list pairs. NO when the store failed.
    bool processPairs();
    // The final name of the list's file at the path, compared without regard to case; none when the
    // list has no master there. Answers from the masters read by `processPairs`.
    [[nodiscard]] std::optional<QString> finalNameOfMaster(const QString& path) const;

private:
    // Reads every file that may be a master into one map, keyed by its folded full path.
    bool readMasters(const SideCarPairing& pairing);
    // Gives one side-car its master's name, or its own when it has no master.
    void followMaster(FileMO& file, const SideCarPairing& pairing, const QString& stamp);

    QHash<QString, QString> m_masterFinalNames;
};

} // namespace corvantis
