#pragma once

#include "engine/EngineHost.h"
#include "engine/ItemRenamer.h"
#include "engine/ProcessingStage.h"

#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace corvantis {

class FileMO;
class Node;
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

private:
    enum class Answer { GoAhead, Skip };

    // Settings and state of the run.
    void startRun();
    [[nodiscard]] int renameModeForRun();
    [[nodiscard]] bool renameBatch(const std::vector<qint64>& ids);
    void renameFile(FileMO& file);
    void swapBranch(FileMO& file);
    void singleBranch(FileMO& file);
    void ringBranch(FileMO& file);
    // Renames one item to its final name, reporting a failure.
    void renameOne(Node& item, bool treatAsRoot);
    // The members of the ring that starts at `file`, in the order each wants the next one's name;
    // none when following the items that hold the final names does not lead back to `file`.
    [[nodiscard]] std::vector<std::shared_ptr<Node>> ringStartingAt(FileMO& file);
    // Whether a related item may be renamed in this run now: selected, changing, not yet done.
    [[nodiscard]] bool isPending(Node& node);
    // Notes the items that a sibling waits for.
    void collectWaitedFor();
    // The sibling waiting for the item's name; none when no one waits.
    [[nodiscard]] std::shared_ptr<Node> waitingFor(Node& node);
    void markDone(Node& node);
    // Tells the renamer the identity the item's folder had when it was read.
    void noteFolderOf(Node& item);

    // Asks the user when the run is interactive; Skip also when the user stopped.
    [[nodiscard]] Answer confirm(const std::function<ConfirmationChoice(EngineHost&)>& request);
    // Calls the host on the main thread after committing what the worker holds.
    [[nodiscard]] ConfirmationChoice askHost(const std::function<ConfirmationChoice(EngineHost&)>& request);
    void saveOrRaise();
    void applySourceItemChanges(const ItemRenamer::SourceItemChanges& changes);
    // Notes an item that now has its final name.
    void noteRenamed(Node& item);
    // Hands the items renamed since the last call to the host (after a commit).
    void tellHostWhatWasRenamed();

    std::unique_ptr<ItemRenamer> m_renamer;
    QString m_stamp;
    // The items this run may rename, and those it has handled (renamed, skipped or failed).
    QSet<qint64> m_selected;
    QSet<qint64> m_done;
    QSet<qint64> m_waitedFor;
    bool m_shouldAbort = false;
    bool m_shouldBeInteractive = true;
    bool m_showErrorDialog = true;
    bool m_shouldWarnIfInsideITunesLibary = true;
    bool m_shouldWarnIfInsideIPhotoLibray = true;
    QString m_renamingFormat;
    // The items renamed in the batch in hand, for the host.
    QList<RenamedItem> m_renamedInBatch;
    // The folder whose identity the renamer was told last.
    qint64 m_notedFolderId = -1;
    // Source-item changes of the batch that was in hand when a save failed.
    ItemRenamer::SourceItemChanges m_unappliedSourceItemChanges;
};

} // namespace corvantis
