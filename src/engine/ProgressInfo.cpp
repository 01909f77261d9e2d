/*
 * Carries progress from worker threads to the main thread through two sets of values: pending
 * ("New") ones that workers write, under the mutex or as atomics, and published ones that the
 * properties read on the main thread. Texts and the item number are published by `fireBindings` on
 * a 100 ms timer started in the constructor. The indeterminate flag, the done flag and the item
 * count are published by `publishState`, right away on the main thread or through a posted call
 * from other threads. A formatted action description is kept as a format plus arguments and is put
 * together only when `fireBindings` or `pendingCurrentActionDescription` reads it. `isLong`
 * measures from the last start time, which `updateIsDone(false)` resets.
 */
#include "engine/ProgressInfo.h"

#include "actions/ActionStrings.h"
#include "platform/MainThread.h"
#include "toolkit/commons/Clock.h"

#include <QMutexLocker>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace corvantis {

// The start time is taken at construction, so until the first `updateIsDone(false)` `isLong`
// counts from here. No time source is set yet, so this uses `Clock::now`.
ProgressInfo::ProgressInfo(QObject* parent)
    : QObject(parent)
    , m_lastStartTime(now())
{
    m_updateTimer.setInterval(kPublishIntervalMs);
    connect(&m_updateTimer, &QTimer::timeout, this, &ProgressInfo::fireBindings);
    m_updateTimer.start();
}

ProgressInfo::~ProgressInfo() = default;

double ProgressInfo::now() const
{
    // Uses the replacement clock when one was set, otherwise the system clock.
    return m_timeSource ? m_timeSource() : Clock::now();
}

void ProgressInfo::setTimeSource(std::function<double()> now)
{
    QMutexLocker lock(&m_mutex);
    m_timeSource = std::move(now);
}

void ProgressInfo::updateStageText(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_stageTextNew = text;
    // Changes are detected by serial rather than by comparing texts, so any number of updates
    // between two ticks leads to one signal, even when the text is unchanged.
    ++m_stageTextSerial;
}

void ProgressInfo::updateCurrentActionDescription(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_currentActionDescriptionNew = text;
    // Clears any stored format, so that a later composition cannot overwrite this plain text with
    // an older format.
    m_actionDescriptionFormat = QString();
    m_actionDescriptionArgument = QString();
    m_actionDescriptionSecondArgument = QString();
    ++m_actionDescriptionSerial;
}

void ProgressInfo::updateCurrentActionDescription(const QString& format, const QString& argument)
{
    QMutexLocker lock(&m_mutex);
    // A null format is turned into an empty one, because a null format is what
    // `composePendingDescriptionLocked` takes to mean that no format is stored.
    m_actionDescriptionFormat = format.isNull() ? u""_s : format;
    m_actionDescriptionArgument = argument;
    m_actionDescriptionSecondArgument = QString();
    m_actionDescriptionHasSecondArgument = false;
    ++m_actionDescriptionSerial;
}

void ProgressInfo::updateCurrentActionDescription(const QString& format, const QString& argument,
                                                  const QString& secondArgument)
{
    QMutexLocker lock(&m_mutex);
    m_actionDescriptionFormat = format.isNull() ? u""_s : format;
    m_actionDescriptionArgument = argument;
    m_actionDescriptionSecondArgument = secondArgument;
    m_actionDescriptionHasSecondArgument = true;
    ++m_actionDescriptionSerial;
}

void ProgressInfo::composePendingDescriptionLocked() const
{
    // A null format means the pending text is already final. Only the latest format is composed,
    // once per read: 500 updates between ticks cost one composition.
    if (m_actionDescriptionFormat.isNull())
        return;
    QStringList arguments{m_actionDescriptionArgument};
    if (m_actionDescriptionHasSecondArgument)
        arguments.append(m_actionDescriptionSecondArgument);
    m_currentActionDescriptionNew = ActionStrings::format(m_actionDescriptionFormat, arguments);
    m_actionDescriptionFormat = QString();
    m_actionDescriptionArgument = QString();
    m_actionDescriptionSecondArgument = QString();
}

void ProgressInfo::updateCurrentItemNumber(quint64 number)
{
    // Relaxed and lock-free: only the latest number matters, and it is read on its own.
    m_currentItemNumberNew.store(number, std::memory_order_relaxed);
}

void ProgressInfo::updateIsIndeterminate(bool indeterminate)
{
    {
        QMutexLocker lock(&m_mutex);
        m_isIndeterminateNew = indeterminate;
    }
    publishState();
}

void ProgressInfo::updateIsDone(bool done)
{
    {
        QMutexLocker lock(&m_mutex);
        m_isDoneNew = done;
        // NO starts a run, so the clock restarts here. YES leaves the start time as it was.
        if (!done)
            m_lastStartTime.store(now());
    }
    publishState();
}

