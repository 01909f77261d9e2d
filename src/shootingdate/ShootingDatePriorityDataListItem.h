#pragma once

#include "shootingdate/ShootingDatePriority.h"
#include "toolkit/commons/StraightVariable.h"

#include <memory>

namespace corvantis {

// One row of the custom shooting-date order while the options panel shows it: each value in a
// variable that a table cell binds to. Main thread only.
class ShootingDatePriorityDataListItem {
public:
    ShootingDatePriorityDataListItem(bool active, bool hidden, ShootingDatePriority priority)
        : m_active(makeVariable(active))
        , m_priority(makeVariable(priority))
        , m_hidden(makeVariable(hidden))
    {
    }
    explicit ShootingDatePriorityDataListItem(const ShootingDatePriorityItem& item)
        : ShootingDatePriorityDataListItem(item.active, item.hidden, item.priority)
    {
    }

    [[nodiscard]] QString displayTag() const { return corvantis::displayTag(m_priority->value()); }
    [[nodiscard]] ShootingDatePriorityItem item() const
    {
        return {m_active->value(), m_priority->value(), m_hidden->value()};
    }

    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<bool>>& active() const { return m_active; }
    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<ShootingDatePriority>>& priority() const
    {
        return m_priority;
    }
    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<bool>>& hidden() const { return m_hidden; }

private:
    std::shared_ptr<StraightReadWriteVariable<bool>> m_active;
    std::shared_ptr<StraightReadWriteVariable<ShootingDatePriority>> m_priority;
    std::shared_ptr<StraightReadWriteVariable<bool>> m_hidden;
};

} // namespace corvantis
