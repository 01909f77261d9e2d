#include "engine/EngineSnapshot.h"

namespace corvantis {

std::optional<AdvancedOptionsSettings>
EngineSnapshot::advancedOptionsAction(const QVariantMap& flatParameterList)
{
    // No advanced-options action exists yet: a stored step of that name is kept by the action list
    // but read by no one.
    (void)flatParameterList;
    return std::nullopt;
}

} // namespace corvantis
