/*
 * Hands out four-digit pass stamps under one mutex, counting modulo 10,000. Stamps issued between
 * beginRun and endRun are remembered, so that the wrap to zero can clear every other stamp in the
 * store first.
 */
#include "store/StageFlagCounter.h"

#include "store/StoreContext.h"

namespace corvantis {

namespace {
constexpr int kStampCount = 10000;
}

StageFlagCounter::StageFlagCounter(int lastHandedOut)
    : m_stageFlagCounter(lastHandedOut)
{
}

void StageFlagCounter::beginRun()
{
    std::lock_guard lock(m_mutex);
    m_inRun = true;
    m_runStamps.clear();
}

void StageFlagCounter::endRun()
{
    std::lock_guard lock(m_mutex);
    m_inRun = false;
    m_runStamps.clear();
}

Result<QString> StageFlagCounter::nextStageFlagCounter(StoreContext& context)
{
    std::lock_guard lock(m_mutex);
    // From 9999 this gives (9999 + 1) % 10000 = 0, the wrap case. With the default start of 1, the
    // first stamp is 0002.
    const int next = (m_stageFlagCounter + 1) % kStampCount;
    if (next == 0) {
        if (auto cleared = context.clearPassStampsExcept(m_runStamps.values()); !cleared)
            return cleared.error();
    }
    // Advanced only after a successful clear, so a failed clear leaves the counter at 9999 and the
    // next call tries the wrap again.
    m_stageFlagCounter = next;
    const QString stamp = format(next);
    if (m_inRun)
        m_runStamps.insert(stamp);
    return stamp;
}

int StageFlagCounter::lastValue() const
{
    std::lock_guard lock(m_mutex);
    return m_stageFlagCounter;
}

} // namespace corvantis
