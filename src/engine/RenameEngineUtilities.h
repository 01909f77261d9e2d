#pragma once

#include "store/Predicate.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace corvantis {

class Node;
class StoreContext;

// The sort orders of the actions' sorting modes and two diagnostic dumps of the store.
class RenameEngineUtilities {
public:
    // Mode 0/1 name, 2/3 modification date, 4/5 creation date, 6/7 size, 8/9 shooting date, 10/11 name
    // with its numbers expanded, each ascending then descending; 12 the random key descending; 13 the
    // manual order. Names compare case-insensitively. None for any other mode.
    [[nodiscard]] static std::optional<SortDescriptor> sortDescriptorForMode(int mode);
    // [primary, secondary]; a mode without a descriptor ends the list there.
    [[nodiscard]] static QList<SortDescriptor> sortDescriptorsForModes(int primaryMode, int secondaryMode);
    // Whether the order compares shooting dates, which records get only when an order needs them.
    [[nodiscard]] static bool sortsByShootingDate(const QList<SortDescriptor>& order);

    // "EngineControl: ...", the source items' paths and every node's entity and path; also written to
    // the debug log.
    [[nodiscard]] static QString contentsOfDatabaseAsString(StoreContext& context);
    static void printContentsOfDatabase(StoreContext& context);
    // Logs the tree of nodes below the parent of every source item's record.
    static void printNodeHierarchy(StoreContext& context);
    static void printOneNodeHierarchyTree(StoreContext& context, Node& node, int depth);

    // Loads the folders of ids[first, last) with one query and calls visit(place, folder) for each, in the
    // order of ids; a folder the store no longer holds is passed over. False when the query fails.
    // `deferred`: the attributes left in the store until one of them is read.
    static bool forEachFolderOfSlice(StoreContext& view, const std::vector<qint64>& ids, size_t first, size_t last,
                                     const std::function<void(size_t, Node&)>& visit, quint64 deferred = 0);
};

// The path of the item `name` in the folder `folderPath` ("/" included).
[[nodiscard]] QString pathInFolder(const QString& folderPath, const QString& name);

} // namespace corvantis
