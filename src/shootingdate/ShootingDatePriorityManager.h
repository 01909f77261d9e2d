#pragma once

#include "shootingdate/ShootingDatePriority.h"

#include <QVariantList>

#include <atomic>
#include <memory>
#include <mutex>

namespace corvantis {

// The two orders of shooting-date sources and the caching counter. A file record recomputes its
// stored shooting date when the counter it stored differs from the current one; every pipeline run
// raises the counter before its first stage.
//
// Safe from any thread: the custom order is replaced on the main thread while a run may start on a
// worker, so it is handed out as an immutable snapshot.
class ShootingDatePriorityManager {
public:
    ShootingDatePriorityManager();
    ShootingDatePriorityManager(const ShootingDatePriorityManager&) = delete;
    ShootingDatePriorityManager& operator=(const ShootingDatePriorityManager&) = delete;

    [[nodiscard]] static ShootingDatePriorityManager& shared();

    [[nodiscard]] qint64 cachingCounter() const { return m_cachingCounter.load(); }
    void setCachingCounter(qint64 counter) { m_cachingCounter.store(counter); }
    void incrementCachingCounter() { ++m_cachingCounter; }

    // The built-in order: 17 sources, every entry active and hidden; the two PDF dates are not in it.
    [[nodiscard]] const ShootingDatePriorityOrder& defaultPriorityOrder() const
    {
        return m_defaultPriorityOrder;
    }

    [[nodiscard]] std::shared_ptr<const ShootingDatePriorityOrder> customPriorityOrder() const;
    void setCustomPriorityOrder(ShootingDatePriorityOrder order);

    // Replaces the custom order from its stored form: a list of dictionaries with "active",
    // "priority" and "hidden". Entries without a known "priority" are dropped; a missing flag is true.
    // The result may be empty.
    void loadCustomPriorityOrder(const QVariantList& from);
    [[nodiscard]] QVariantList customPriorityOrderDictionaries() const;

    // The stored form of any order, and back.
    [[nodiscard]] static ShootingDatePriorityOrder priorityOrderFromDictionaries(const QVariantList& from);
    [[nodiscard]] static QVariantList dictionariesFromPriorityOrder(const ShootingDatePriorityOrder& order);

private:
    std::atomic<qint64> m_cachingCounter{0};
    const ShootingDatePriorityOrder m_defaultPriorityOrder;
    mutable std::mutex m_mutex;
    std::shared_ptr<const ShootingDatePriorityOrder> m_customPriorityOrder;
};

} // namespace corvantis
