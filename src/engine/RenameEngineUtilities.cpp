/*
 * Maps sorting-mode numbers to sort descriptors and writes diagnostic dumps of the store to the
 * debug log. The sort helpers are pure: `sortDescriptorsForModes` builds on
 * `sortDescriptorForMode` and stops at the first mode that has no descriptor. The dump functions
 * read only through the context they are given, and the node dump loads its records in slices of
 * at most 2000 ids. `forEachFolderOfSlice` loads one range of ids with a single query and matches
 * the answer back to the ids in order, and `pathInFolder` joins a folder path and a name.
 */
#include "engine/RenameEngineUtilities.h"

#include "core/DebugLog.h"
#include "store/EngineControl.h"
#include "store/Node.h"
#include "store/SourceItem.h"
#include "store/StoreContext.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace corvantis {

std::optional<SortDescriptor> RenameEngineUtilities::sortDescriptorForMode(int mode)
{
    switch (mode) {
    case 0:
    case 1:
        // Even modes ascend and odd modes descend, so mode 0 gives the name ascending and mode 1
        // the name descending. Only the two name keys pass the third argument.
        return SortDescriptor::by(u"name"_s, mode == 0, true);
    case 2:
    case 3:
        return SortDescriptor::by(u"modDate"_s, mode == 2);
    case 4:
    case 5:
        return SortDescriptor::by(u"crDate"_s, mode == 4);
    case 6:
    case 7:
        return SortDescriptor::by(u"size"_s, mode == 6);
    case 8:
    case 9:
        return SortDescriptor::by(u"exif"_s, mode == 8);
    case 10:
    case 11:
        return SortDescriptor::by(u"smartName"_s, mode == 10, true);
    case 12:
        // The random key is always descending and the manual order always ascending, so each of
        // these has a single mode.
        return SortDescriptor::by(u"random"_s, false);
    case 13:
        return SortDescriptor::by(u"manualOrder"_s, true);
    default:
        return std::nullopt;
    }
}

QList<SortDescriptor> RenameEngineUtilities::sortDescriptorsForModes(int primaryMode, int secondaryMode)
{
    QList<SortDescriptor> descriptors;
    // The loop stops at the first mode without a descriptor. (99, 2) gives an empty list, while
    // (2, 99) gives just the modification date ascending.
    for (const int mode : {primaryMode, secondaryMode}) {
        const auto descriptor = sortDescriptorForMode(mode);
        if (!descriptor)
            break;
        descriptors.append(*descriptor);
    }
    return descriptors;
}

bool RenameEngineUtilities::sortsByShootingDate(const QList<SortDescriptor>& order)
{
    return std::any_of(order.begin(), order.end(),
                       [](const SortDescriptor& descriptor) { return descriptor.key == u"exif"_s; });
}

QString RenameEngineUtilities::contentsOfDatabaseAsString(StoreContext& context)
{
    QString text;
    auto controls = context.fetch<EngineControl>(FetchRequest(Entity::EngineControl));
    text += u"EngineControl: "_s +
            (controls && !controls.value().empty() ? controls.value().front()->description() : u"(null)"_s) +
            u"\n"_s;
    text += u"sourceItems:\n"_s;
    // A failed fetch leaves the section empty under its heading.
    if (auto items = context.fetch<SourceItem>(FetchRequest(Entity::SourceItem))) {
        for (const auto& item : items.value())
            text += item->path() + u"\n"_s;
    }
    text += u"\nNodes:\n"_s;
    if (auto ids = context.fetchIds(FetchRequest(Entity::Node))) {
        // In slices, so a large store is never loaded at once.
        constexpr size_t kSlice = 2000;
        const std::vector<qint64>& all = ids.value();
        // With 4500 ids the slices are [0, 2000), [2000, 4000) and [4000, 4500). Each one is
        // printed and then refaulted before the next is loaded.
        for (size_t start = 0; start < all.size(); start += kSlice) {
            const std::vector<qint64> slice(all.begin() + qsizetype(start),
                                            all.begin() + qsizetype(std::min(all.size(), start + kSlice)));
            if (auto nodes = context.objectsWithIds<Node>(Entity::Node, slice)) {
                for (const auto& node : nodes.value())
                    text += node->entityName() + u" at "_s + node->fullPath() + u"\n"_s;
            }
            context.refaultAll();
        }
    }
    DebugLog("%@", text);
    return text;
}

void RenameEngineUtilities::printContentsOfDatabase(StoreContext& context)
{
    (void)contentsOfDatabaseAsString(context);
}

void RenameEngineUtilities::printNodeHierarchy(StoreContext& context)
{
    auto items = context.fetch<SourceItem>(FetchRequest(Entity::SourceItem));
    if (!items)
        return;
    for (const auto& item : items.value()) {
        auto nodes =
            context.fetch<Node>(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, item->path())));
        if (!nodes)
            continue;
        for (const auto& node : nodes.value()) {
            DebugLog("Node Hierarchy:");
            // The tree printed starts at the parent, so the node and the other children of that
            // parent appear below it. A node with no parent prints only the heading line.
            if (auto parent = node->parent())
                printOneNodeHierarchyTree(context, *parent, 0);
        }
    }
}

namespace {

// Records that are their own ancestors are printed once: the walk ends there.
void printTree(Node& node, int depth, QSet<qint64>& printed)
{
    // The set is shared by the whole walk, so a node reached by two routes is also printed only
    // once.
    if (printed.contains(node.objectId()))
        return;
    printed.insert(node.objectId());
    DebugLog("%d: %@ at %@", depth, node.entityName(), node.fullPath());
    auto children = node.children();
    if (!children)
        return;
    for (const auto& child : children.value())
        printTree(*child, depth + 1, printed);
}

} // namespace

void RenameEngineUtilities::printOneNodeHierarchyTree(StoreContext& context, Node& node, int depth)
{
    (void)context;
    // Each call starts a fresh set, so printing one tree never hides the nodes of another.
    QSet<qint64> printed;
    printTree(node, depth, printed);
}

bool RenameEngineUtilities::forEachFolderOfSlice(StoreContext& view, const std::vector<qint64>& ids, size_t first,
                                                 size_t last, const std::function<void(size_t, Node&)>& visit,
                                                 quint64 deferred)
{
    // The caller keeps first <= last <= ids.size(); nothing here checks it.
    auto loaded = view.objectsWithIds<Node>(
        Entity::Node, std::vector<qint64>(ids.begin() + qsizetype(first), ids.begin() + qsizetype(last)), deferred);
    if (!loaded)
        return false;
    size_t place = first;
    // The answer is matched to ids in order, and `place` moves past ids whose record is gone. With
    // ids [5, 7, 9] and records 5 and 9 loaded, visit gets (0, 5) and then (2, 9). A record not
    // found at or after `place` ends the walk.
    for (const auto& folder : loaded.value()) {
        while (place < last && ids[place] != folder->objectId())
            ++place;
        if (place >= last)
            break;
        visit(place, *folder);
    }
    return true;
}

QString pathInFolder(const QString& folderPath, const QString& name)
{
    // A path that already ends in "/" gets no second slash: ("/", "a") gives "/a", and ("/tmp",
    // "a") gives "/tmp/a".
    if (folderPath.endsWith(u'/'))
        return folderPath + name;
    return folderPath + u'/' + name;
}

} // namespace corvantis
