#pragma once

#include "engine/EngineHost.h"
#include "engine/ItemRenamer.h"
#include "engine/ProcessingStage.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

class Predicate;

// Changes the names on disk. Takes the selected files whose final name differs from their current
// name folder by folder, the deepest folder first, so a folder is renamed after everything inside it,
// and renames the items of each folder in an order
// in which no two items want the same name at once: two siblings that exchange their names are
// swapped, an item whose final name a sibling still holds follows right after that sibling (a chain),
// and siblings whose final names form a ring are renamed through one temporary name. Only the members
// of a ring move.
//
// Before each rename, swap and ring it can ask the user (through the engine's host, on the main
// thread); a failure is shown to the user or, once the user asked to go on without further reports,
// recorded as a processing error. At the end of every batch the list's source items follow their
// renamed paths, and the host is told which items the rename calls renamed.
//
// Each item and its folder are checked against the device and inode they were read with: what changed
// since the preview is not renamed, and the failure says so.
//
// The run reads what it renames as plain entries (folders, names, identities) and never loads the
// records: first which items each folder holds, their marks and their order, then each folder's names
// just before its renames, on the thread that renames it. The folders of one depth do not depend on
// each other: once nothing can be asked any more (no confirmation, no library warning), and the list
// holds a single source item, the rest of a large level is shared out among up to four threads, each
// with its own renamer. The run's thread takes their outcomes folder by folder as they come, in the
// order of one thread, so counts, batches, source items and reports come out as one thread gives them.
// A failure that would be shown to the user stops the threads after the item in hand; the run then
// goes on from there on one thread, reporting in order.
//
// A large folder is cut the same way under the same conditions: its plain items (none swapped, in a
// ring, waiting or waited for, and none whose names meet another item's, ignoring case) are renamed in
// slices of their order on those threads, while the run's thread renames the others in order and
// takes the slices' outcomes in turn. Which of two items gets a name therefore never depends on the
// threads.
class PerformRenameStage : public ProcessingStage {
public:
    static constexpr int kBatchSize = 1000;

    PerformRenameStage();
    ~PerformRenameStage() override;

    [[nodiscard]] QString stageDescription() const override;
    // Answers YES. A save that fails ends the run by raising a `ProcessingException`, after which the
    // pipeline calls `recordCompletedWorkAfterException`: the renames already made stay made, and the
    // list must follow them.
    [[nodiscard]] bool process() override;

    // Shows one failure to the user (or records it once the user chose to go on without reports);
    // answers NO when the user chose to stop.
    bool displayErrorWithTitle(const QString& title, const QString& message, const QString& path);
    bool showIPhotoWarningDialog();
    bool showITunesWarningDialog();

    [[nodiscard]] quint64 actuallyRenamedCounter() const;
    [[nodiscard]] quint64 numberOfItemsRenamed() const override { return actuallyRenamedCounter(); }
    void recordCompletedWorkAfterException(StoreContext& context) override;

    // The renamer of the current run (none before the first run).
    [[nodiscard]] ItemRenamer* renamer() const { return m_renamer.get(); }

    // The user default set once the rename mode 2 was turned into 0.
    static const QString kAlreadySwitchedToLionModeOnceKey;

    // Test seam: the number of items that must remain in a level of folders before its folders are
    // shared out among threads (0 restores the default).
    static void setParallelMinimumForTesting(int items);
    // Test seam: the number of items a folder must hold before its items are shared out among threads
    // (0 restores the default).
    static void setSliceMinimumForTesting(int items);

private:
    enum class Answer { GoAhead, Skip };
    struct Entry;
    struct Group;
    struct Marks;
    struct Plan;
    struct Record;
    struct Lane;
    struct Lanes;
    struct Event;

