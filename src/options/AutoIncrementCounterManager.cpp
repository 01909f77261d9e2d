#include "options/AutoIncrementCounterManager.h"

#include "platform/UserDefaults.h"

#include <QVariantMap>

#include <optional>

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
        defaults.setObject(kDefaultsKey, QVariantMap());
        return 0;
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
    UserDefaults& defaults = UserDefaults::standard();
    QVariantMap counters = defaults.dictionary(kDefaultsKey).value_or(QVariantMap());
    counters.insert(name, value);
    defaults.setObject(kDefaultsKey, counters);
    (void)defaults.synchronize();
}

QHash<QString, qint64> AutoIncrementCounterManager::highestCounterIndexForName() const
{
    QMutexLocker lock(&m_mutex);
    return m_highestCounterIndexForName;
}

void AutoIncrementCounterManager::resetHighestCounterIndex()
{
    QMutexLocker lock(&m_mutex);
    for (qint64 index = kFirstCounter; index <= kLastCounter; ++index) {
        const QString name = nameForIndex(index);
        m_highestCounterIndexForName.insert(name, currentValueLocked(name));
    }
}

void AutoIncrementCounterManager::registerCounterIndexForName(const QString& name, qint64 value)
{
    QMutexLocker lock(&m_mutex);
    if (currentValueLocked(name) >= value)
        return;
    const auto collected = m_highestCounterIndexForName.constFind(name);
    if (collected != m_highestCounterIndexForName.cend() && *collected >= value)
        return;
    m_highestCounterIndexForName.insert(name, value);
}

void AutoIncrementCounterManager::incrementAllAutoIncrementCounters()
{
    QMutexLocker lock(&m_mutex);
    UserDefaults& defaults = UserDefaults::standard();
    QVariantMap counters = defaults.dictionary(kDefaultsKey).value_or(QVariantMap());
    bool changed = false;
    for (qint64 index = kFirstCounter; index <= kLastCounter; ++index) {
        const QString name = nameForIndex(index);
        const auto collected = m_highestCounterIndexForName.constFind(name);
        if (collected == m_highestCounterIndexForName.cend())
            continue;
        counters.insert(name, *collected);
        changed = true;
    }
    if (!changed)
        return;
    defaults.setObject(kDefaultsKey, counters);
    (void)defaults.synchronize();
}

} // namespace corvantis
