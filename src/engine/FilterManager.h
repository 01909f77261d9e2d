#pragma once

#include "store/Predicate.h"

namespace corvantis {

class GlobalSettings;

// Turns the processing settings (files, folders, contents of subfolders) into the store query that
// selects the records to work on. The settings are read each time a predicate is built.
class FilterManager {
public:
    FilterManager() = delete;

    // The records the counts, the preview, the renaming and the file list work on.
    [[nodiscard]] static Predicate currentFilterPredicate(const GlobalSettings& settings);
    // Files and folders alike (name computation decides per record whether to apply a step); only the
    // added items themselves when subfolders are not processed.
    [[nodiscard]] static Predicate
    currentFilterPredicateIncludingAllFilesAndFolders(const GlobalSettings& settings);
};

} // namespace corvantis
