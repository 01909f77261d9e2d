#pragma once

#include "core/CVTSFileManager.h"
#include "engine/ProcessingStage.h"

#include <QString>
#include <QVariant>

#include <sys/stat.h>

namespace corvantis {

class FileMO;
struct NewNodeRow;
struct EngineSnapshot;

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

    // The dates (seconds since 2001-01-01, 0 when unknown) and size that one look at an item found.
    struct Look {
        double modificationSeconds = 0;
        double creationSeconds = 0;
        quint64 size = 0;

        [[nodiscard]] static Look of(const CVTSFileManager::DatesAndSize& looked);
        // From a look at an item that is not a link; a folder counts as empty.
        [[nodiscard]] static Look of(const struct ::statx& info);
    };

    // The sort values that only some runs read, and whether this run does: the orders of its steps
    // (active or not, as the list may show any step's order) and of its conflict resolution, and the
    // tag patterns of its steps (the UUID tags read the random key). The dates and the name with its
    // numbers expanded are always stored; filter conditions read none of these values.
    struct Needs {
        bool size = true;
        bool random = true;
    };
    [[nodiscard]] static Needs needsOf(const EngineSnapshot& snapshot);

    // Stores the sort values of the record at `path`, its dates and size as `looked` found them, and
    // marks them loaded; the size and the random key only where `needs` asks for them, a later run
    // that sorts by them adding them. The reading stage calls it with what its own walk saw, so that
    // most records never come here.
    static void storeSortingValues(FileMO& file, const QString& path, const Look& looked, Needs needs);
    // The same values given to a new record that is made without a record object.
    static void storeSortingValues(NewNodeRow& row, const QString& path, const Look& looked, Needs needs);

private:
};

} // namespace corvantis
