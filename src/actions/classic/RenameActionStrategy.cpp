/*
 * Out-of-line virtual destructor of the strategy base, defaulted.
 */
#include "actions/classic/RenameActionStrategy.h"

namespace corvantis {

RenameActionStrategy::~RenameActionStrategy() = default;

} // namespace corvantis
