#pragma once

#include "platform/Result.h"

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvantis {

// The counts (or probabilities) by word-class tag of one entry of the English tagger's data tables, in
// the file's order.
using TagCounts = std::vector<std::pair<std::string, double>>;

// Reads one of the English tagger's data tables, a YAML mapping of entries to their counts by tag, and
// hands every entry to `onEntry` in the file's order, as the YAML reader would give them. The lines of
// the one form the tables are written in (`word: { tag: count, ... }`) are read directly, which takes
// a fraction of the time and memory of a YAML document; a file with any other line is read whole by
// the YAML reader. A missing or unreadable file is an error naming it.
[[nodiscard]] Result<bool>
readTagCountTable(const QString& path, const std::function<void(const QString&, const TagCounts&)>& onEntry);

} // namespace corvantis
