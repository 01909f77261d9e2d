/*
 * Keeps the installed ShootingDateServices in one mutex-guarded slot. The default implementation
 * forwards its calls to the process-wide priority manager, shooting-date helper and sub-second
 * helper. When nothing is installed, including after installing null, the next shared call creates
 * the default services and keeps them in the slot.
 */
#include "shootingdate/ShootingDateServices.h"

#include "shootingdate/ShootingDatePriorityManager.h"
#include "shootingdate/SubSecondHelper.h"
#include "shootingdate/TavinShootingDateHelper.h"

#include <mutex>

namespace corvantis {

namespace {

struct InstalledServices {
    std::mutex mutex;
    std::shared_ptr<ShootingDateServices> services;
};

InstalledServices& installed()
{
    static InstalledServices slot;
    return slot;
}

} // namespace

std::shared_ptr<ShootingDateServices> ShootingDateServices::shared()
{
    InstalledServices& slot = installed();
    std::lock_guard lock(slot.mutex);
    if (!slot.services)
        slot.services = std::make_shared<SharedShootingDateServices>();
    // Returned as a shared pointer, so a caller can finish using services that a later install has
    // replaced.
    return slot.services;
}

void ShootingDateServices::install(std::shared_ptr<ShootingDateServices> services)
{
    InstalledServices& slot = installed();
    std::lock_guard lock(slot.mutex);
    // Takes effect only for later shared calls; callers already holding the previous services keep
    // them.
    slot.services = std::move(services);
}

qint64 SharedShootingDateServices::cachingCounter()
{
    return ShootingDatePriorityManager::shared().cachingCounter();
}

void SharedShootingDateServices::incrementCachingCounter()
{
    ShootingDatePriorityManager::shared().incrementCachingCounter();
}

void SharedShootingDateServices::switchToCustomPriorityOrder()
{
    // The run's order choice is kept by the shooting-date helper, which takes the custom snapshot
    // from the manager.
    TavinShootingDateHelper::shared().switchToCustomPriorityOrder();
}

void SharedShootingDateServices::switchToCustomTimezoneBehaviour(const QVariantMap& advancedOptionsParameters)
{
    TavinShootingDateHelper::shared().switchToCustomTimezoneBehaviour(advancedOptionsParameters);
}

void SharedShootingDateServices::switchToDefaultPriorityOrder()
{
    TavinShootingDateHelper::shared().switchToDefaultPriorityOrder();
}

void SharedShootingDateServices::switchToDefaultTimezoneBehaviour()
{
    TavinShootingDateHelper::shared().switchToDefaultTimezoneBehaviour();
}

std::optional<QDateTime> SharedShootingDateServices::getBestDate(const QString& path)
{
    return TavinShootingDateHelper::shared().getBestDate(path);
}

std::optional<QString> SharedShootingDateServices::padToTwoDigitsWithRawString(const QString& raw)
{
    return SubSecondHelper::shared().padToTwoDigitsWithRawString(raw);
}

std::optional<QString> SharedShootingDateServices::padToThreeDigitsWithRawString(const QString& raw)
{
    return SubSecondHelper::shared().padToThreeDigitsWithRawString(raw);
}

} // namespace corvantis
