/*
 * Holds the built-in and custom shooting-date orders and converts orders to and from their stored
 * form, a list of dictionaries. The custom order lives as an immutable shared snapshot behind a
 * mutex. Setters build a new vector and swap the pointer, and readers copy the pointer, so a
 * holder keeps the order it took even if the panel replaces it. Parsing is lenient: it drops
 * entries it cannot read rather than failing.
 */
#include "shootingdate/ShootingDatePriorityManager.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

ShootingDatePriorityOrder makeDefaultOrder()
{
    using P = ShootingDatePriority;
    // The order a lookup walks, which is not the raw-value order. DigitalCreationDateTime comes
    // before DateTimeCreated, and the PDF dates are left out.
    const P sources[] = {
        P::CompositeDateTimeOriginal,  P::CompositeDigitalCreationDateTime,
        P::CompositeDateTimeCreated,   P::EXIFDateTimeOriginal,
        P::EXIFDateTimeDigitized,      P::EXIFDateTime,
        P::QuickTimeCreationDate,      P::QuickTimeDateTimeOriginal,
        P::QuickTimeContentCreateDate, P::QuickTimeCreateDate,
        P::QuickTimeMediaCreateDate,   P::QuickTimeModifyDate,
        P::QuickTimeMediaModifyDate,   P::ID3Date,
        P::XMPDateTimeOriginal,        P::XMPDateTimeDigitized,
        P::RIFFDateTimeOriginal,
    };
    ShootingDatePriorityOrder order;
    for (const P source : sources)
        order.push_back({true, source, true});
    return order;
}

bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A Boolean, or an integer 0 or 1 as older lists stored check boxes; anything else is `fallback`.
bool flagValue(const QVariant& value, bool fallback)
{
    // For example, true gives true and the integer 1 gives true, while 2 or the string "1" gives
    // the fallback.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isInteger(value)) {
        const qint64 number = value.toLongLong();
        if (number == 0 || number == 1)
            return number == 1;
    }
    return fallback;
}

} // namespace

// The custom order starts as a copy of the default. This relies on m_defaultPriorityOrder being
// declared before m_customPriorityOrder, so that it is built first.
ShootingDatePriorityManager::ShootingDatePriorityManager()
    : m_defaultPriorityOrder(makeDefaultOrder())
    , m_customPriorityOrder(std::make_shared<const ShootingDatePriorityOrder>(m_defaultPriorityOrder))
{
}

ShootingDatePriorityManager& ShootingDatePriorityManager::shared()
{
    static ShootingDatePriorityManager manager;
    return manager;
}

std::shared_ptr<const ShootingDatePriorityOrder> ShootingDatePriorityManager::customPriorityOrder() const
{
    std::lock_guard lock(m_mutex);
    return m_customPriorityOrder;
}

void ShootingDatePriorityManager::setCustomPriorityOrder(ShootingDatePriorityOrder order)
{
    // The snapshot is built before the lock, so only the pointer swap happens under it. Readers
    // that hold the old snapshot keep it alive.
    auto snapshot = std::make_shared<const ShootingDatePriorityOrder>(std::move(order));
    std::lock_guard lock(m_mutex);
    m_customPriorityOrder = std::move(snapshot);
}

void ShootingDatePriorityManager::loadCustomPriorityOrder(const QVariantList& from)
{
    setCustomPriorityOrder(priorityOrderFromDictionaries(from));
}

QVariantList ShootingDatePriorityManager::customPriorityOrderDictionaries() const
{
    return dictionariesFromPriorityOrder(*customPriorityOrder());
}

ShootingDatePriorityOrder ShootingDatePriorityManager::priorityOrderFromDictionaries(const QVariantList& from)
{
    ShootingDatePriorityOrder order;
    for (const QVariant& element : from) {
        // Malformed elements are skipped one by one, so a damaged entry never drops the rest, and
        // duplicates are kept as given. A priority of 3.0 or "3" does not have an integer type and
        // is skipped, as is 19.
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = element.toMap();
        const QVariant priority = entry.value(u"priority"_s);
        if (!isInteger(priority))
            continue;
        const std::optional<ShootingDatePriority> source =
            shootingDatePriorityFromRawValue(priority.toLongLong());
        if (!source)
            continue;
        order.push_back(
            {flagValue(entry.value(u"active"_s), true), *source, flagValue(entry.value(u"hidden"_s), true)});
    }
    return order;
}

QVariantList
ShootingDatePriorityManager::dictionariesFromPriorityOrder(const ShootingDatePriorityOrder& order)
{
    QVariantList list;
    list.reserve(qsizetype(order.size()));
    for (const ShootingDatePriorityItem& item : order) {
        list.append(QVariantMap{{u"active"_s, item.active},
                                {u"priority"_s, qint64(rawValue(item.priority))},
                                {u"hidden"_s, item.hidden}});
    }
    return list;
}

} // namespace corvantis
