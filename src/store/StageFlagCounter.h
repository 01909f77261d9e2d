#pragma once

#include "platform/Result.h"

#include <QSet>
#include <QString>

#include <mutex>

namespace corvantis {

class StoreContext;

// Hands out the pass stamps that passes write into `stageFlag` and `secondaryStageFlag`: four digits
// with leading zeros, the first of a launch "0002", and "0000" after "9999".
//
// Stamps repeat after 10,000 passes, so a stale stamp could equal a new one and that pass would skip
// the records carrying it. Before "0000" is handed out, every stamp in the store is therefore
// cleared, except the stamps of the pipeline run in progress, whose passes still tell records apart
// by them.
class StageFlagCounter {
public:
    explicit StageFlagCounter(int lastHandedOut = 1);

    // A pipeline run starts or ends; stamps handed out in between belong to that run.
    void beginRun();
    void endRun();

    // The next stamp. At the wrap the store's stamps are cleared through `context` first (its unsaved
    // changes are saved with it); when that fails the counter stays where it was.
    [[nodiscard]] Result<QString> nextStageFlagCounter(StoreContext& context);

    [[nodiscard]] int lastValue() const;
    [[nodiscard]] static QString format(int value) { return QString::asprintf("%04d", value); }

private:
    mutable std::mutex m_mutex;
    int m_stageFlagCounter;
    bool m_inRun = false;
    QSet<QString> m_runStamps;
};

} // namespace corvantis
