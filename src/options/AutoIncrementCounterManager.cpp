#include "options/AutoIncrementCounterManager.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace corvantis {

const QString AutoIncrementCounterManager::kDefaultsKey = u"autoIncrementCounters"_s;
const QString AutoIncrementCounterManager::kNamePrefix = u"counter#"_s;

namespace {

// Only a stored integer counts; text, reals and Booleans read as no value.
std::optional<qint64> storedInteger(const QVariant& entry)
{
    switch (entry.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
        return std::nullopt;
    default:
        return UserDefaults::toInteger(entry);
    }
}

// The counters as stored; anything but a dictionary reads as none.
QVariantMap storedCounters(const QVariant& stored)
{
    return stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
}

} // namespace

AutoIncrementCounterManager* AutoIncrementCounterManager::sharedInstance()
{
    static AutoIncrementCounterManager manager;
    return &manager;
}

QString AutoIncrementCounterManager::nameForIndex(qint64 index)
{
    return kNamePrefix + QString::number(index);
}

qint64 AutoIncrementCounterManager::indexFromName(const QString& name)
{
    QString rest = name;
    rest.remove(kNamePrefix, Qt::CaseSensitive);
    if (rest.isEmpty())
        return 0;
    const qsizetype digitsStart = rest.front() == u'+' || rest.front() == u'-' ? 1 : 0;
    if (digitsStart == rest.size())
        return 0;
    for (qsizetype i = digitsStart; i < rest.size(); ++i) {
        if (rest.at(i) < u'0' || rest.at(i) > u'9')
            return 0;
    }
    bool ok = false;
    const qint64 index = rest.toLongLong(&ok);
    return ok ? index : 0;
}

qint64 AutoIncrementCounterManager::currentValueLocked(const QString& name)
{
    UserDefaults& defaults = UserDefaults::standard();
    const std::optional<QVariantMap> counters = defaults.dictionary(kDefaultsKey);
    if (!counters) {
        // Stored under the file's lock and only where still absent: a plain set would count as this
        // process's change and put an empty dictionary over the counters another process saved since.
        // Only where the lock is free at once: reading counters (a preview) never waits for it.
        (void)defaults.update(
            kDefaultsKey,
            [](const QVariant& stored) {
                return stored.typeId() == QMetaType::QVariantMap ? stored : QVariant(QVariantMap());
            },
            UserDefaults::LockWait::TryOnce);
        return storedInteger(defaults.dictionary(kDefaultsKey).value_or(QVariantMap()).value(name))
            .value_or(0);
    }
    return storedInteger(counters->value(name)).value_or(0);
}

qint64 AutoIncrementCounterManager::getCurrentValueForName(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    return currentValueLocked(name);
}

void AutoIncrementCounterManager::setWithCurrentValue(qint64 value, const QString& name)
{
    QMutexLocker lock(&m_mutex);
    // By value: in the window the change runs later, on the settings' own saving thread.
    (void)UserDefaults::standard().update(kDefaultsKey, [name, value](const QVariant& stored) {
        QVariantMap counters = storedCounters(stored);
        counters.insert(name, value);
        return QVariant(counters);
    });
}

qint64 AutoIncrementCounterManager::previewBaseForName(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    const auto base = m_baseValueForName.constFind(name);
    return base != m_baseValueForName.cend() ? *base : currentValueLocked(name);
}

QHash<QString, qint64> AutoIncrementCounterManager::highestCounterIndexForName() const
{
    QMutexLocker lock(&m_mutex);
    return m_highestCounterIndexForName;
}

void AutoIncrementCounterManager::resetHighestCounterIndex()
{
    QMutexLocker lock(&m_mutex);
    // Another process (a command, a droplet) may have moved the counters since this one last looked.
    UserDefaults::standard().refresh();
    for (qint64 index = kFirstCounter; index <= kLastCounter; ++index) {
        const QString name = nameForIndex(index);
        const qint64 current = currentValueLocked(name);
        m_highestCounterIndexForName.insert(name, current);
        m_baseValueForName.insert(name, current);
    }
}

void AutoIncrementCounterManager::registerCounterIndexForName(const QString& name, qint64 value)
{
    QMutexLocker lock(&m_mutex);
    const auto base = m_baseValueForName.constFind(name);
    if ((base != m_baseValueForName.cend() ? *base : currentValueLocked(name)) >= value)
        return;
    const auto collected = m_highestCounterIndexForName.constFind(name);
    if (collected != m_highestCounterIndexForName.cend() && *collected >= value)
        return;
    m_highestCounterIndexForName.insert(name, value);
}

