#pragma once

// A small helper that the files implementing StoreContext share.

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace corvantis {

inline bool containsSorted(const std::vector<qint64>& ids, qint64 id)
{
    return !ids.empty() && std::binary_search(ids.begin(), ids.end(), id);
}

} // namespace corvantis
