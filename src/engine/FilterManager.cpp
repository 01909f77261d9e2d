/*
 * Builds the store queries that choose which records to work on from the processing settings. A
 * kind filter comes from processFiles and processFolders, and then, unless subfolders are
 * processed, only records whose root flag is true are kept. Both public functions pass through the
 * same limiting helper, and the settings are read anew on each call.
 */
#include "engine/FilterManager.h"

#include "engine/GlobalSettings.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Records read earlier from inside added folders stay in the store; without subfolders only the
// added items themselves are selected.
Predicate limitedToRootsUnlessSubfolders(const Predicate& predicate, const GlobalSettings& settings)
{
    if (settings.shouldProcessSubfolders())
        return predicate;
    return predicate && Predicate::equal(u"root"_s, true);
}

} // namespace

Predicate FilterManager::currentFilterPredicate(const GlobalSettings& settings)
{
    const bool files = settings.shouldProcessFiles();
    const bool folders = settings.shouldProcessFolders();
    Predicate selection;
    // With both kinds turned off the selection is the false predicate, so nothing is selected
    // whatever the subfolder setting is.
    if (files && folders)
        selection = Predicate::truePredicate();
    else if (files)
        selection = Predicate::equal(u"treatAsFolder"_s, false);
    else if (folders)
        selection = Predicate::equal(u"treatAsFolder"_s, true);
    else
        selection = Predicate::falsePredicate();
    return limitedToRootsUnlessSubfolders(selection, settings);
}

Predicate FilterManager::currentFilterPredicateIncludingAllFilesAndFolders(const GlobalSettings& settings)
{
    return limitedToRootsUnlessSubfolders(Predicate::truePredicate(), settings);
}

} // namespace corvantis
