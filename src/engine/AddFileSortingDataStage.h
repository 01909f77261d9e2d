#pragma once

#include "engine/ProcessingStage.h"

#include <QString>
#include <QVariant>

namespace corvantis {

// Stores on every new `File` record, once, the values the sort modes of the actions compare:
// modification and creation dates, size, the name with its numbers expanded, a random key, and the
// shooting date when metadata is read.
class AddFileSortingDataStage : public ProcessingStage {
public:
    static constexpr int kBatchSize = 2000;

    [[nodiscard]] QString stageDescription() const override;
    [[nodiscard]] QString stageName() const override { return QStringLiteral("AddFileSortingDataStage"); }
    // YES; a failed save ends the stage early.
    [[nodiscard]] bool process() override;

    // The sort value of the path for mode 2 or 3 (modification date), 4 or 5 (creation date), both as
    // seconds since 2001-01-01 (0 when unreadable); 6 or 7 (size as sixteen digits, "%016qu"); 10 or 11
    // (last path component with its numbers expanded); 12 (32 hexadecimal digits of a new UUID). An
    // invalid value for any other mode.
    [[nodiscard]] QVariant getSortingValueForPath(const QString& path, int mode) const;

private:
};

} // namespace corvantis
