#pragma once

#include "platform/Result.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>
#include <utility>

namespace corvantis {

// The persistent auto-increment counters that carry numbering from one batch to the next. Current
// values live in the user defaults under "autoIncrementCounters" (counter name -> integer). While a
// preview computes names, the numbering actions register the value each counter must have after the
// rename; the renaming pipeline stores those values when its renames are done.
//
// One instance per process. Every read-modify-write of the stored dictionary and every use of the
// collected values runs under one lock, so a write from the counter controls on the main thread and
// the renaming pipeline's write never lose one another; the writes go through the settings file's
// lock, so those of other processes are kept too.
class AutoIncrementCounterManager {
public:
    static const QString kDefaultsKey; // "autoIncrementCounters"
    static const QString kNamePrefix;  // "counter#"
    // The counters that reset and increment cover: all that the counter controls offer, so none of
    // them repeats its numbers from one batch to the next.
    static constexpr qint64 kFirstCounter = 1;
    static constexpr qint64 kLastCounter = 10;

    // The process's manager, created on first use (safe from any thread).
    [[nodiscard]] static AutoIncrementCounterManager* sharedInstance();

    // "counter#" followed by the index in decimal.
    [[nodiscard]] static QString nameForIndex(qint64 index);
    // The number in a counter name: every "counter#" removed, the rest read as a signed decimal
    // integer; 0 when nothing or something else is left.
    [[nodiscard]] static qint64 indexFromName(const QString& name);

    // The stored current value; 0 for a name without an integer entry. When the user defaults hold no
    // counter dictionary yet, an empty one is stored first.
    [[nodiscard]] qint64 getCurrentValueForName(const QString& name);
    // Stores the value for the name, keeping the other entries, and writes the defaults to disk.
    void setWithCurrentValue(qint64 value, const QString& name);

    // The value a preview numbers from: the counter's value at the last reset, so that every name of
    // one preview comes from one value however the counters move meanwhile.
    [[nodiscard]] qint64 previewBaseForName(const QString& name);

    // The values collected since the last reset.
    [[nodiscard]] QHash<QString, qint64> highestCounterIndexForName() const;
    // Makes each managed counter's collected value its stored value; called when names are computed.
    void resetHighestCounterIndex();
    // Keeps `value` as the counter's collected value when it is above both the stored value and the
    // value collected before. Never lowers a collected value, never changes the store.
    void registerCounterIndexForName(const QString& name, qint64 value);
    // Moves every managed counter on by the numbers the last preview used from it (its collected value
    // less its value at the reset), starting from its value on disk, in one locked write.
    void incrementAllAutoIncrementCounters();

    // What taking a run's numbers found.
    enum class Take {
        Taken,             // the numbers the preview showed are this run's (or it used none)
        MovedSincePreview, // another run took some of them: nothing was taken, the names must be made again
        NotSaved,          // no lock to take them under, a lock held too long, a full volume: none taken
    };
    struct Taking {
        Take outcome = Take::Taken;
        std::optional<Error> why; // with `NotSaved`
    };
    // Takes the numbers the last preview used, when a rename starts: under the settings file's lock,
    // each counter moves on by the numbers used, but only where every counter still holds the value
    // the preview numbered from. A killed run never hands out again what it took. Called from the
    // engine's worker thread: its answer needs the save made there and then.
    [[nodiscard]] Taking takeNumbersForRun();
    // When the run that took numbers has ended: one that renamed nothing (stopped at its first
    // question) gives them back, under the settings file's lock, to each counter that still holds
    // what the run set; where another run has taken numbers since, they stay taken, so that no
    // number is handed out twice.
    void endRun(quint64 itemsRenamed);

private:
    AutoIncrementCounterManager() = default;

    // Both read the store; the caller holds the lock.
    [[nodiscard]] qint64 currentValueLocked(const QString& name);

    mutable QMutex m_mutex;
    QHash<QString, qint64> m_highestCounterIndexForName;
    // Each managed counter's stored value at the last reset.
    QHash<QString, qint64> m_baseValueForName;
    // What the running rename took: each counter's value before and after.
    QHash<QString, std::pair<qint64, qint64>> m_takenByRun;
};

} // namespace corvantis