    // Settings and state of the run.
    void startRun();
    [[nodiscard]] int renameModeForRun();
    // Reads what the run renames and in which order, folder by folder; false when the store failed.
    // The items' names are read later, by the thread that renames their folder (`loadGroup`).
    [[nodiscard]] bool makePlan(const Predicate& candidates);
    // Reads the names and identities of the folder's items, checks them as the preview did and puts
    // them in the order of renaming; NO when what the folder holds changed since the plan was made
    // (then none of its items is renamed).
    [[nodiscard]] bool loadGroup(Lane& lane, size_t group);
    // Reads a large folder's items for `loadGroup` a share on each of several threads: none when it
    // cannot (the run's view of the store holds unsaved changes), else whether the folder holds the
    // items the plan listed, still `matching`.
    [[nodiscard]] std::optional<bool> readGroupInShares(Lane& lane, size_t group, const Predicate& matching);
    // Gives the folder's items their marks and puts them in the order of renaming.
    void arrangeGroup(Lane& lane, Group& group);
    void sortGroup(Group& group);
    // Frees what the plan holds of a folder whose items were all handled.
    void releaseGroup(Group& group);
    [[nodiscard]] Entry& entryAt(int entry) const;
    // Renames the groups of folders [first, end) of one depth, on several threads where nothing
    // can be asked meanwhile.
    void runLevel(size_t first, size_t end);
    // Finds, before the folder's first move, the items in it that will not be renamed, as the preview
    // found them.
    void findRefusals(Lane& lane, Group& group);
    // Reports the entry's refusal and marks it done; NO when it is not refused.
    [[nodiscard]] bool reportRefusal(Lane& lane, int entry);
    [[nodiscard]] bool mayShareOut(size_t first, size_t end) const;
    void runShared(size_t first, size_t end);
    // Whether the folder's plain items may be renamed on several threads.
    [[nodiscard]] bool maySlice(size_t group) const;
    // Renames the folder's items from this place of its order on.
    void runSliced(Lane& own, size_t group, size_t from = 0);
    // The places in the folder's order of renaming of the items whose rename touches no name another
    // item of the folder has or gets.
    [[nodiscard]] std::vector<int> sliceablePlaces(const Group& group) const;
    // `maySliceRest`: the rest of a large folder goes to `runSliced` once nothing can be asked.
    void runGroup(Lane& lane, size_t group, bool maySliceRest = false, size_t from = 0);
    // The entry at this place of the run's order is handled; commits after every batch.
    void entryHandled();
    // `last`: the run's last batch, after which the plan is no longer needed.
    void commitBatch(bool last = false);
    void renameEntry(Lane& lane, int entry);
    void swapBranch(Lane& lane, int entry);
    void singleBranch(Lane& lane, int entry);
    void ringBranch(Lane& lane, int entry);
    // Renames one item to its final name, reporting a failure.
    void renameOne(Lane& lane, int entry);
    // The members of the ring that starts at `entry`, in the order each wants the next one's name;
    // none when following the items that hold the final names does not lead back to it.
    [[nodiscard]] std::vector<int> ringStartingAt(int entry) const;
    // The item's folder as the list knows it (its folder's node, unless the item was given through
    // another path to that folder), its path there, and its final name as shown, when it was read.
    [[nodiscard]] const QString& folderPathOf(int entry) const;
    [[nodiscard]] QString pathOf(int entry) const;
    [[nodiscard]] QString shownFinalName(int entry) const;
    // Whether the item lies in, or is, the library whose path component is `library` ("/iTunes").
    [[nodiscard]] bool holds(int entry, QStringView library) const;
    // Whether a related item may be renamed in this run now: planned and not yet done.
    [[nodiscard]] bool isPending(int entry) const;
    void markDone(int entry);
    [[nodiscard]] bool reportProblem(Lane& lane, const QString& title, const QString& message,
                                     const QString& path);
    // Notes an item that now has its final name.
    void noteRenamed(Lane& lane, int entry);
    void noteRenamed(int entry);
    // Ends an operation of a lane: its count and source-item changes.
    void finishOperation(Lane& lane, int entry);
    void replay(const Record& record, int entry);

    // Asks the user when the run is interactive; Skip also when the user stopped.
    [[nodiscard]] Answer confirm(const std::function<ConfirmationChoice(EngineHost&)>& request);
    // Calls the host on the main thread after committing what the worker holds.
    [[nodiscard]] ConfirmationChoice askHost(const std::function<ConfirmationChoice(EngineHost&)>& request);
    void saveOrRaise();
    void applySourceItemChanges(const ItemRenamer::SourceItemChanges& changes);
    // The source-item changes of the batch in hand, those of the main renamer included.
    [[nodiscard]] ItemRenamer::SourceItemChanges takeSourceItemChanges();
    // Hands the items renamed since the last call to the host (after a commit).
    void tellHostWhatWasRenamed();
    // How many places of the order of reading lie before the first item that may still be renamed.
    [[nodiscard]] quint64 settledPlaces() const;

    std::unique_ptr<ItemRenamer> m_renamer;
    std::unique_ptr<Plan> m_plan;
    QString m_stamp;
    bool m_shouldAbort = false;
    bool m_shouldBeInteractive = true;
    bool m_showErrorDialog = true;
    bool m_shouldWarnIfInsideITunesLibary = true;
    bool m_shouldWarnIfInsideIPhotoLibray = true;
    QString m_renamingFormat;
    // The items renamed in the batch in hand, for the host.
    QList<RenamedItem> m_renamedInBatch;
    // Renames made on other threads, and their source-item changes not yet applied.
    quint64 m_renamedElsewhere = 0;
    ItemRenamer::SourceItemChanges m_batchChanges;
    // Entries handled so far in the run's order, for the batches.
    size_t m_handled = 0;
    // Source-item changes of the batch that was in hand when a save failed.
    ItemRenamer::SourceItemChanges m_unappliedSourceItemChanges;
    // The folders of the added items whose paths spell their folders another way than the folders'
    // nodes, by their paths through those nodes (as the renamer names them).
    QHash<QString, QString> m_givenFolders;
};

} // namespace corvantis