void AutoIncrementCounterManager::incrementAllAutoIncrementCounters()
{
    QMutexLocker lock(&m_mutex);
    QHash<QString, qint64> steps;
    for (qint64 index = kFirstCounter; index <= kLastCounter; ++index) {
        const QString name = nameForIndex(index);
        const auto collected = m_highestCounterIndexForName.constFind(name);
        if (collected == m_highestCounterIndexForName.cend())
            continue;
        steps.insert(name, std::max<qint64>(0, *collected - m_baseValueForName.value(name, *collected)));
    }
    if (steps.isEmpty())
        return;
    // Each counter moves on from its value on disk by the numbers this batch used, under the settings
    // file's lock: a batch of another process in between is counted, never undone.
    auto saved = UserDefaults::standard().update(kDefaultsKey, [&](const QVariant& stored) {
        QVariantMap counters = storedCounters(stored);
        for (auto it = steps.cbegin(); it != steps.cend(); ++it) {
            const qint64 current = storedInteger(counters.value(it.key())).value_or(0);
            qint64 next = 0;
            if (__builtin_add_overflow(current, it.value(), &next))
                next = std::numeric_limits<qint64>::max();
            counters.insert(it.key(), next);
        }
        return QVariant(counters);
    });
    // Counted once: a second write without a new preview moves nothing.
    if (saved) {
        for (auto it = steps.cbegin(); it != steps.cend(); ++it)
            m_baseValueForName.insert(it.key(), m_highestCounterIndexForName.value(it.key()));
    }
}

AutoIncrementCounterManager::Taking AutoIncrementCounterManager::takeNumbersForRun()
{
    struct Wanted {
        qint64 base = 0;
        qint64 next = 0;
    };
    QHash<QString, Wanted> wanted;
    {
        QMutexLocker lock(&m_mutex);
        m_takenByRun.clear();
        for (qint64 index = kFirstCounter; index <= kLastCounter; ++index) {
            const QString name = nameForIndex(index);
            const auto collected = m_highestCounterIndexForName.constFind(name);
            const auto base = m_baseValueForName.constFind(name);
            if (collected != m_highestCounterIndexForName.cend() && base != m_baseValueForName.cend() &&
                *collected > *base)
                wanted.insert(name, Wanted{*base, *collected});
        }
    }
    // Most runs number from no counter: they need no lock.
    if (wanted.isEmpty())
        return {};
    // The file's lock is not taken under this object's own: nobody waits for that one meanwhile. A
    // failure is the run's to tell: it renames nothing.
    bool moved = false;
    auto saved = UserDefaults::standard().update(
        kDefaultsKey,
        [&](const QVariant& stored) {
            QVariantMap counters = storedCounters(stored);
            moved = false;
            for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
                moved = moved || storedInteger(counters.value(it.key())).value_or(0) != it->base;
            if (moved)
                return stored;
            // Every managed counter is stored, the others as they are.
            for (qint64 index = kFirstCounter; index <= kLastCounter; ++index) {
                const QString name = nameForIndex(index);
                counters.insert(name, storedInteger(counters.value(name)).value_or(0));
            }
            for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
                counters.insert(it.key(), it->next);
            return QVariant(counters);
        },
        UserDefaults::LockWait::Bounded, UserDefaults::Failure::Returned);
    if (!saved)
        return {Take::NotSaved, saved.error()};
    if (moved)
        return {Take::MovedSincePreview, std::nullopt};
    // Taken once: the same preview takes nothing more.
    QMutexLocker lock(&m_mutex);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        m_baseValueForName.insert(it.key(), std::max(m_baseValueForName.value(it.key()), it->next));
        m_takenByRun.insert(it.key(), {it->base, it->next});
    }
    return {};
}

void AutoIncrementCounterManager::endRun(quint64 itemsRenamed)
{
    QHash<QString, std::pair<qint64, qint64>> taken;
    {
        QMutexLocker lock(&m_mutex);
        taken = std::exchange(m_takenByRun, {});
    }
    if (itemsRenamed > 0 || taken.isEmpty())
        return;
    QSet<QString> givenBack;
    auto saved = UserDefaults::standard().update(
        kDefaultsKey,
        [&](const QVariant& stored) {
            QVariantMap counters = storedCounters(stored);
            givenBack.clear();
            for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
                if (storedInteger(counters.value(it.key())) != it->second)
                    continue;
                counters.insert(it.key(), it->first);
                givenBack.insert(it.key());
            }
            return givenBack.isEmpty() ? stored : QVariant(counters);
        },
        UserDefaults::LockWait::Bounded, UserDefaults::Failure::Returned);
    if (!saved) {
        // Kept taken: a gap in the numbering, never a number used twice.
        logLine("Could not give back the counter numbers of a run that renamed nothing: %@",
                saved.error().describe());
        return;
    }
    // The preview's names are good again for the numbers given back.
    QMutexLocker lock(&m_mutex);
    for (const QString& name : std::as_const(givenBack))
        m_baseValueForName.insert(name, taken.value(name).first);
}

} // namespace corvantis
