#pragma once

#include "platform/Result.h"

#include <vector>

namespace corvantis {

class Predicate;
class StoreContext;

// The rows in the store's table of the files `selection` takes, in the order the files were read (by
// `manualOrder`, then id); the context's changes must be saved. The table is read in place in one
// pass, which also tells whether the orders already ascend: they are whole numbers, mostly in id
// order, and sorting them here is much cheaper than the store's general sort, which remains for
// anything else. The rows stay valid while the store does not change.
Result<std::vector<int>> rowsInReadOrder(StoreContext& context, const Predicate& selection);

} // namespace corvantis