void ProgressInfo::setNumberOfItems(quint64 count)
{
    {
        QMutexLocker lock(&m_mutex);
        m_numberOfItemsNew = count;
    }
    publishState();
}

void ProgressInfo::signalQuickSwitchToLongProcessingMode()
{
    // Moves the start 2.8 s back against the 3.0 s threshold. At now = 100 the start becomes 97.2,
    // and the run counts as long after 100.2.
    m_lastStartTime.store(now() - kQuickSwitchSeconds);
}

// The state changes are published by a call queued behind earlier ones, so they arrive in order and
// the worker never waits for the main thread (which may itself be waiting for the store).
void ProgressInfo::publishState()
{
    // Copies the pending values and releases the lock before emitting, so that slots run without
    // the mutex held. The item text depends on both the count and the indeterminate flag, so a
    // change to either notifies it.
    if (isMainThread()) {
        QMutexLocker lock(&m_mutex);
        const bool indeterminate = m_isIndeterminateNew;
        const bool done = m_isDoneNew;
        const quint64 items = m_numberOfItemsNew;
        lock.unlock();

        if (items != m_numberOfItems) {
            m_numberOfItems = items;
            Q_EMIT numberOfItemsChanged();
            Q_EMIT itemTextChanged();
        }
        if (indeterminate != m_isIndeterminate) {
            m_isIndeterminate = indeterminate;
            Q_EMIT isIndeterminateChanged();
            Q_EMIT numberOfItemsChanged();
            Q_EMIT itemTextChanged();
        }
        if (done != m_isDone) {
            m_isDone = done;
            Q_EMIT isDoneChanged();
        }
        return;
    }
    // The QPointer drops the call if the model has been destroyed before it runs. Each posted call
    // publishes the latest pending values, so later calls in a burst may find nothing changed.
    QPointer<ProgressInfo> self(this);
    postToMainThread([self] {
        if (self)
            self->publishState();
    });
}

void ProgressInfo::fireBindings()
{
    QMutexLocker lock(&m_mutex);
    const bool stageChanged = m_stageTextSerial != m_stageTextSerialOld;
    if (stageChanged) {
        m_stageTextOld = m_stageTextNew;
        m_stageTextSerialOld = m_stageTextSerial;
    }
    const bool descriptionChanged = m_actionDescriptionSerial != m_actionDescriptionSerialOld;
    if (descriptionChanged) {
        composePendingDescriptionLocked();
        m_currentActionDescriptionOld = m_currentActionDescriptionNew;
        m_actionDescriptionSerialOld = m_actionDescriptionSerial;
    }
    lock.unlock();
    if (stageChanged)
        Q_EMIT stageTextChanged();
    if (descriptionChanged)
        Q_EMIT currentActionDescriptionChanged();

    // The item number is compared by value, so unlike the texts, setting the same number again
    // emits nothing.
    const quint64 item = m_currentItemNumberNew.load(std::memory_order_relaxed);
    if (item != m_currentItemNumber) {
        m_currentItemNumber = item;
        Q_EMIT currentItemNumberChanged();
        Q_EMIT itemTextChanged();
    }
}

QString ProgressInfo::stageText() const
{
    return m_stageTextOld;
}

QString ProgressInfo::currentActionDescription() const
{
    return m_currentActionDescriptionOld;
}

quint64 ProgressInfo::currentItemNumber() const
{
    return m_currentItemNumber;
}

quint64 ProgressInfo::numberOfItems() const
{
    return m_numberOfItems;
}

// With current 5 and total 20, this fills the format with "5" and "20", giving "5 out of 20 items"
// in English.
QString ProgressInfo::itemText()
{
    if (m_isIndeterminate) {
        m_computedItemText = QString();
        return u""_s;
    }
    m_computedItemText =
        ActionStrings::format(ActionStrings::localized("%lu out of %lu items"),
                              {QString::number(m_currentItemNumber), QString::number(m_numberOfItems)});
    return m_computedItemText;
}

bool ProgressInfo::isIndeterminate() const
{
    return m_isIndeterminate;
}

bool ProgressInfo::isDone() const
{
    return m_isDone;
}

bool ProgressInfo::isLong() const
{
    QMutexLocker lock(&m_mutex);
    // Reads the pending done flag, not the published one, so a run a worker has just ended counts
    // as not long before the main thread publishes it.
    if (m_isDoneNew)
        return false;
    return now() - m_lastStartTime.load() > kLongRunSeconds;
}

QString ProgressInfo::pendingStageText() const
{
    QMutexLocker lock(&m_mutex);
    return m_stageTextNew;
}

QString ProgressInfo::pendingCurrentActionDescription() const
{
    QMutexLocker lock(&m_mutex);
    // Composing clears the stored format, so the next `fireBindings` publishes this already
    // composed text as it is.
    composePendingDescriptionLocked();
    return m_currentActionDescriptionNew;
}

} // namespace corvantis
